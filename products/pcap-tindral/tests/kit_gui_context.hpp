// A GuiContext over the kit's headless harness, for tests that drive the application core through real kit
// frames: the pass index, the discard and the key presses come from the kit context of the running pass (keys
// are consumed through its input log), text-field focus from the kit's text edit, fonts, language and theme
// from the kit's own calls. What the headless harness has no source for (drops, window handles, the clipboard,
// the close command) is the test's to set or read. UI-thread members reach the kit by reference, so the
// HeadlessKit must outlive their calls; request_repaint goes through the kit's repaint handle, which other
// threads may still call after the kit is gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "app/kit_gui_context.hpp"
#include "i18n/active_language.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/keys.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/theme.hpp"
#include "support/headless_kit.hpp"

namespace tindraltest {

class KitGuiContext : public tindral::GuiContext {
 public:
  explicit KitGuiContext(zintutest::HeadlessKit& kit) : kit_(kit), repaint_(zintu::repaint_handle(kit.ctx())) {}

  void request_repaint() override { repaint_.request(); }
  void load_kit_fonts() override { zintu::load_kit_fonts(kit_.ctx(), font_options); }
  // Over an empty environment, so a test sees the persisted choice or English, never the machine's locale.
  void resolve_startup_language() override {
    zintu::resolve_startup_language(kit_.ctx(), [](const char*) { return std::optional<std::string>{}; });
  }
  zintu::Language current_language() const override { return zintu::current_language(kit_.ctx()); }
  void set_language(zintu::Language language) override { zintu::set_language(kit_.ctx(), language); }
  tindral::DesktopTheme desktop_theme() const override {
    return tindral::desktop_theme_of(zintu::ctx_system_theme(kit_.ctx()));
  }
  void install_theme(const zintu::Theme& theme) override { zintu::install_theme(theme, kit_.ctx()); }
  void set_clipboard_text(std::string text) override { clipboard = std::move(text); }
  void close_main_viewport() override { close_requested = true; }

  std::uint32_t pass_index() const override { return zintu::pass_index(kit_.ctx()); }
  bool will_discard() const override { return zintu::will_discard(kit_.ctx()); }
  bool consume_key(zintu::Key key, const zintu::Modifiers& modifiers) override {
    return zintu::consume_key_with(kit_.ctx(), key, modifiers);
  }
  bool wants_keyboard_input() const override { return zintu::text_edit_wants_keyboard(kit_.ctx()); }
  std::vector<std::string> dropped_files() const override { return dropped; }
  std::vector<std::string> hovered_files() const override { return hovered; }
  tindral::RawWindowHandle window_handle() const override { return window; }
  tindral::RawDisplayHandle display_handle() const override { return display; }

  // Runs one kit frame with the scripted input (kit().input()); the frame's drops are gone afterwards, as
  // they are in the window, while the hovered files stay until the test changes them.
  void frame(zintu::FnRef<void(zintu::Ui&)> draw) {
    kit_.frame(draw);
    dropped.clear();
  }
  zintutest::HeadlessKit& kit() { return kit_; }

  // One size per family keeps the atlas small; a test about fonts sets the kit's full set.
  zintu::FontBookOptions font_options{
      {{"proportional", 12.5f}, {"monospace", 12.0f}, {"zintu-button", 13.0f}, {"zintu-emphasis", 13.0f}}};
  std::vector<std::string> dropped;  // the next frame's drop
  std::vector<std::string> hovered;
  tindral::RawWindowHandle window;
  tindral::RawDisplayHandle display;
  std::optional<std::string> clipboard;
  bool close_requested = false;

 private:
  zintutest::HeadlessKit& kit_;
  zintu::RepaintHandle repaint_;
};

inline std::shared_ptr<KitGuiContext> make_kit_context(zintutest::HeadlessKit& kit) {
  return std::make_shared<KitGuiContext>(kit);
}

}  // namespace tindraltest
