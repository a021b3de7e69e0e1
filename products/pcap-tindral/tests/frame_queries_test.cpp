// The frame's queries of the GUI context as the headless kit answers them: the pass index and the discard of a
// re-run pass, keys consumed through the kit's input log, text-field focus, drops that last one frame, and a
// repaint asked from another thread after the kit is gone.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "kit_gui_context.hpp"
#include "primitives/ids.hpp"
#include "primitives/input.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"

namespace frame_queries_test {

namespace {

using tindraltest::KitGuiContext;
using zintu::Key;
using zintu::Modifiers;
using zintutest::HeadlessKit;

constexpr Modifiers kCtrl{false, true, false, false, true};

TEST(KitGuiContextQueries, ADiscardInPassZeroReRunsThePassWithoutItsKeys) {
  HeadlessKit kit;
  KitGuiContext ctx(kit);
  struct Seen {
    std::uint32_t pass;
    bool discard;
    bool key;
  };
  std::vector<Seen> seen;
  kit.input().key(Key::K, kCtrl);
  ctx.frame([&](zintu::Ui& ui) {
    const bool key = ctx.consume_key(Key::K, kCtrl);
    // The last pass cannot be discarded, so a frame always ends with a pass that commits.
    zintu::request_discard(*ui.ctx, "test");
    seen.push_back({ctx.pass_index(), ctx.will_discard(), key});
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].pass, 0u);
  EXPECT_TRUE(seen[0].discard);
  EXPECT_TRUE(seen[0].key);
  EXPECT_EQ(seen[1].pass, 1u);
  EXPECT_FALSE(seen[1].discard);
  EXPECT_FALSE(seen[1].key);
}

TEST(KitGuiContextQueries, KeysAreConsumedOnceAndWithExactModifiers) {
  HeadlessKit kit;
  KitGuiContext ctx(kit);
  kit.input().key(Key::Z, kCtrl).key(Key::Num1);
  ctx.frame([&](zintu::Ui&) {
    EXPECT_FALSE(ctx.consume_key(Key::Z, {}));
    EXPECT_FALSE(ctx.consume_key(Key::Num1, kCtrl));
    EXPECT_TRUE(ctx.consume_key(Key::Z, kCtrl));
    EXPECT_TRUE(ctx.consume_key(Key::Num1, {}));
    EXPECT_FALSE(ctx.consume_key(Key::Z, kCtrl));
    EXPECT_FALSE(zintu::key_pressed(kit.ctx(), Key::Num1));
  });
}

TEST(KitGuiContextQueries, TextFieldFocusDropsAndHandles) {
  HeadlessKit kit;
  KitGuiContext ctx(kit);
  const zintu::WidgetId field = zintu::hash_id_str("field");
  std::string text;
  bool wants_before_widgets = true;
  const auto draw = [&](zintu::Ui& ui) {
    wants_before_widgets = ctx.wants_keyboard_input();
    zintu::text_edit_singleline(ui, field, text, {});
  };
  ctx.frame(draw);
  EXPECT_FALSE(wants_before_widgets);
  zintu::focus_request(kit.ctx(), field);
  ctx.frame(draw);
  ctx.frame(draw);
  EXPECT_TRUE(wants_before_widgets);

  ctx.dropped = {"/tmp/a b.pcap", "/tmp/c.pcap"};
  ctx.hovered = {"/tmp/a b.pcap"};
  std::vector<std::string> in_frame;
  ctx.frame([&](zintu::Ui&) { in_frame = ctx.dropped_files(); });
  EXPECT_EQ(in_frame.size(), 2u);
  EXPECT_TRUE(ctx.dropped_files().empty());
  EXPECT_EQ(ctx.hovered_files().size(), 1u);
  EXPECT_EQ(ctx.window_handle().system, tindral::WindowSystem::None);
  EXPECT_EQ(ctx.display_handle(), tindral::RawDisplayHandle{});
}

TEST(KitGuiContextQueries, ARepaintFromAnotherThreadOutlivesTheKit) {
  std::shared_ptr<KitGuiContext> ctx;
  std::function<void()> repaint;
  {
    HeadlessKit kit;
    ctx = tindraltest::make_kit_context(kit);
    repaint = tindral::repaint_callback(ctx);
    repaint();
    EXPECT_TRUE(kit.repaint_requested());
  }
  std::thread([&] { repaint(); }).join();
}

}  // namespace

}  // namespace frame_queries_test
