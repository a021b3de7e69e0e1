// The chip: a pill-shaped label, optionally selected (accent-tinted fill, `accent_strong` label), removable (a
// cross button at its right end) or read-only (no clicks, no focus, no hover). It takes the region's next
// automatic id; the remove button is that id / "remove" and the hover transition that id / "hover".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/text_field.hpp"
#include "primitives/color.hpp"
#include "primitives/icons.hpp"
#include "primitives/response.hpp"

namespace zintu {

struct Ui;

struct Chip {
  std::optional<Color> dot;  // drawn before the label when no icon is set
  std::string_view label;
  std::string_view remove_label;  // the remove button's tooltip and accessible name
  bool selected = false;
  bool removable = false;
  bool read_only = false;
  ControlSize size = ControlSize::Auto;  // height 24, 28 or 34; by density 28 comfortable, 24 compact
  Icon icon = kNoIcon;
};

struct ChipResponse {
  Response response;     // the chip's; no click in a frame its remove button was activated
  bool removed = false;  // the remove button was activated in this frame
};

// Draws one chip at the region's cursor. UI thread only.
ChipResponse chip_show(Ui& ui, const Chip& chip);

}  // namespace zintu
