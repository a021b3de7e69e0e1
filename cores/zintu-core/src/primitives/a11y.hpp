// Accessibility information of kit widgets: the description a widget gives once per frame (WidgetInfo), the
// output events of the frame in their precedence (clicked, double-clicked, triple-clicked, focus gained, value
// changed), one publish function whose information callable runs only when an event or a node needs it, and
// the in-process accessibility tree of nodes by id. The tree is built only while its switch is on (an
// assistive technology connected); the program has no desktop accessibility bridge, so it is off there and
// tests turn it on. Output events are always recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "primitives/fn_ref.hpp"
#include "primitives/geometry.hpp"
#include "primitives/ids.hpp"

namespace zintu {

class KitContext;
struct Response;

enum class WidgetKind : std::uint8_t { Label, TextEdit, Button, Checkbox, RadioButton, SelectableLabel, ComboBox, Slider };

struct WidgetInfo {
  WidgetKind kind = WidgetKind::Label;
  bool enabled = true;
  std::optional<std::string> label;
  std::optional<std::string> current_text_value;  // text edits only
  std::optional<std::string> prev_text_value;     // text edits only: the text before this frame's edit
  std::optional<std::string> hint_text;           // text edits only
  std::optional<bool> selected;                   // unset for widgets that are not selectable
  std::optional<double> value;                    // sliders only
  std::optional<std::pair<std::size_t, std::size_t>> text_selection;  // never set by the kit
  friend bool operator==(const WidgetInfo&, const WidgetInfo&) = default;
};

enum class OutputEventKind : std::uint8_t { Clicked, DoubleClicked, TripleClicked, FocusGained, ValueChanged };

struct OutputEvent {
  OutputEventKind kind = OutputEventKind::Clicked;
  WidgetId id = 0;
  WidgetInfo info;
};

struct A11yNode {
  WidgetId id = 0;
  Rect bounds;
  std::optional<WidgetInfo> info;  // filled by the widget's publish step
  std::optional<std::string> label;
  std::optional<std::string> description;
  bool invalid = false;
};

struct A11yTree {
  bool enabled = false;  // an assistive technology is connected
  std::vector<A11yNode> nodes;
  std::unordered_map<WidgetId, std::size_t> index;
};

// The status of an input field: tags 0 none, 1 success, 2 warning and 3 error, the last two with a message.
struct FieldStatus {
  enum class Kind : std::uint8_t { None = 0, Success = 1, Warning = 2, Error = 3 };
  Kind kind = Kind::None;
  std::string message;
};

// Publishes one widget's information for its interaction result: the first event that applies (clicked,
// double-clicked, triple-clicked, focus gained, value changed) is recorded with the information; with no event,
// the information fills the widget's node when the tree is being built. make_info runs at most once, and not at
// all when there is neither an event nor a node.
void publish_widget_info(KitContext& ctx, const Response& response, FnRef<WidgetInfo()> make_info);

// The information most widgets give: a kind, the enabled state, a label and, for selectable ones, whether
// they are selected. Pure.
inline WidgetInfo labelled_info(WidgetKind kind, bool enabled, std::string_view label,
                                std::optional<bool> selected = std::nullopt) {
  WidgetInfo info;
  info.kind = kind;
  info.enabled = enabled;
  info.label = std::string(label);
  info.selected = selected;
  return info;
}

// A text field's label, help and invalid mark on its node: false (and nothing changes) when the widget has no
// node in this frame. The warning's message becomes the description; an error marks the node invalid and sets
// its message as the description; the other tags clear both.
bool text_field_a11y(KitContext& ctx, WidgetId id, std::string_view label, const FieldStatus& status);

// The node of an id in this pass, or nullptr.
const A11yNode* a11y_node(const KitContext& ctx, WidgetId id);

// The allocation's side: while the tree is built, every allocated widget gets its node.
void a11y_add_node(KitContext& ctx, WidgetId id, const Rect& bounds);

}  // namespace zintu
