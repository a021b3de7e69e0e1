#include "app/ui_action.hpp"

#include <array>

namespace tindral {

namespace {

template <std::size_t... I>
constexpr std::array<std::uint8_t, sizeof...(I)> tags_in_order(std::index_sequence<I...>) {
  return {std::variant_alternative_t<I, UiAction>::kTag...};
}

constexpr auto kTags = tags_in_order(std::make_index_sequence<std::variant_size_v<UiAction>>());

// The variant's order is the tag order, with the one gap at 7.
constexpr bool tags_follow_the_table() {
  std::uint8_t expected = 0;
  for (std::uint8_t tag : kTags) {
    if (expected == 7) ++expected;
    if (tag != expected) return false;
    ++expected;
  }
  return expected == 71;
}

static_assert(std::variant_size_v<UiAction> == kUiActionKinds);
static_assert(tags_follow_the_table());

}  // namespace

std::uint8_t ui_action_tag(const UiAction& action) noexcept { return kTags[action.index()]; }

}  // namespace tindral
