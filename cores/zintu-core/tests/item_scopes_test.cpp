// Item scopes: a disabled tab, segment, select row or palette row is sensed in a disabled child region, so it
// never reports a click and Tab skips it; the parent's cursor never moves back; the non-empty text filter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/item_scopes.hpp"
#include "primitives/focus.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace item_scopes_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

// One kind of scope, drawn at a given rectangle with a given id.
using Scope = std::function<Response(Ui&, WidgetId, const Rect&, bool disabled)>;

TEST(ItemScopes, DisabledItemsNeitherClickNorTakeTheFocus) {
  const WidgetId control = hash_id_str("control");
  struct Kind {
    const char* name;
    Scope scope;
    std::function<WidgetId(WidgetId)> id_of;  // the id the item is sensed under
  };
  const auto same = [](WidgetId id) { return id; };
  const Kind kinds[] = {
      {"tab", [](Ui& ui, WidgetId id, const Rect& r, bool off) { return tab_item_scope(ui, id, r, off); }, same},
      {"segment",
       [&](Ui& ui, WidgetId id, const Rect& r, bool off) {
         return disabled_segment_scope(ui, r, segment_item_id(control, id), off);
       },
       [&](WidgetId index) { return segment_item_id(control, index); }},
      {"select row",
       [](Ui& ui, WidgetId id, const Rect& r, bool off) {
         ui.cursor = r.min;
         return select_row_scope(ui, id, r.size(), off).response;
       },
       same},
      {"palette row",
       [](Ui& ui, WidgetId id, const Rect& r, bool off) {
         ui.cursor = r.min;
         return palette_row_scope(ui, id, r.size(), off).response;
       },
       same},
  };
  for (const Kind& kind : kinds) {
    HeadlessKit kit;
    // Three items in a column; the middle one is disabled.
    std::vector<Response> seen(3);
    const auto draw = [&](Ui& ui) {
      for (WidgetId i = 0; i < 3; ++i) {
        const Rect r{{10.0f, 10.0f + 40.0f * static_cast<float>(i)}, {110.0f, 40.0f + 40.0f * static_cast<float>(i)}};
        seen[i] = kind.scope(ui, i, r, i == 1);
      }
    };
    kit.frame(draw);
    EXPECT_EQ(seen[0].id, kind.id_of(0)) << kind.name;
    EXPECT_TRUE(seen[0].enabled) << kind.name;
    EXPECT_FALSE(seen[1].enabled) << kind.name;
    // A click on the disabled item reports nothing; on an enabled one it does.
    for (const std::size_t target : {std::size_t{1}, std::size_t{2}}) {
      kit.input().pointer_move(seen[target].rect.center());
      kit.frame(draw);
      kit.input().press();
      kit.frame(draw);
      kit.input().release();
      kit.frame(draw);
      EXPECT_EQ(seen[target].clicked, target == 2) << kind.name << " item " << target;
      EXPECT_EQ(seen[1].has_focus, false) << kind.name;
    }
    // Tab walks from the first item straight to the third.
    focus_request(kit.ctx(), seen[0].id);
    kit.input().key(Key::Tab);
    kit.frame(draw);
    EXPECT_EQ(kit.focused(), seen[2].id) << kind.name;
  }
}

TEST(ItemScopes, TheCursorMovesPastTheChildAndNeverBack) {
  HeadlessKit kit;
  Vec2 after_strip;
  Vec2 after_tab;
  Vec2 after_row;
  Rect row;
  kit.frame([&](Ui& ui) {
    ChildSpec spec;
    spec.layout = Layout::left_to_right();
    ui_child(ui, std::move(spec), [&](Ui& strip_parent) {
      const Response strip = allocate(strip_parent, {200.0f, 30.0f}, Sense::hover());
      after_strip = strip_parent.cursor;
      // The last tab ends 2 px short of the strip's right edge.
      tab_item_scope(strip_parent, 7, Rect{{strip.rect.max.x - 50.0f, 2.0f}, {strip.rect.max.x - 2.0f, 28.0f}}, true);
      after_tab = strip_parent.cursor;
    });
    const Vec2 before = ui.cursor;
    row = select_row_scope(ui, 9, {120.0f, 24.0f}, false).rect;
    after_row = ui.cursor;
    EXPECT_EQ(row.min, before);
  });
  EXPECT_EQ(after_tab, after_strip);
  EXPECT_EQ(row.size(), (Vec2{120.0f, 24.0f}));
  EXPECT_GT(after_row.y, row.max.y);
}

TEST(ItemScopes, StatusScopeTakesTheCallersSettings) {
  HeadlessKit kit;
  Rect inner;
  kit.frame([&](Ui& ui) {
    ChildSpec spec;
    spec.max_rect = Rect{{100, 800}, {400, 829}};
    spec.layout = Layout::right_to_left();
    status_scope(ui, std::move(spec), [&](Ui& bar) {
      EXPECT_EQ(bar.layout.dir, LayoutDir::RightToLeft);
      inner = allocate(bar, {50, 29}, Sense::hover()).rect;
    });
  });
  EXPECT_EQ(inner, (Rect{{350, 800}, {400, 829}}));
}

TEST(NonEmptyTexts, KeepsTheOrderAndDropsOnlyEmptyTexts) {
  const std::vector<std::string> owned = {"Indexing…", "", " ", "12 ms"};
  EXPECT_EQ(non_empty_texts(owned), (std::vector<std::string_view>{"Indexing…", " ", "12 ms"}));
  const std::string_view empties[] = {"", ""};
  EXPECT_TRUE(non_empty_texts(empties).empty());
  EXPECT_TRUE(non_empty_texts(std::span<const std::string_view>{}).empty());
}

}  // namespace

}  // namespace item_scopes_test
