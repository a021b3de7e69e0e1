// The real GuiContext: the application core's calls made on the window's kit context, with the desktop's
// colour scheme from the portal. The shell creates the kit context; this object lives in the application's
// callbacks and never outlives the shell's frame loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "platform/desktop/color_scheme.hpp"
#include "primitives/context.hpp"

namespace tindral {

class KitGuiContext final : public GuiContext {
 public:
  // Starts following the desktop's colour scheme; a change asks the window for a frame, in which
  // sync_desktop_theme hands it to the kit.
  explicit KitGuiContext(zintu::KitContext& kit);

  void request_repaint() override;
  void load_kit_fonts() override;
  void resolve_startup_language() override;
  zintu::Language current_language() const override;
  void set_language(zintu::Language language) override;
  DesktopTheme desktop_theme() const override;
  void install_theme(const zintu::Theme& theme) override;
  void set_clipboard_text(std::string text) override;
  void close_main_viewport() override;

  std::uint32_t pass_index() const override;
  bool will_discard() const override;
  bool consume_key(zintu::Key key, const zintu::Modifiers& modifiers) override;
  bool wants_keyboard_input() const override;
  std::vector<std::string> dropped_files() const override;
  std::vector<std::string> hovered_files() const override;
  RawWindowHandle window_handle() const override;
  RawDisplayHandle display_handle() const override;

  // Gives the kit the desktop's preference as it is now (UI thread, at the start of each frame).
  void sync_desktop_theme();
  zintu::KitContext& kit() { return kit_; }

 private:
  zintu::KitContext& kit_;
  zintu::RepaintHandle repaint_;
  std::unique_ptr<platform::DesktopColorScheme> scheme_;
};

// The kit's form of the desktop's scheme, and the application's.
zintu::SystemTheme system_theme_of(platform::ColorScheme scheme);
DesktopTheme desktop_theme_of(zintu::SystemTheme theme);

}  // namespace tindral
