// The real GuiContext: the application core's calls made on a kit context, the window's in the program and the
// headless harness's in tests, with the desktop's colour scheme from a source the caller gives (the portal's
// setting in the program, a script in tests). It never owns the kit context and never outlives the loop that
// drives it.
//
// Sections: Colour-scheme sources · Context.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "platform/desktop/color_scheme.hpp"
#include "primitives/context.hpp"
#include "primitives/fonts.hpp"

namespace tindral {

// [SECTION] Colour-scheme sources

// Where the desktop's light or dark preference comes from. `current` is read on the UI thread; a source that
// learns of a change asks the kit's window for a frame, in which the context hands the change to the kit.
class ColorSchemeSource {
 public:
  virtual ~ColorSchemeSource() = default;
  virtual platform::ColorScheme current() const = 0;
};

// The portal's setting, followed on a thread of its own; a change asks the window of `kit` for a frame.
std::unique_ptr<ColorSchemeSource> portal_color_scheme(zintu::KitContext& kit);

// A scheme set by hand (tests, and a desktop without the portal that a caller describes itself): set() stores
// it from any thread and asks the window of `kit` for a frame.
class ScriptedColorScheme final : public ColorSchemeSource {
 public:
  explicit ScriptedColorScheme(zintu::KitContext& kit,
                               platform::ColorScheme initial = platform::ColorScheme::NoPreference);
  platform::ColorScheme current() const override;
  void set(platform::ColorScheme scheme);

 private:
  std::atomic<std::uint8_t> value_;
  zintu::RepaintHandle repaint_;
};

// [SECTION] Context

// What differs between the program and a test over the headless harness.
struct KitGuiOptions {
  // The fonts' sizes; none: the kit's full set. Tests keep the atlas small with one size per family.
  std::optional<zintu::FontBookOptions> fonts;
  // The environment the first interface language is read from; empty: the process's.
  std::function<std::optional<std::string>(const char*)> environment;
};

class KitGuiContext final : public GuiContext {
 public:
  KitGuiContext(zintu::KitContext& kit, std::unique_ptr<ColorSchemeSource> scheme, KitGuiOptions options = {});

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
  std::unique_ptr<ColorSchemeSource> scheme_;
  KitGuiOptions options_;
};

// The kit's form of the desktop's scheme, and the application's.
zintu::SystemTheme system_theme_of(platform::ColorScheme scheme);
DesktopTheme desktop_theme_of(zintu::SystemTheme theme);

}  // namespace tindral
