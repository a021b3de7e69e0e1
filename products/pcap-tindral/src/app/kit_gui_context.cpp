// Sections: Colour-scheme sources · Context.
#include "app/kit_gui_context.hpp"

#include "app/app_catalog.hpp"

#include "i18n/active_language.hpp"
#include "primitives/keys.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/theme.hpp"

namespace tindral {

// [SECTION] Colour-scheme sources

namespace {

// The watcher's callback ignores the scheme it is handed and only asks for a frame. The value
// itself is read through current() when the UI thread draws that frame, so the callback never
// touches the kit's state.
class PortalColorScheme final : public ColorSchemeSource {
 public:
  explicit PortalColorScheme(zintu::RepaintHandle repaint)
      : watcher_([repaint = std::move(repaint)](platform::ColorScheme) { repaint.request(); }) {}
  platform::ColorScheme current() const override { return watcher_.current(); }

 private:
  platform::DesktopColorScheme watcher_;
};

}  // namespace

// The source keeps a repaint handle taken from the kit, not the kit context itself.
std::unique_ptr<ColorSchemeSource> portal_color_scheme(zintu::KitContext& kit) {
  return std::make_unique<PortalColorScheme>(zintu::repaint_handle(kit));
}

ScriptedColorScheme::ScriptedColorScheme(zintu::KitContext& kit, platform::ColorScheme initial)
    : value_(static_cast<std::uint8_t>(initial)), repaint_(zintu::repaint_handle(kit)) {}

platform::ColorScheme ScriptedColorScheme::current() const {
  return static_cast<platform::ColorScheme>(value_.load());
}

void ScriptedColorScheme::set(platform::ColorScheme scheme) {
  // Stored before the repaint is requested: in the other order the requested frame could run
  // first, read the old scheme, and no second request would follow.
  value_.store(static_cast<std::uint8_t>(scheme));
  repaint_.request();
}

zintu::SystemTheme system_theme_of(platform::ColorScheme scheme) {
  switch (scheme) {
    case platform::ColorScheme::Dark: return zintu::SystemTheme::Dark;
    case platform::ColorScheme::Light: return zintu::SystemTheme::Light;
    case platform::ColorScheme::NoPreference: break;
  }
  return zintu::SystemTheme::None;
}

// None becomes Unknown, so a desktop without a preference passes through the two conversions as
// NoPreference, None, Unknown.
DesktopTheme desktop_theme_of(zintu::SystemTheme theme) {
  switch (theme) {
    case zintu::SystemTheme::Dark: return DesktopTheme::Dark;
    case zintu::SystemTheme::Light: return DesktopTheme::Light;
    case zintu::SystemTheme::None: break;
  }
  return DesktopTheme::Unknown;
}

// [SECTION] Context

KitGuiContext::KitGuiContext(zintu::KitContext& kit, std::unique_ptr<ColorSchemeSource> scheme,
                             KitGuiOptions options)
    : kit_(kit), repaint_(zintu::repaint_handle(kit)), scheme_(std::move(scheme)), options_(std::move(options)) {}

// Goes through the stored handle rather than kit_, because this is the one member that any thread
// may call.
void KitGuiContext::request_repaint() { repaint_.request(); }

void KitGuiContext::load_kit_fonts() {
  // A copy, so the catalog added below does not pile up in options_ when this is called again.
  zintu::FontBookOptions fonts = options_.fonts ? *options_.fonts : zintu::FontBookOptions{};
  // The application's catalog beside the kit's, so that its translated texts have their glyphs from the first
  // frame in every language rather than from the frame after they are first drawn.
  fonts.catalogs.push_back(app_catalog);
  zintu::load_kit_fonts(kit_, std::move(fonts));
}

void KitGuiContext::resolve_startup_language() {
  // An empty std::function cannot be called, so the overload that takes no reader is chosen then.
  if (options_.environment) {
    zintu::resolve_startup_language(kit_, options_.environment);
  } else {
    zintu::resolve_startup_language(kit_);
  }
}

zintu::Language KitGuiContext::current_language() const { return zintu::current_language(kit_); }
void KitGuiContext::set_language(zintu::Language language) { zintu::set_language(kit_, language); }

// Asks the source directly instead of the kit, so the answer can be newer than what
// sync_desktop_theme last handed over. A missing source and a source without a preference both
// give Unknown.
DesktopTheme KitGuiContext::desktop_theme() const {
  if (!scheme_) return DesktopTheme::Unknown;
  return desktop_theme_of(system_theme_of(scheme_->current()));
}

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
  // At most one hovered path is kept, so the list has no entry or exactly one.
  if (!kit_.shell.hovered_file) return {};
  return {*kit_.shell.hovered_file};
}
RawWindowHandle KitGuiContext::window_handle() const { return kit_.shell.window; }
RawDisplayHandle KitGuiContext::display_handle() const { return kit_.shell.display; }

void KitGuiContext::sync_desktop_theme() {
  // Read once, so the comparison and the update use the same value even if another thread changes
  // the scheme in between.
  const zintu::SystemTheme theme = scheme_ ? system_theme_of(scheme_->current()) : zintu::SystemTheme::None;
  // Only a difference is written. If the kit holds Dark and the source now says NoPreference, None
  // replaces Dark; on the next frame None equals None and nothing is set.
  if (zintu::ctx_system_theme(kit_) != theme) zintu::set_system_theme(kit_, theme);
}

}  // namespace tindral
