#include "app/kit_gui_context.hpp"

#include <bit>

#include "i18n/active_language.hpp"
#include "primitives/keys.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/fonts.hpp"
#include "primitives/theme.hpp"

namespace tindral {

zintu::SystemTheme system_theme_of(platform::ColorScheme scheme) {
  switch (scheme) {
    case platform::ColorScheme::Dark: return zintu::SystemTheme::Dark;
    case platform::ColorScheme::Light: return zintu::SystemTheme::Light;
    case platform::ColorScheme::NoPreference: break;
  }
  return zintu::SystemTheme::None;
}

DesktopTheme desktop_theme_of(zintu::SystemTheme theme) {
  switch (theme) {
    case zintu::SystemTheme::Dark: return DesktopTheme::Dark;
    case zintu::SystemTheme::Light: return DesktopTheme::Light;
    case zintu::SystemTheme::None: break;
  }
  return DesktopTheme::Unknown;
}

KitGuiContext::KitGuiContext(zintu::KitContext& kit) : kit_(kit), repaint_(zintu::repaint_handle(kit)) {
  scheme_ = std::make_unique<platform::DesktopColorScheme>(
      [repaint = repaint_](platform::ColorScheme) { repaint.request(); });
}

void KitGuiContext::request_repaint() { repaint_.request(); }
void KitGuiContext::load_kit_fonts() { zintu::load_kit_fonts(kit_); }
void KitGuiContext::resolve_startup_language() { zintu::resolve_startup_language(kit_); }
zintu::Language KitGuiContext::current_language() const { return zintu::current_language(kit_); }
void KitGuiContext::set_language(zintu::Language language) { zintu::set_language(kit_, language); }
DesktopTheme KitGuiContext::desktop_theme() const { return desktop_theme_of(system_theme_of(scheme_->current())); }
void KitGuiContext::install_theme(const zintu::Theme& theme) { zintu::install_theme(theme, kit_); }
void KitGuiContext::set_clipboard_text(std::string text) { zintu::set_clipboard_text(kit_, std::move(text)); }
void KitGuiContext::close_main_viewport() {
  zintu::send_window_command(kit_, {zintu::WindowCommandKind::Close});
}

std::uint32_t KitGuiContext::pass_index() const { return zintu::pass_index(kit_); }
bool KitGuiContext::will_discard() const { return zintu::will_discard(kit_); }
bool KitGuiContext::consume_key(zintu::Key key, const zintu::Modifiers& modifiers) {
  return zintu::consume_key_with(kit_, key, modifiers);
}
bool KitGuiContext::wants_keyboard_input() const { return zintu::text_edit_wants_keyboard(kit_); }
std::vector<std::string> KitGuiContext::dropped_files() const { return kit_.shell.dropped_files; }
std::vector<std::string> KitGuiContext::hovered_files() const {
  if (!kit_.shell.hovered_file) return {};
  return {*kit_.shell.hovered_file};
}

namespace {
WindowSystem window_system_of(zintu::WindowSystem system) {
  switch (system) {
    case zintu::WindowSystem::X11: return WindowSystem::X11;
    case zintu::WindowSystem::Wayland: return WindowSystem::Wayland;
    case zintu::WindowSystem::None: break;
  }
  return WindowSystem::None;
}
}  // namespace

RawWindowHandle KitGuiContext::window_handle() const {
  const zintu::RawWindowHandle& window = kit_.shell.window;
  RawWindowHandle handle{window_system_of(window.system), 0};
  if (window.system == zintu::WindowSystem::X11) handle.window = window.x11_window;
  if (window.system == zintu::WindowSystem::Wayland) handle.window = std::bit_cast<std::uintptr_t>(window.wayland_surface);
  return handle;
}

RawDisplayHandle KitGuiContext::display_handle() const {
  const zintu::RawDisplayHandle& display = kit_.shell.display;
  RawDisplayHandle handle{window_system_of(display.system), 0};
  if (display.system == zintu::WindowSystem::X11) handle.display = std::bit_cast<std::uintptr_t>(display.x11_display);
  if (display.system == zintu::WindowSystem::Wayland) {
    handle.display = std::bit_cast<std::uintptr_t>(display.wayland_display);
  }
  return handle;
}

void KitGuiContext::sync_desktop_theme() {
  const auto theme = system_theme_of(scheme_->current());
  if (zintu::ctx_system_theme(kit_) != theme) zintu::set_system_theme(kit_, theme);
}

}  // namespace tindral
