#include "app/kit_gui_context.hpp"

#include "i18n/active_language.hpp"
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

DesktopTheme desktop_theme_of(platform::ColorScheme scheme) {
  switch (scheme) {
    case platform::ColorScheme::Dark: return DesktopTheme::Dark;
    case platform::ColorScheme::Light: return DesktopTheme::Light;
    case platform::ColorScheme::NoPreference: break;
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
DesktopTheme KitGuiContext::desktop_theme() const { return desktop_theme_of(scheme_->current()); }
void KitGuiContext::install_theme(const zintu::Theme& theme) { zintu::install_theme(theme, kit_); }
void KitGuiContext::set_clipboard_text(std::string text) { zintu::set_clipboard_text(kit_, std::move(text)); }
void KitGuiContext::close_main_viewport() {
  zintu::send_window_command(kit_, {zintu::WindowCommandKind::Close});
}

void KitGuiContext::sync_desktop_theme() {
  const auto theme = system_theme_of(scheme_->current());
  if (zintu::ctx_system_theme(kit_) != theme) zintu::set_system_theme(kit_, theme);
}

}  // namespace tindral
