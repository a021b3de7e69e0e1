// The replay card's transmit feed: a framed, fixed-height list headed "LIVE TX STREAM" with the packets the
// running or last replay sent (time, number, protocol, size and target), a preview of the first queued rows
// before anything was sent, or a hint when there is nothing to send. Read only: pushes no action.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/frame.hpp"

namespace zintu {
struct Theme;
struct Ui;
}  // namespace zintu

namespace tindral {

// The row pieces as the feed shows them. Pure.
std::string tx_feed_time_text(std::uint64_t time_tenth_ms);     // "  12.5ms"
std::string tx_feed_number_text(std::uint64_t packet_number);   // "#7   ", a longer number whole
std::string tx_feed_protocol_text(std::string_view protocol);   // padded to 4
std::string tx_feed_size_text(std::uint64_t bytes, std::string_view target);  // "  60 B  →  host:port"
// The header's summary: "{sent} TX · {bytes} B · {ms} ms".
std::string tx_feed_summary_text(std::uint64_t sent, std::uint64_t bytes, double elapsed_ms);
// The target without surrounding white space.
std::string_view tx_feed_target(std::string_view target);

inline constexpr std::size_t kTxFeedQueuedRows = 7;

// Draws the framed feed at the region's cursor.
void tx_feed(zintu::Ui& ui, const zintu::Theme& theme, const App& app, const EditorForm& form);

}  // namespace tindral
