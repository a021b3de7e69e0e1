/*
 * Compiles the shared machinery of UiAction once and checks its tag table at compile time. The
 * tags are read from the kinds in variant order into an array, which two static assertions compare
 * with the expected count and numbering, and which ui_action_tag later indexes at run time. The
 * converting constructor is a template defined here rather than in the header, so the other files
 * rely on the explicit instantiations below. Adding a kind therefore means updating its record,
 * the variant, the kind count, the final tag check and the instantiation list together.
 */
#include "app/ui_action.hpp"

#include <array>

namespace tindral {

namespace {

template <std::size_t... I>
constexpr std::array<std::uint8_t, sizeof...(I)> tags_in_order(std::index_sequence<I...>) {
  return {std::variant_alternative_t<I, UiActionKinds>::kTag...};
}

constexpr auto kTags = tags_in_order(std::make_index_sequence<std::variant_size_v<UiActionKinds>>());

// The variant's order is the tag order, with the one gap at 7.
constexpr bool tags_follow_the_table() {
  // Holds the tag the next kind should have. After tag 6 it becomes 7, is stepped to 8 before the
  // comparison, and so matches RefreshInterfaces, the kind at index 7.
  std::uint8_t expected = 0;
  for (std::uint8_t tag : kTags) {
    if (expected == 7) ++expected;
    if (tag != expected) return false;
    ++expected;
  }
  // The last tag, 70, leaves 71 here. This also catches kinds missing from the end of the variant,
  // which the loop alone would accept.
  return expected == 71;
}

// Ties the constant published in the header to the variant's real size, so neither can change
// alone.
static_assert(std::variant_size_v<UiActionKinds> == kUiActionKinds);
static_assert(tags_follow_the_table());

}  // namespace

// Names the alternative to build outright instead of leaving the variant to choose one by
// conversion. The argument is taken by value and moved in, so a temporary's strings need not be
// copied. The constraint admits only the variant's own kinds.
template <class Kind>
  requires is_variant_kind_v<Kind, UiActionKinds>
UiAction::UiAction(Kind kind) : UiActionKinds(std::in_place_type<Kind>, std::move(kind)) {}

// Every kind's conversion, compiled here once.
template UiAction::UiAction(actions::CloseWindow);
// A kind left out of this list still compiles where it is pushed, since the header declares the
// constructor, but the program then fails to link.
template UiAction::UiAction(actions::DismissNotice);
template UiAction::UiAction(actions::SwitchWorkspace);
template UiAction::UiAction(actions::SetRailTab);
template UiAction::UiAction(actions::SetInspectorTab);
template UiAction::UiAction(actions::ToggleLeftRail);
template UiAction::UiAction(actions::ToggleRightInspector);
template UiAction::UiAction(actions::RefreshInterfaces);
template UiAction::UiAction(actions::SelectInterface);
template UiAction::UiAction(actions::StartLiveCapture);
template UiAction::UiAction(actions::StopLiveCapture);
template UiAction::UiAction(actions::OpenCaptureDialog);
template UiAction::UiAction(actions::OpenSampleIncident);
template UiAction::UiAction(actions::OpenRecentCapture);
template UiAction::UiAction(actions::OpenDroppedFile);
template UiAction::UiAction(actions::ClearRecentCaptures);
template UiAction::UiAction(actions::SaveRecipeDialog);
template UiAction::UiAction(actions::LoadRecipeDialog);
template UiAction::UiAction(actions::ApplyFilterQuery);
template UiAction::UiAction(actions::SetSearch);
template UiAction::UiAction(actions::StepMatch);
template UiAction::UiAction(actions::ReplaceInPacket);
template UiAction::UiAction(actions::ReplaceAll);
template UiAction::UiAction(actions::ApplyFieldEdits);
template UiAction::UiAction(actions::SetProtocolFilter);
template UiAction::UiAction(actions::IsolateTopConversation);
template UiAction::UiAction(actions::OpenBatchModal);
template UiAction::UiAction(actions::ToggleEditedOnly);
template UiAction::UiAction(actions::ToggleDroppedOnly);
template UiAction::UiAction(actions::SetTimeWindow);
template UiAction::UiAction(actions::ToggleConversationFilter);
template UiAction::UiAction(actions::ResetFilter);
template UiAction::UiAction(actions::SortBy);
template UiAction::UiAction(actions::LoadMorePackets);
template UiAction::UiAction(actions::SelectPacket);
template UiAction::UiAction(actions::MoveSelection);
template UiAction::UiAction(actions::ToggleMark);
template UiAction::UiAction(actions::SetMark);
template UiAction::UiAction(actions::IsolateFlow);
template UiAction::UiAction(actions::DropFlow);
template UiAction::UiAction(actions::ApplyRecipePreset);
template UiAction::UiAction(actions::AddRule);
template UiAction::UiAction(actions::PreviewRule);
template UiAction::UiAction(actions::ApplyRule);
template UiAction::UiAction(actions::ToggleRule);
template UiAction::UiAction(actions::RemoveRule);
template UiAction::UiAction(actions::ResetRules);
template UiAction::UiAction(actions::Undo);
template UiAction::UiAction(actions::Redo);
template UiAction::UiAction(actions::SavePacketBytes);
template UiAction::UiAction(actions::ResetPacketBytes);
template UiAction::UiAction(actions::TimestampEdit);
template UiAction::UiAction(actions::StartReplay);
template UiAction::UiAction(actions::StopReplay);
template UiAction::UiAction(actions::ReplayPacket);
template UiAction::UiAction(actions::SetBriefFormat);
template UiAction::UiAction(actions::SetBriefOption);
template UiAction::UiAction(actions::ToggleBriefOption1);
template UiAction::UiAction(actions::ToggleBriefOption2);
template UiAction::UiAction(actions::ToggleBriefOption3);
template UiAction::UiAction(actions::CopyAiBrief);
template UiAction::UiAction(actions::SaveAiBriefDialog);
template UiAction::UiAction(actions::SetExportScope);
template UiAction::UiAction(actions::ExportPcap);
template UiAction::UiAction(actions::ExportPcapng);
template UiAction::UiAction(actions::ExportManifestDialog);
template UiAction::UiAction(actions::ExportPdfDialog);
template UiAction::UiAction(actions::SetTheme);
template UiAction::UiAction(actions::SetLanguage);
template UiAction::UiAction(actions::ApplySettings);

UiAction::UiAction(const UiAction& other) = default;
// With noexcept, a growing std::vector of actions moves its elements instead of copying their
// strings and rules.
UiAction::UiAction(UiAction&& other) noexcept = default;
// The assignments are not defaulted like the constructors and the destructor: each passes this
// action and the source to a helper and returns the helper's result.
UiAction& UiAction::operator=(const UiAction& other) { return assign_by_copy(*this, other); }
UiAction& UiAction::operator=(UiAction&& other) noexcept { return assign_by_move(*this, std::move(other)); }
UiAction::~UiAction() = default;

// Index and tag agree up to 6 and differ by one after the gap: index 7 gives 8 and index 69 gives
// 70. The action must hold a kind, because a valueless variant reports an index outside the table.
std::uint8_t ui_action_tag(const UiAction& action) noexcept { return kTags[action.index()]; }

}  // namespace tindral
