// Publishing widget information: event precedence, lazy information, nodes while the tree is on, and the text
// fields' label, description and invalid mark.
#include <gtest/gtest.h>

#include "primitives/a11y.hpp"
#include "primitives/context.hpp"
#include "primitives/response.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace a11y_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

WidgetInfo button_info(const char* label) {
  WidgetInfo info;
  info.kind = WidgetKind::Button;
  info.label = label;
  return info;
}

// Each case sets one or more flags on a response and expects at most one event. Where two flags
// are set, the case pins their order: a click beats a double click, a triple click beats gained
// focus, and gained focus beats a change.
TEST(Publish, FirstApplyingEventWinsWithTheInformation) {
  struct Case {
    const char* name;
    Response r;
    std::optional<OutputEventKind> expected;
  };
  const auto with = [](auto set) {
    Response r;
    r.id = 9;
    set(r);
    return r;
  };
  const Case cases[] = {
      {"click and double click", with([](Response& r) { r.clicked = r.double_clicked = true; }), OutputEventKind::Clicked},
      {"double click alone", with([](Response& r) { r.double_clicked = true; }), OutputEventKind::DoubleClicked},
      {"triple click", with([](Response& r) { r.triple_clicked = r.gained_focus = true; }), OutputEventKind::TripleClicked},
      {"focus and change", with([](Response& r) { r.gained_focus = r.changed = true; }), OutputEventKind::FocusGained},
      {"changed", with([](Response& r) { r.changed = true; }), OutputEventKind::ValueChanged},
      {"nothing", with([](Response&) {}), std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh kit for each case, so the event count below belongs to that case alone.
    HeadlessKit kit;
    int built = 0;
    kit.frame([&](Ui& ui) {
      // The callback counts its own runs, which shows whether the information was really built or
      // skipped.
      publish_widget_info(*ui.ctx, c.r, [&] {
        ++built;
        return button_info("OK");
      });
    });
    // Asserted rather than expected, because events()[0] is read below and must exist.
    ASSERT_EQ(kit.events().size(), c.expected ? 1u : 0u) << c.name;
    EXPECT_EQ(built, c.expected ? 1 : 0) << c.name;  // no event, no tree: no information built
    if (c.expected) {
      EXPECT_EQ(kit.events()[0].kind, *c.expected) << c.name;
      EXPECT_EQ(kit.events()[0].info.label, "OK") << c.name;
    }
  }
}

// Draws the same widget twice, first with the tree off and then on, so the switch is the only
// difference between no node and a filled one.
TEST(Publish, NodesAreFilledOnlyWhileTheTreeIsOn) {
  HeadlessKit kit;
  const WidgetId id = hash_id_str("badge");
  const auto draw = [&](Ui& ui) {
    const Response r = allocate_with_id(ui, id, {40, 20}, Sense::hover());
    publish_widget_info(*ui.ctx, r, [] {
      WidgetInfo info;
      info.label = "3 warnings";
      return info;
    });
  };
  kit.frame(draw);
  EXPECT_EQ(kit.node(id), nullptr);
  kit.set_accessibility(true);
  kit.frame(draw);
  const A11yNode* node = kit.node(id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "3 warnings");
  ASSERT_TRUE(node->info);
  // The callback sets only the label, so this kind and the unset selected mark come from
  // WidgetInfo's defaults.
  EXPECT_EQ(node->info->kind, WidgetKind::Label);
  EXPECT_FALSE(node->info->selected);
  // The node's bounds must equal the rectangle the layout gave the widget.
  EXPECT_EQ(node->bounds, *kit.allocation(id));
}

// Runs one field through a series of statuses on the same kit and id, so each step also shows that
// marks from the step before do not linger. The helper returns what text_field_a11y reports,
// namely whether there was a node to write to.
TEST(TextFieldA11y, StatusSetsAndClearsTheMarks) {
  HeadlessKit kit;
  const WidgetId id = hash_id_str("field");
  const auto frame_with = [&](const FieldStatus& status) {
    bool has_node = false;
    kit.frame([&](Ui& ui) {
      allocate_with_id(ui, id, {100, 24}, Sense::focusable());
      has_node = text_field_a11y(*ui.ctx, id, "Port", status);
    });
    return has_node;
  };
  EXPECT_FALSE(frame_with({}));  // no tree, no node
  kit.set_accessibility(true);
  // The assertion on the result guards the kit.node(id) dereferences that follow.
  ASSERT_TRUE(frame_with({FieldStatus::Kind::Error, "Out of range"}));
  EXPECT_TRUE(kit.node(id)->invalid);
  EXPECT_EQ(kit.node(id)->description, "Out of range");
  EXPECT_EQ(kit.node(id)->label, "Port");
  // A warning replaces the description but clears the invalid mark that the error set.
  ASSERT_TRUE(frame_with({FieldStatus::Kind::Warning, "Privileged port"}));
  EXPECT_FALSE(kit.node(id)->invalid);
  EXPECT_EQ(kit.node(id)->description, "Privileged port");
  // An error without a message still marks the field invalid, and the warning's description is
  // removed rather than kept or left as an empty text.
  ASSERT_TRUE(frame_with({FieldStatus::Kind::Error, ""}));
  EXPECT_TRUE(kit.node(id)->invalid);
  EXPECT_FALSE(kit.node(id)->description);
  // Error, then tag 0 on a node that keeps its marks across the calls of one frame.
  kit.frame([&](Ui& ui) {
    allocate_with_id(ui, id, {100, 24}, Sense::focusable());
    text_field_a11y(*ui.ctx, id, "Port", {FieldStatus::Kind::Error, "Bad"});
    // The second call in the same frame must undo both marks of the first, so the last status
    // given is the one that the node shows.
    text_field_a11y(*ui.ctx, id, "Port", {});
  });
  EXPECT_FALSE(kit.node(id)->invalid);
  EXPECT_FALSE(kit.node(id)->description);
}

}  // namespace

}  // namespace a11y_test
