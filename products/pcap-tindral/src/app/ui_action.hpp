// What the UI asks the controller to do in a frame. Widgets, menus, the command palette, the keyboard
// shortcuts and the overlays append UiAction values to the frame's action list instead of changing App; after
// the frame is committed the reducer applies them in push order. Each kind is one record with its payload and
// its tag, the number the kind has on the wire and in the screens (tag 7 is unused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/settings.hpp"
#include "app/ui_action_fwd.hpp"
#include "app/view_choices.hpp"
#include "backend/recipe_presets.hpp"
#include "backend/replay.hpp"
#include "base/variant_kind.hpp"
#include "deliverables/audit_manifest.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/index/store/packet_list_records.hpp"
#include "pcap/index/store/timestamps.hpp"
#include "pcap/model/edit_rule.hpp"

namespace tindral {

namespace actions {

// Texts are owned; a path is the file's path as text.
struct CloseWindow { static constexpr std::uint8_t kTag = 0; };
struct DismissNotice { static constexpr std::uint8_t kTag = 1; };
struct SwitchWorkspace { static constexpr std::uint8_t kTag = 2; Workspace workspace = Workspace::Workbench; };
struct SetRailTab { static constexpr std::uint8_t kTag = 3; RailTab tab = RailTab::Pipeline; };
struct SetInspectorTab { static constexpr std::uint8_t kTag = 4; InspectorTab tab = InspectorTab::Edit; };
struct ToggleLeftRail { static constexpr std::uint8_t kTag = 5; };
struct ToggleRightInspector { static constexpr std::uint8_t kTag = 6; };
struct RefreshInterfaces { static constexpr std::uint8_t kTag = 8; };
struct SelectInterface { static constexpr std::uint8_t kTag = 9; std::string name; };
struct StartLiveCapture {
  static constexpr std::uint8_t kTag = 10;
  std::string interface;
  std::string capture_filter;
};
struct StopLiveCapture { static constexpr std::uint8_t kTag = 11; };
struct OpenCaptureDialog { static constexpr std::uint8_t kTag = 12; };
struct OpenSampleIncident { static constexpr std::uint8_t kTag = 13; };
struct OpenRecentCapture { static constexpr std::uint8_t kTag = 14; std::string path; };
struct OpenDroppedFile { static constexpr std::uint8_t kTag = 15; std::string path; };
struct ClearRecentCaptures { static constexpr std::uint8_t kTag = 16; };
struct SaveRecipeDialog { static constexpr std::uint8_t kTag = 17; };
struct LoadRecipeDialog { static constexpr std::uint8_t kTag = 18; };
struct ApplyFilterQuery { static constexpr std::uint8_t kTag = 19; std::string query; };
struct SetSearch {
  static constexpr std::uint8_t kTag = 20;
  bool hex = false;
  bool case_sensitive = false;
  std::string pattern;
};
struct StepMatch { static constexpr std::uint8_t kTag = 21; std::int32_t delta = 0; };
struct ReplaceInPacket {
  static constexpr std::uint8_t kTag = 22;
  bool hex = false;
  bool case_sensitive = false;
  bool repair_checksums = false;
  std::uint64_t packet_number = 0;
  std::string find;
  std::string replacement;
};
struct ReplaceAll {
  static constexpr std::uint8_t kTag = 23;
  bool hex = false;
  bool case_sensitive = false;
  std::string find;
  std::string replacement;
};
struct ApplyFieldEdits {
  static constexpr std::uint8_t kTag = 24;
  std::uint64_t packet_number = 0;
  pcap::PacketFieldEdits edits;
};
struct SetProtocolFilter { static constexpr std::uint8_t kTag = 25; std::string protocol; };
struct IsolateTopConversation { static constexpr std::uint8_t kTag = 26; };
struct OpenBatchModal { static constexpr std::uint8_t kTag = 27; };
struct ToggleEditedOnly { static constexpr std::uint8_t kTag = 28; };
struct ToggleDroppedOnly { static constexpr std::uint8_t kTag = 29; };
struct SetTimeWindow {
  static constexpr std::uint8_t kTag = 30;
  std::optional<std::pair<double, double>> window;  // start and end seconds; none clears the window
};
struct ToggleConversationFilter { static constexpr std::uint8_t kTag = 31; std::string conversation; };
struct ResetFilter { static constexpr std::uint8_t kTag = 32; };
struct SortBy { static constexpr std::uint8_t kTag = 33; pcap::PacketSortColumn column = pcap::PacketSortColumn::EditOrder; };
struct LoadMorePackets { static constexpr std::uint8_t kTag = 34; };
struct SelectPacket { static constexpr std::uint8_t kTag = 35; std::uint64_t packet_number = 0; };
struct MoveSelection { static constexpr std::uint8_t kTag = 36; std::int32_t delta = 0; };
struct ToggleMark { static constexpr std::uint8_t kTag = 37; std::uint64_t packet_number = 0; };
struct SetMark {
  static constexpr std::uint8_t kTag = 38;
  bool drop = false;
  std::uint64_t packet_number = 0;
};
struct IsolateFlow { static constexpr std::uint8_t kTag = 39; std::string conversation; };
struct DropFlow { static constexpr std::uint8_t kTag = 40; std::string conversation; };
struct ApplyRecipePreset { static constexpr std::uint8_t kTag = 41; RecipePreset preset = RecipePreset::Vendor; };
struct AddRule {
  static constexpr std::uint8_t kTag = 42;
  bool use_current_filter = false;
  std::string label;
  pcap::PcapEditAction action;
};
struct PreviewRule { static constexpr std::uint8_t kTag = 43; pcap::PcapEditRule rule; };
struct ApplyRule { static constexpr std::uint8_t kTag = 44; pcap::PcapEditRule rule; };
struct ToggleRule {
  static constexpr std::uint8_t kTag = 45;
  bool enabled = false;
  std::string rule_id;
};
struct RemoveRule { static constexpr std::uint8_t kTag = 46; std::string rule_id; };
struct ResetRules { static constexpr std::uint8_t kTag = 47; };
struct Undo { static constexpr std::uint8_t kTag = 48; };
struct Redo { static constexpr std::uint8_t kTag = 49; };
struct SavePacketBytes {
  static constexpr std::uint8_t kTag = 50;
  bool repair_checksums = false;
  std::uint64_t packet_number = 0;
  std::string hex_text;
};
struct ResetPacketBytes { static constexpr std::uint8_t kTag = 51; std::uint64_t packet_number = 0; };
struct TimestampEdit { static constexpr std::uint8_t kTag = 52; pcap::TimestampEditParams params; };
struct StartReplay { static constexpr std::uint8_t kTag = 53; ReplayOptions options; };
struct StopReplay { static constexpr std::uint8_t kTag = 54; };
struct ReplayPacket {
  static constexpr std::uint8_t kTag = 55;
  std::uint64_t packet_number = 0;
  ReplayOptions options;
};
struct SetBriefFormat { static constexpr std::uint8_t kTag = 56; std::uint8_t format = 0; };  // 0 Markdown, 1 JSON
struct SetBriefOption { static constexpr std::uint8_t kTag = 57; std::uint8_t sample_size = 0; };  // index 0..2
struct ToggleBriefOption1 { static constexpr std::uint8_t kTag = 58; };  // filtered sample
struct ToggleBriefOption2 { static constexpr std::uint8_t kTag = 59; };  // include the ladder
struct ToggleBriefOption3 { static constexpr std::uint8_t kTag = 60; };  // include the pipeline
struct CopyAiBrief { static constexpr std::uint8_t kTag = 61; };
struct SaveAiBriefDialog { static constexpr std::uint8_t kTag = 62; };
struct SetExportScope { static constexpr std::uint8_t kTag = 63; ExportScope scope = ExportScope::Full; };
struct ExportPcap { static constexpr std::uint8_t kTag = 64; bool write_manifest = false; };
struct ExportPcapng { static constexpr std::uint8_t kTag = 65; bool write_manifest = false; };
struct ExportManifestDialog { static constexpr std::uint8_t kTag = 66; };
struct ExportPdfDialog { static constexpr std::uint8_t kTag = 67; };
struct SetTheme { static constexpr std::uint8_t kTag = 68; ThemeSetting theme = ThemeSetting::Dark; };
struct SetLanguage { static constexpr std::uint8_t kTag = 69; std::string code; };
struct ApplySettings {
  static constexpr std::uint8_t kTag = 70;
  bool auto_repair_checksums = true;
  bool verify_after_export = true;
  std::string anonymize_prefix;
};

}  // namespace actions

// In tag order.
using UiActionKinds = std::variant<
    actions::CloseWindow, actions::DismissNotice, actions::SwitchWorkspace, actions::SetRailTab,
    actions::SetInspectorTab, actions::ToggleLeftRail, actions::ToggleRightInspector, actions::RefreshInterfaces,
    actions::SelectInterface, actions::StartLiveCapture, actions::StopLiveCapture, actions::OpenCaptureDialog,
    actions::OpenSampleIncident, actions::OpenRecentCapture, actions::OpenDroppedFile, actions::ClearRecentCaptures,
    actions::SaveRecipeDialog, actions::LoadRecipeDialog, actions::ApplyFilterQuery, actions::SetSearch,
    actions::StepMatch, actions::ReplaceInPacket, actions::ReplaceAll, actions::ApplyFieldEdits,
    actions::SetProtocolFilter, actions::IsolateTopConversation, actions::OpenBatchModal, actions::ToggleEditedOnly,
    actions::ToggleDroppedOnly, actions::SetTimeWindow, actions::ToggleConversationFilter, actions::ResetFilter,
    actions::SortBy, actions::LoadMorePackets, actions::SelectPacket, actions::MoveSelection, actions::ToggleMark,
    actions::SetMark, actions::IsolateFlow, actions::DropFlow, actions::ApplyRecipePreset, actions::AddRule,
    actions::PreviewRule, actions::ApplyRule, actions::ToggleRule, actions::RemoveRule, actions::ResetRules,
    actions::Undo, actions::Redo, actions::SavePacketBytes, actions::ResetPacketBytes, actions::TimestampEdit,
    actions::StartReplay, actions::StopReplay, actions::ReplayPacket, actions::SetBriefFormat,
    actions::SetBriefOption, actions::ToggleBriefOption1, actions::ToggleBriefOption2, actions::ToggleBriefOption3,
    actions::CopyAiBrief, actions::SaveAiBriefDialog, actions::SetExportScope, actions::ExportPcap,
    actions::ExportPcapng, actions::ExportManifestDialog, actions::ExportPdfDialog, actions::SetTheme,
    actions::SetLanguage, actions::ApplySettings>;

// One action, of one of the kinds. A class of its own rather than a name for the variant, so that a header can
// name it without including this one (app/ui_action_fwd.hpp), and so that what every list of actions needs, a
// copy, a move and the end of an action (each a switch over the seventy kinds and their members), is compiled
// once, in ui_action.cpp, instead of in every file that keeps or pushes actions. std::visit, std::get_if,
// std::holds_alternative and index() take it as they take the variant; the kinds convert to it implicitly,
// as they do to the variant.
struct UiAction final : UiActionKinds {
  using Kinds = UiActionKinds;

  template <class Kind>
    requires is_variant_kind_v<Kind, UiActionKinds>
  UiAction(Kind kind);  // NOLINT(google-explicit-constructor): converts like the variant; one per kind, out of line
  UiAction(const UiAction& other);
  UiAction(UiAction&& other) noexcept;
  UiAction& operator=(const UiAction& other);
  UiAction& operator=(UiAction&& other) noexcept;
  ~UiAction();
};

inline constexpr std::size_t kUiActionKinds = 70;

// The tag of an action's kind (0 to 70, never 7).
std::uint8_t ui_action_tag(const UiAction& action) noexcept;

}  // namespace tindral
