// The pass runner: discarded passes and their re-run, the sizing-pass query, repaint requests and the handle,
// allocations with degenerate sizes, and the frame's outputs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "primitives/context.hpp"
#include "primitives/keys.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace frame_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

constexpr Vec2 kButton{80.0f, 24.0f};

// Presses and releases the primary button on the first widget of the root region (at its top-left corner) over
// three frames, each drawn by `draw`; the release reaches the widget in the last one.
template <class Draw>
void click_first_widget(HeadlessKit& kit, Draw&& draw) {
  kit.input().pointer_move({10.0f, 10.0f});
  kit.frame(draw);
  kit.input().press();
  kit.frame(draw);
  kit.input().release();
}

TEST(PassRunner, DiscardReRunsThePassWithoutTheClick) {
  HeadlessKit kit;
  const WidgetId id = hash_id_str("button");
  click_first_widget(kit, [&](Ui& ui) { allocate_with_id(ui, id, kButton, Sense::clicks()); });
  std::vector<bool> clicked_per_pass;
  kit.frame([&](Ui& ui) {
    const Response r = allocate_with_id(ui, id, kButton, Sense::clicks());
    clicked_per_pass.push_back(r.clicked);
    if (pass_index(*ui.ctx) == 0) {
      EXPECT_TRUE(request_discard(*ui.ctx, "measure again"));
    }
  });
  EXPECT_EQ(kit.passes_run(), 2u);
  EXPECT_EQ(clicked_per_pass, (std::vector<bool>{true, false}));
  ASSERT_EQ(kit.discard_reasons().size(), 1u);
  EXPECT_EQ(kit.discard_reasons()[0], "measure again");
  EXPECT_EQ(last_discard_reason(kit.ctx()), "measure again");
}

