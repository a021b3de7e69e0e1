// The export card's body on the Deliver page: the scope choice, the pre-flight figures of what an export would
// write, the manifest option, the two verified-export buttons and the card with the last export's
// verification (or the steps an export takes). Pushes SetExportScope, ExportPcap and ExportPcapng.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "primitives/color.hpp"

namespace zintu {
struct Theme;
struct Ui;
struct Catalog;
}  // namespace zintu

namespace pcap {
struct VerificationReport;
}  // namespace pcap

namespace tindral {

// [SECTION] Texts (pure)

// "118" or, with drops, "118  (-4)".
std::string export_packets_text(std::uint64_t written, std::uint64_t dropped);
// "1023 B", "1.0 KB", "1.00 MB".
std::string export_size_text(std::uint64_t bytes);
// The output's file name; "output.pcap" when the path has none or it is not valid UTF-8.
std::string export_output_name(std::string_view output_path);
// The first 32 characters of the digest and "…" (a shorter digest whole, then "…").
std::string export_sha_text(std::string_view sha256);
// "IPv4 {} OK  ·  L4 {} OK", with the bad counts after each when the report is not clean.
std::string export_checksums_text(const pcap::VerificationReport& report, bool clean);

// The verifier's status tag and its colour: none, clean or not.
struct VerifierTag {
  std::string_view text;
  zintu::Color color;
};
VerifierTag verifier_status_tag(const zintu::Theme& theme, const std::optional<pcap::VerificationReport>& report);

// [SECTION] Pieces

// The four pre-flight figures in one painted strip 58 px high.
void export_metrics_strip(zintu::Ui& ui, const zintu::Theme& theme, const zintu::Catalog& catalog, const App& app);
// One key/value row of the verified view.
void export_detail_row(zintu::Ui& ui, const zintu::Theme& theme, std::string_view key, std::string_view value,
                       zintu::Color value_color);
// One numbered step of the steps view.
void export_step_row(zintu::Ui& ui, const zintu::Theme& theme, std::string_view number, zintu::Color number_color,
                     std::string_view label, zintu::Color label_color);
// The verification card: the verified view of the last export's report, or the steps view.
void export_verify_card(zintu::Ui& ui, const zintu::Theme& theme, const zintu::Catalog& catalog, const App& app);

// The whole body.
void export_panel(zintu::Ui& ui, const zintu::Catalog& catalog, const zintu::Theme& theme, const App& app,
                  EditorForm& form, UiActions& actions);

}  // namespace tindral
