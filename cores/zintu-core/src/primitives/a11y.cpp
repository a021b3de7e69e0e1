// Publishing widget information: output events, accessibility nodes, and the text fields' extra marks.
#include "primitives/a11y.hpp"

#include "primitives/context.hpp"
#include "primitives/response.hpp"

namespace zintu {
namespace {

// The pointer leads into the nodes vector, so it must not be kept across a later a11y_add_node,
// which may move the nodes.
A11yNode* find_node(KitContext& ctx, WidgetId id) {
  auto it = ctx.a11y.index.find(id);
  return it == ctx.a11y.index.end() ? nullptr : &ctx.a11y.nodes[it->second];
}

}  // namespace

void a11y_add_node(KitContext& ctx, WidgetId id, const Rect& bounds) {
  if (!ctx.a11y.enabled) return;
  // An id added twice keeps one node: the later bounds win, and its label and information stay.
  if (A11yNode* node = find_node(ctx, id)) {
    node->bounds = bounds;
    return;
  }
  // The index holds positions, which stay right when the vector grows; the size before the push is
  // the new node's position.
  ctx.a11y.index.emplace(id, ctx.a11y.nodes.size());
  A11yNode node;
  node.id = id;
  node.bounds = bounds;
  ctx.a11y.nodes.push_back(std::move(node));
}

const A11yNode* a11y_node(const KitContext& ctx, WidgetId id) {
  auto it = ctx.a11y.index.find(id);
  return it == ctx.a11y.index.end() ? nullptr : &ctx.a11y.nodes[it->second];
}

void publish_widget_info(KitContext& ctx, const Response& response, FnRef<WidgetInfo()> make_info) {
  std::optional<OutputEventKind> kind;
  // One event at most is recorded: a response that is both clicked and newly focused gives Clicked
  // alone.
  if (response.clicked) {
    kind = OutputEventKind::Clicked;
  } else if (response.double_clicked) {
    kind = OutputEventKind::DoubleClicked;
  } else if (response.triple_clicked) {
    kind = OutputEventKind::TripleClicked;
  } else if (response.gained_focus) {
    kind = OutputEventKind::FocusGained;
  } else if (response.changed) {
    kind = OutputEventKind::ValueChanged;
  }
  A11yNode* node = ctx.a11y.enabled ? find_node(ctx, response.id) : nullptr;
  if (!kind && !node) return;
  WidgetInfo info = make_info();
  // The node is filled even when there is an event too. It takes copies, because the event below
  // moves the information away.
  if (node) {
    node->label = info.label;
    node->info = info;
  }
  if (kind) ctx.events.push_back({*kind, response.id, std::move(info)});
}

bool text_field_a11y(KitContext& ctx, WidgetId id, std::string_view label, const FieldStatus& status) {
  A11yNode* node = ctx.a11y.enabled ? find_node(ctx, id) : nullptr;
  if (!node) return false;
  node->label = std::string(label);
  // Both marks are cleared first, so a field going from Error to Success keeps neither.
  node->invalid = false;
  node->description.reset();
  switch (status.kind) {
    case FieldStatus::Kind::Warning:
      if (!status.message.empty()) node->description = status.message;
      break;
    case FieldStatus::Kind::Error:
      node->invalid = true;
      // An error with an empty message still marks the node invalid but leaves it without a
      // description.
      if (!status.message.empty()) node->description = status.message;
      break;
    case FieldStatus::Kind::None:
    case FieldStatus::Kind::Success:
      break;
  }
  return true;
}

}  // namespace zintu