TEST(PassRunner, RequestInTheLastPassIsRefusedAndThatPassRenders) {
  HeadlessKit kit;
  const std::uint64_t before = pass_number(kit.ctx());
  bool refused = false;
  kit.frame([&](Ui& ui) {
    KitContext& ctx = *ui.ctx;
    if (pass_index(ctx) == 0) {
      request_discard(ctx, "first");
    } else {
      refused = !request_discard(ctx, "second");
      EXPECT_FALSE(will_discard(ctx));
    }
    allocate(ui, kButton, Sense::hover());
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(kit.passes_run(), 2u);
  EXPECT_EQ(pass_number(kit.ctx()), before + 2);
  EXPECT_EQ(max_passes(kit.ctx()), 2u);
  // The final pass was rendered: ImGui has draw data of this frame.
  ASSERT_NE(ImGui::GetDrawData(), nullptr);
  EXPECT_TRUE(ImGui::GetDrawData()->Valid);
}

TEST(PassRunner, KeysOfADiscardedPassActOnce) {
  HeadlessKit kit;
  kit.input().key(Key::Escape).text("x");
  int consumed = 0;
  kit.frame([&](Ui& ui) {
    if (consume_escape(*ui.ctx)) ++consumed;
    if (pass_index(*ui.ctx) == 0) request_discard(*ui.ctx, "again");
    EXPECT_EQ(ui.ctx->input.events.empty(), pass_index(*ui.ctx) == 1);
  });
  EXPECT_EQ(consumed, 1);
}

TEST(PassRunner, SizingPassOfANewAutoSizedPopup) {
  HeadlessKit kit;
  std::vector<bool> sizing;
  const auto draw = [&](bool open_now) {
    kit.frame([&](Ui&) {
      if (open_now) ImGui::OpenPopup("probe");
      if (ImGui::BeginPopup("probe", ImGuiWindowFlags_AlwaysAutoResize)) {
        sizing.push_back(popup_sizing_pass(kit.ctx()));
        ImGui::TextUnformatted("contents");
        ImGui::EndPopup();
      }
    });
  };
  draw(true);
  draw(false);
  draw(false);
  EXPECT_EQ(sizing, (std::vector<bool>{true, false, false}));
  // Outside any popup the root window is not sizing.
  kit.frame([&](Ui&) { EXPECT_FALSE(popup_sizing_pass(kit.ctx())); });
}

TEST(Repaint, HandleFromAnotherThreadSetsTheFlagAndWakesOnce) {
  HeadlessKit kit;
  std::atomic<int> wakes{0};
  set_repaint_wake(kit.ctx(), [&] { wakes.fetch_add(1); });
  kit.idle_frame();
  EXPECT_FALSE(kit.repaint_requested());
  const RepaintHandle handle = repaint_handle(kit.ctx());
  std::thread worker([copy = handle] { copy.request(); });
  worker.join();
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_TRUE(kit.repaint_requested());
  EXPECT_TRUE(take_repaint(kit.ctx()).now);
  EXPECT_FALSE(kit.repaint_requested());
}

TEST(Repaint, EarliestDeadlineWinsAndBadDelaysAskNow) {
  HeadlessKit kit;
  kit.set_time(10.0);
  kit.frame([&](Ui& ui) {
    request_repaint_after(*ui.ctx, 5.0);
    request_repaint_after(*ui.ctx, 2.0);
    request_repaint_after(*ui.ctx, std::numeric_limits<double>::infinity());
  });
  EXPECT_FALSE(kit.ctx().repaint.now);
  EXPECT_EQ(kit.repaint_deadline(), 12.0);
  kit.frame([&](Ui& ui) { request_repaint_after(*ui.ctx, std::nan("")); });
  EXPECT_TRUE(kit.ctx().repaint.now);
  EXPECT_FALSE(kit.repaint_deadline());
}

TEST(Allocation, DegenerateSizesBecomeEmptyRectangles) {
  HeadlessKit kit;
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const Vec2 sizes[] = {{nan, 10.0f}, {-5.0f, nan}, {inf, -inf}, {-1.0f, -1.0f}};
  kit.frame([&](Ui& ui) {
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const Response r = allocate_with_id(ui, id_of_text_and_index("bad", i), sizes[i], Sense::click_and_focus());
      EXPECT_TRUE(std::isfinite(r.rect.min.x) && std::isfinite(r.rect.max.y)) << i;
      EXPECT_EQ(r.rect.width(), sizes[i].x > 0 && std::isfinite(sizes[i].x) ? sizes[i].x : 0.0f) << i;
      EXPECT_FALSE(r.clicked);
    }
    const Response nan_rect = allocate_rect(ui, hash_id_str("nan-rect"), {{nan, nan}, {nan, 3.0f}}, Sense::clicks());
    EXPECT_FALSE(nan_rect.rect.is_positive());
  });
  EXPECT_EQ(kit.allocations().size(), std::size(sizes) + 1);
}

TEST(Allocation, LayoutsPlaceItemsInTheirDirection) {
  HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    const float gap = ui.style->spacing.item_spacing.y;
    const Rect a = allocate(ui, {50, 20}, Sense::hover()).rect;
    const Rect b = allocate(ui, {50, 20}, Sense::hover()).rect;
    EXPECT_EQ(b.min.y, a.max.y + gap);
    EXPECT_EQ(a.min.x, 0.0f);
    ChildSpec row;
    row.max_rect = Rect{{0, 100}, {400, 130}};
    row.layout = Layout::right_to_left();
    const Rect used = ui_child(ui, std::move(row), [&](Ui& r) {
      const Rect first = allocate(r, {40, 30}, Sense::hover()).rect;
      EXPECT_EQ(first.max.x, 400.0f);
      const Rect second = allocate(r, {40, 30}, Sense::hover()).rect;
      EXPECT_LT(second.max.x, first.min.x);
    });
    EXPECT_EQ(used.max.x, 400.0f);
    ChildSpec centred;
    centred.max_rect = Rect{{0, 200}, {400, 300}};
    centred.layout = Layout::centered(LayoutDir::TopDown);
    ui_child(ui, std::move(centred), [&](Ui& c) { EXPECT_EQ(allocate(c, {100, 10}, Sense::hover()).rect.min.x, 150.0f); });
    ChildSpec justified;
    justified.max_rect = Rect{{0, 300}, {400, 400}};
    justified.layout = Layout::justified(LayoutDir::TopDown);
    ui_child(ui, std::move(justified), [&](Ui& j) { EXPECT_EQ(allocate(j, {100, 10}, Sense::hover()).rect.width(), 400.0f); });
  });
}

TEST(Allocation, DisabledScopeSensesNothing) {
  HeadlessKit kit;
  const auto draw = [&](Ui& ui) {
    disabled_scope(ui, true, [&](Ui& inner) { allocate(inner, kButton, Sense::click_and_focus()); });
  };
  click_first_widget(kit, draw);
  kit.frame([&](Ui& ui) {
    disabled_scope(ui, true, [&](Ui& inner) {
      EXPECT_FALSE(inner.enabled);
      const Response r = allocate(inner, kButton, Sense::click_and_focus());
      EXPECT_FALSE(r.clicked);
      EXPECT_FALSE(r.enabled);
    });
  });
  EXPECT_TRUE(kit.ctx().focus.chain.empty());
}

