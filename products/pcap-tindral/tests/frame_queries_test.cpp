// The frame's queries of the GUI context as the headless kit answers them: the pass index and the discard of a
// re-run pass, keys consumed through the kit's input log, text-field focus, drops that last one frame, and a
// repaint asked from another thread after the kit is gone.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/kit_gui_context.hpp"
#include "primitives/ids.hpp"
#include "primitives/input.hpp"
#include "primitives/keys.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/ui.hpp"
#include "support/headless_gui.hpp"

namespace frame_queries_test {

namespace {

using tindral::KitGuiContext;
using tindraltest::gui_frame;
using zintu::Key;
using zintu::Modifiers;
using zintutest::HeadlessKit;

constexpr Modifiers kCtrl{false, true, false, false, true};

TEST(KitGuiContextQueries, ADiscardInPassZeroReRunsThePassWithoutItsKeys) {
  HeadlessKit kit;
  auto gui = tindraltest::make_kit_context(kit);
  KitGuiContext& ctx = *gui;
  struct Seen {
    std::uint32_t pass;
    bool discard;
    bool key;
  };
  std::vector<Seen> seen;
  kit.input().key(Key::K, kCtrl);
  gui_frame(kit, [&](zintu::Ui& ui) {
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
  auto gui = tindraltest::make_kit_context(kit);
  KitGuiContext& ctx = *gui;
  kit.input().key(Key::Z, kCtrl).key(Key::Num1);
  gui_frame(kit, [&](zintu::Ui&) {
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
  auto gui = tindraltest::make_kit_context(kit);
  KitGuiContext& ctx = *gui;
  const zintu::WidgetId field = zintu::hash_id_str("field");
  std::string text;
  bool wants_before_widgets = true;
  const auto draw = [&](zintu::Ui& ui) {
    wants_before_widgets = ctx.wants_keyboard_input();
    zintu::text_edit_singleline(ui, field, text, {});
  };
  gui_frame(kit, draw);
  EXPECT_FALSE(wants_before_widgets);
  zintu::focus_request(kit.ctx(), field);
  gui_frame(kit, draw);
  gui_frame(kit, draw);
  EXPECT_TRUE(wants_before_widgets);

  kit.ctx().shell.dropped_files = {"/tmp/a b.pcap", "/tmp/c.pcap"};
  kit.ctx().shell.hovered_file = "/tmp/a b.pcap";
  std::vector<std::string> in_frame;
  gui_frame(kit, [&](zintu::Ui&) { in_frame = ctx.dropped_files(); });
  EXPECT_EQ(in_frame.size(), 2u);
  EXPECT_TRUE(ctx.dropped_files().empty());
  EXPECT_EQ(ctx.hovered_files().size(), 1u);
  EXPECT_EQ(ctx.window_handle().system, tindral::WindowSystem::None);
  EXPECT_EQ(ctx.display_handle(), tindral::RawDisplayHandle{});
}

// What the desktop prefers comes from the context's source: a change reaches desktop_theme() at once, asks
// for a frame, and reaches the kit in the next frame; the clipboard text and the close command go to the kit.
TEST(KitGuiContextQueries, TheDesktopThemeFollowsTheSchemeSourceAndTheKitFollowsInTheNextFrame) {
  HeadlessKit kit;
  tindral::ScriptedColorScheme* scheme = nullptr;
  auto gui = tindraltest::make_kit_context(kit, &scheme);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(gui->desktop_theme(), tindral::DesktopTheme::Unknown);
  struct Step {
    platform::ColorScheme set;
    tindral::DesktopTheme desktop;
    zintu::SystemTheme kit;
  };
  for (const Step& step : {Step{platform::ColorScheme::Dark, tindral::DesktopTheme::Dark, zintu::SystemTheme::Dark},
                           Step{platform::ColorScheme::Light, tindral::DesktopTheme::Light, zintu::SystemTheme::Light},
                           Step{platform::ColorScheme::NoPreference, tindral::DesktopTheme::Unknown,
                                zintu::SystemTheme::None}}) {
    (void)zintu::take_repaint(kit.ctx());
    scheme->set(step.set);
    EXPECT_TRUE(kit.repaint_requested());
    EXPECT_EQ(gui->desktop_theme(), step.desktop);
    gui_frame(kit, [&](zintu::Ui&) { gui->sync_desktop_theme(); });
    EXPECT_EQ(zintu::ctx_system_theme(kit.ctx()), step.kit);
  }

  gui_frame(kit, [&](zintu::Ui&) {
    gui->set_clipboard_text("brief");
    gui->close_main_viewport();
  });
  EXPECT_EQ(kit.ctx().shell.clipboard_out, "brief");
  ASSERT_EQ(kit.commands().size(), 1u);
  EXPECT_EQ(kit.commands()[0].kind, zintu::WindowCommandKind::Close);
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
