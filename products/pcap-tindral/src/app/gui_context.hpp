// The application core's only view of the GUI toolkit. Everything the core does through the toolkit's context
// (repaints, fonts, the interface language, the desktop's light or dark preference, the theme, the clipboard
// and the main viewport's close command) and every question the frame asks of the current pass (its index and
// whether it will be discarded, key presses, text-field focus, dragged and dropped files, the window's handles)
// goes through this interface, so the core runs and is tested without a window. The window's shell implements it
// over the kit's context; tests use a recording fake, or a context over the kit's headless harness.
//
// Sections: Context · Frame queries · Repaint callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "i18n/language.hpp"
#include "primitives/theme.hpp"
#include "primitives/window_handles.hpp"

namespace zintu {
// The kit's key and modifier records (primitives/input.hpp), named here only so that this header stays light.
enum class Key : std::uint8_t;
struct Modifiers;
}  // namespace zintu

namespace tindral {

// [SECTION] Context

// What the desktop says about light and dark: a light preference, a dark one, or nothing.
enum class DesktopTheme : std::uint8_t { Dark = 0, Light = 1, Unknown = 2 };

// The main window's raw handles as the window system reports them (the kit's records): the native file
// dialogs take the window as their parent.
using zintu::RawDisplayHandle;
using zintu::RawWindowHandle;
using zintu::WindowSystem;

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

  // [SECTION] Frame queries
  // What the current layout pass knows. The frame asks them once per pass; none blocks or fails.

  // The index of the current layout pass within its frame: 0 for the first.
  virtual std::uint32_t pass_index() const = 0;
  // True when the toolkit will discard the current pass and run it again (so nothing may be committed).
  virtual bool will_discard() const = 0;
  // Consumes the presses of `key` made in this pass with exactly `modifiers` ({} for a plain key; Ctrl and the
  // command modifier count as one), so no widget drawn later sees them; true when there was one.
  virtual bool consume_key(zintu::Key key, const zintu::Modifiers& modifiers) = 0;
  // True while a text field holds the keyboard (its own keys, undo included, are then its own).
  virtual bool wants_keyboard_input() const = 0;
  // The paths of the files dropped on the window in this frame, in the order given; empty when none. Paths are
  // the window system's bytes and need not be UTF-8.
  virtual std::vector<std::string> dropped_files() const = 0;
  // The paths of the files being dragged over the window now, as far as the window system tells; empty when
  // none or unknown.
  virtual std::vector<std::string> hovered_files() const = 0;
  // The main window's raw window and display handles for this frame; WindowSystem::None without a window.
  virtual RawWindowHandle window_handle() const = 0;
  virtual RawDisplayHandle display_handle() const = 0;
};

// The shared handle that App and every callback hold.
using GuiContextHandle = std::shared_ptr<GuiContext>;

// [SECTION] Repaint callback

// A callable that holds one reference to the GUI context and requests a repaint when called, from any thread.
// Copies share the reference; the last copy dropped releases it. An empty handle makes a callback that does
// nothing.
std::function<void()> repaint_callback(GuiContextHandle ctx);

}  // namespace tindral
