// The application core's only view of the GUI toolkit. Everything the core does through the toolkit's context
// (repaints, fonts, the interface language, the desktop's light or dark preference, the theme, the clipboard
// and the main viewport's close command) goes through this interface, so the core runs and is tested without
// a window. The window's shell implements it over the kit's context; tests use a recording fake.
//
// Sections: context · repaint callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "i18n/language.hpp"
#include "primitives/theme.hpp"

namespace tindral {

// [SECTION] Context

// What the desktop says about light and dark: a light preference, a dark one, or nothing.
enum class DesktopTheme : std::uint8_t { Dark = 0, Light = 1, Unknown = 2 };

// Every member runs on the UI thread, except request_repaint, which any thread may call.
class GuiContext {
 public:
  virtual ~GuiContext() = default;

  // Asks for another frame soon. Thread-safe; never blocks.
  virtual void request_repaint() = 0;
  // Installs the kit's fonts and font families; called once before anything is drawn.
  virtual void load_kit_fonts() = 0;
  // Chooses the first interface language (the persisted choice, else the system locale, else English) and
  // makes it active.
  virtual void resolve_startup_language() = 0;
  // The active interface language; English when none was set. Never `none`.
  virtual zintu::Language current_language() const = 0;
  // Makes the language active, persists its code in the toolkit's memory and requests a repaint.
  virtual void set_language(zintu::Language language) = 0;
  // The desktop's light or dark preference.
  virtual DesktopTheme desktop_theme() const = 0;
  // Makes the theme the toolkit's style; nothing is rebuilt when it equals the installed one.
  virtual void install_theme(const zintu::Theme& theme) = 0;
  // Puts the text on the system clipboard.
  virtual void set_clipboard_text(std::string text) = 0;
  // Sends the close command to the main viewport.
  virtual void close_main_viewport() = 0;
};

// The shared handle that App and every callback hold.
using GuiContextHandle = std::shared_ptr<GuiContext>;

// [SECTION] Repaint callback

// A callable that holds one reference to the GUI context and requests a repaint when called, from any thread.
// Copies share the reference; the last copy dropped releases it. An empty handle makes a callback that does
// nothing.
std::function<void()> repaint_callback(GuiContextHandle ctx);

}  // namespace tindral
