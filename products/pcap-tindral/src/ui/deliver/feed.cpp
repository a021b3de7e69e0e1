/*
 * Draws a replay's packets as a scrolling monospace list under a line of totals. Each frame the
 * two parts pick their source separately: both use the live progress while its feed has entries;
 * otherwise the line shows the last replay's summary or an armed text, and the list previews
 * loaded rows as queued or shows an empty message. The text functions pad numbers and protocols so
 * that columns line up from row to row. The application state and the form are only read.
 */
#include "ui/deliver/feed.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/loaded_rows.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/scroll_area.hpp"
#include "primitives/color.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/common/drawing.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/deliver/draw.hpp"
#include "ui/shell/shell.hpp"

namespace tindral {

std::string tx_feed_time_text(std::uint64_t time_tenth_ms) {
  // The input counts tenths of a millisecond, so 1234 becomes " 123.4ms". The width of 6 is a
  // minimum; longer times push the row out instead of being cut.
  return fmt::format("{:>6.1f}ms", static_cast<double>(time_tenth_ms) / 10.0);
}

std::string tx_feed_number_text(std::uint64_t packet_number) { return fmt::format("#{:<4}", packet_number); }

std::string tx_feed_protocol_text(std::string_view protocol) { return fmt::format("{:<4}", protocol); }

std::string tx_feed_size_text(std::uint64_t bytes, std::string_view target) {
  return fmt::format("{:>4} B  \u2192  {}", bytes, target);
}

std::string tx_feed_summary_text(std::uint64_t sent, std::uint64_t bytes, double elapsed_ms) {
  // An elapsed time that is NaN or infinite is shown as 0.0, while the counts are still printed.
  return fmt::format("{} TX \u00b7 {} B \u00b7 {:.1f} ms", sent, bytes, std::isfinite(elapsed_ms) ? elapsed_ms : 0.0);
}

std::string_view tx_feed_target(std::string_view s) {
  // Trimming only moves the ends of the view: the result points into the caller's text, must not
  // outlive it, and is empty for blank input.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

namespace d = deliver_draw;

zintu::LabelOptions feed_text(float size, zintu::Color color) {
  zintu::LabelOptions o;
  o.font = d::mono(size);
  o.color = color;
  return o;
}

zintu::Color feed_fill(const zintu::Theme& t) { return zintu::rgb_hex(t.dark ? 0x0A0E15 : 0xF5F8FC); }

}  // namespace

void tx_feed(zintu::Ui& ui, const zintu::Theme& t, const App& app, const EditorForm& form) {
  // Without a context the catalogue uses the default-constructed language, so the feed can still
  // be drawn.
  const zintu::Catalog cat = app_catalog(app.ctx ? app.ctx->current_language() : zintu::Language{});
  const ReplayProgress& progress = app.replay_progress;
  // A view into the form's string, reused for every row below, so the form must not change during
  // this call.
  const std::string_view target = tx_feed_target(form.replay.target);
  zintu::FrameSettings frame;
  frame.fill = feed_fill(t);
  frame.stroke = {1.0f, t.border};
  frame.corner_radius = zintu::CornerRadius::same(8);
  frame.inner_margin = {10, 10, 8, 8};
  zintu::FrameSense sense;
  sense.id = deliver_ids::tx_feed();
  zintu::frame_show(ui, frame, [&](zintu::Ui& inner) {
    const float width = zintu::available_size(inner).x;
    // Claims the full width but no height; the height then comes from the rows added below.
    inner.used = {inner.cursor, {inner.cursor.x + width, inner.cursor.y}};
    inner.has_used = true;
    zintu::ui_style_mut(inner).spacing.item_spacing.y = 4.0f;
    std::string summary;
    // The live feed has priority over a finished replay's summary, so totals from an earlier run
    // do not show once new entries arrive.
    if (!progress.feed.empty()) {
      summary = tx_feed_summary_text(progress.packets_sent, progress.bytes_sent, progress.elapsed_ms);
    } else if (!app.replay_summary) {
      summary = std::string(cat.tr(app_key("replay.tx_feed_armed")));
    } else {
      summary = tx_feed_summary_text(app.replay_summary->packets_sent, app.replay_summary->bytes_sent,
                                     app.replay_summary->elapsed_ms);
    }
    d::centred_row(inner, 0, 8.0f, [&](zintu::Ui& row) {
      zintu::label(row, cat.tr(app_key("replay.tx_feed_title")), feed_text(10.0f, t.text_muted));
      d::right_rest(row, 8.0f, [&](zintu::Ui& rest) { zintu::label(rest, summary, feed_text(10.0f, t.accent_strong)); });
    });
    zintu::ScrollAreaSettings scroll;
    scroll.id = zintu::salted_id(inner.id, "pcap-replay-tx-feed");
    scroll.max_size = {INFINITY, 206.0f};
    // With the same 206 px as minimum and maximum, and shrinking switched off, the list keeps its
    // height whether it holds one row or hundreds.
    scroll.min_scrolled_size = {64.0f, 206.0f};
    scroll.shrink_to_content = false;
    scroll.bars = zintu::solid_scroll_bars();
    // Keeps the view at the newest entry as rows are appended at the end.
    scroll.stick_to_end = true;
    zintu::scroll_area_show(inner, scroll, [&](zintu::Ui& list) {
      zintu::ui_style_mut(list).spacing.item_spacing.y = 3.0f;
      // Read once from the list's style so that sent and queued rows are equally high.
      const float row_height = list.style->spacing.interact_size.y;
      if (!progress.feed.empty()) {
        for (const ReplayFeedEntry& e : progress.feed) {
          d::centred_row(list, row_height, 8.0f, [&](zintu::Ui& row) {
            zintu::label(row, tx_feed_time_text(e.time_tenth_ms), feed_text(10.5f, t.text_muted));
            zintu::label(row, tx_feed_number_text(e.packet_number), feed_text(10.5f, t.text));
            zintu::label(row, tx_feed_protocol_text(e.label), feed_text(10.5f, tag_color(e.label, t.dark)));
            zintu::label(row, tx_feed_size_text(e.bytes, target), feed_text(10.5f, zintu::color_scale(t.text, 0.86f)));
            d::right_rest(row, 8.0f, [&](zintu::Ui& rest) { zintu::label(rest, "TX OK", feed_text(10.0f, t.success)); });
          });
        }
      } else if (!app.page.rows.empty()) {
        // The preview stops at the smaller of the page's row count and kTxFeedQueuedRows, so the
        // index below stays within the page.
        const std::size_t n = std::min(app.page.rows.size(), kTxFeedQueuedRows);
        for (std::size_t i = 0; i < n; ++i) {
          const PacketRowView r = app.page.rows[i];
          d::centred_row(list, row_height, 8.0f, [&](zintu::Ui& row) {
            zintu::label(row, "QUEUED", feed_text(10.0f, t.text_muted));
            // Negative packet numbers become 0 before the cast; converted directly, -1 would print
            // as 18446744073709551615.
            zintu::label(row, tx_feed_number_text(static_cast<std::uint64_t>(std::max<std::int64_t>(r.packet_number, 0))),
                         feed_text(10.5f, zintu::color_scale(t.text, 0.85f)));
            zintu::label(row, tx_feed_protocol_text(r.protocol), feed_text(10.5f, tag_color(r.protocol, t.dark)));
            zintu::label(row, tx_feed_size_text(r.length, target), feed_text(10.5f, t.text_muted));
          });
        }
      } else {
        // Reached only when there are neither feed entries nor loaded rows.
        zintu::label(list, cat.tr(app_key("replay.tx_feed_empty")), feed_text(10.5f, t.text_muted));
      }
    });
  }, sense);
}

}  // namespace tindral