TEST(Allocation, PointerClickDoubleClickAndDrag) {
  HeadlessKit kit;
  const WidgetId id = hash_id_str("target");
  Response last;
  const auto frame = [&] { kit.frame([&](Ui& ui) { last = allocate_with_id(ui, id, {100, 100}, {true, true, true}); }); };
  kit.input().pointer_move({20, 20});
  frame();
  frame();  // ImGui finds the hovered window from the previous frame's windows
  EXPECT_TRUE(last.hovered);
  kit.input().press();
  frame();
  EXPECT_TRUE(last.pressed);
  EXPECT_TRUE(last.has_focus);  // a press on a focusable widget takes the focus
  kit.input().pointer_move({60, 60});
  frame();
  EXPECT_TRUE(last.drag_started);
  EXPECT_EQ(last.drag_delta, (Vec2{40, 40}));
  kit.input().pointer_move({61, 60});
  frame();
  EXPECT_FALSE(last.drag_started);
  EXPECT_EQ(last.drag_delta, (Vec2{1, 0}));
  kit.input().release();
  frame();
  EXPECT_TRUE(last.clicked);
  EXPECT_FALSE(last.activated_by_key);
  kit.advance(0.05);
  kit.input().press();
  frame();
  kit.input().release();
  frame();
  kit.advance(0.05);
  kit.input().press();
  frame();
  EXPECT_TRUE(last.double_clicked);
}

// Frames slower than Dear ImGui's double-click time (a loaded machine, a large window) split a double click
// that ImGui times by frames; the desktop's count of the second press, timed by the events, still makes it one.
TEST(Allocation, TheDesktopsClickCountMakesADoubleClickHoweverSlowTheFramesBetween) {
  for (const std::uint8_t clicks : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(static_cast<int>(clicks));
    HeadlessKit kit;
    const WidgetId id = hash_id_str("target");
    Response last;
    const auto frame = [&] {
      kit.advance(0.4);  // each frame takes longer than the 0.3 s ImGui allows a double click
      kit.frame([&](Ui& ui) { last = allocate_with_id(ui, id, {100, 100}, {true, false, false}); });
    };
    kit.input().pointer_move({20, 20});
    frame();
    frame();
    kit.input().press();
    frame();
    kit.input().release();
    frame();
    kit.input().press(PointerButton::Primary, clicks);
    frame();
    EXPECT_EQ(last.double_clicked, clicks == 2);
    kit.input().release();
    frame();
    EXPECT_FALSE(last.double_clicked);
  }
}

// A click made between two frames and followed by a move away (a loaded machine, a quick hand) reaches the
// widget it was made on: the release and the move wait for frames of their own, and a frame is asked for while
// they wait; a double click in one frame comes through as two clicks.
TEST(Allocation, AClickBetweenTwoFramesCountsWhereItWasMadeThoughThePointerMovedOn) {
  HeadlessKit kit;
  const WidgetId left = hash_id_str("left");
  const WidgetId right = hash_id_str("right");
  int left_clicks = 0;
  int right_clicks = 0;
  bool right_pressed = false;
  const auto frame = [&] {
    kit.frame([&](Ui& ui) {
      left_clicks += allocate_rect(ui, left, {{0, 0}, {100, 100}}, Sense::clicks()).clicked ? 1 : 0;
      const Response r = allocate_rect(ui, right, {{200, 0}, {300, 100}}, Sense::clicks());
      right_clicks += r.clicked ? 1 : 0;
      right_pressed = right_pressed || r.pressed;
    });
  };
  kit.input().pointer_move({20, 20});
  frame();
  frame();
  kit.input().press().release().pointer_move({250, 50});
  int frames = 0;
  do {
    frame();
    ++frames;
  } while (input_pending(kit.ctx()) && frames < 10);
  EXPECT_EQ(frames, 3);  // the press; the release; the move
  EXPECT_EQ(left_clicks, 1);
  EXPECT_EQ(right_clicks, 0);
  EXPECT_FALSE(right_pressed);

  kit.input().pointer_move({20, 20}).press().release().press(PointerButton::Primary, 2).release();
  for (int i = 0; i < 10 && (i < 2 || input_pending(kit.ctx())); ++i) frame();
  EXPECT_EQ(left_clicks, 3);
  EXPECT_FALSE(input_pending(kit.ctx()));
}

TEST(Frame, OutputsAreClearedPerPassAndWindowFlagsRead) {
  HeadlessKit kit;
  kit.set_window(true, false);
  kit.frame([&](Ui& ui) {
    set_cursor(*ui.ctx, CursorShape::ResizeNwSe);
    send_window_command(*ui.ctx, {WindowCommandKind::Minimize});
    ui.ctx->chrome.drag_rect = Rect{{0, 0}, {100, 30}};
    EXPECT_EQ(viewport_maximized_fullscreen(*ui.ctx), (ViewportState{true, false}));
  });
  EXPECT_EQ(kit.cursor(), CursorShape::ResizeNwSe);
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_TRUE(kit.ctx().chrome.drag_rect);
  kit.idle_frame();
  EXPECT_EQ(kit.cursor(), CursorShape::Default);
  EXPECT_TRUE(kit.commands().empty());
  EXPECT_FALSE(kit.ctx().chrome.drag_rect);
}

}  // namespace

}  // namespace frame_test
