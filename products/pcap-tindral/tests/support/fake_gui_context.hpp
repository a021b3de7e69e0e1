// A GuiContext that records what the application core does through it: every call in order (repaints
// counted apart, since any thread may ask for them), the clipboard, the active language and the installed
// theme. The desktop's preference and the answers of the frame queries (pass index, discard, the pressed keys,
// text-field focus, files, window handles) are the test's to set; consume_key takes a matching press out of
// `pressed_keys` and records it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "i18n/language.hpp"
#include "primitives/input.hpp"
#include "primitives/keys.hpp"

namespace tindraltest {

class FakeGuiContext : public tindral::GuiContext {
 public:
  void request_repaint() override {
    {
      std::lock_guard lock(mutex_);
      ++repaints_;
    }
    repainted_.notify_all();
  }
  void load_kit_fonts() override { record("load_kit_fonts"); }
  void resolve_startup_language() override {
    record("resolve_startup_language");
    language_ = startup_language;
  }
  zintu::Language current_language() const override { return language_; }
  void set_language(zintu::Language language) override {
    record("set_language:" + std::string(zintu::language_code(language)));
    language_ = language;
  }
  tindral::DesktopTheme desktop_theme() const override { return desktop; }
  void install_theme(const zintu::Theme& theme) override {
    record(theme.dark ? "install_theme:dark" : "install_theme:light");
    installed = theme;
  }
  void set_clipboard_text(std::string text) override {
    record("set_clipboard_text");
    clipboard = std::move(text);
  }
  void close_main_viewport() override { record("close_main_viewport"); }

  std::uint32_t pass_index() const override { return pass; }
  bool will_discard() const override { return discard; }
  bool consume_key(zintu::Key key, const zintu::Modifiers& modifiers) override {
    bool any = false;
    for (auto it = pressed_keys.begin(); it != pressed_keys.end();) {
      if (it->key == key && zintu::modifiers_match(it->modifiers, modifiers)) {
        it = pressed_keys.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    if (any) record("consume_key:" + std::to_string(static_cast<int>(key)));
    return any;
  }
  bool wants_keyboard_input() const override { return text_field_focused; }
  std::vector<std::string> dropped_files() const override { return dropped; }
  std::vector<std::string> hovered_files() const override { return hovered; }
  tindral::RawWindowHandle window_handle() const override { return window; }
  tindral::RawDisplayHandle display_handle() const override { return display; }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int repaints() const {
    std::lock_guard lock(mutex_);
    return repaints_;
  }
  // Waits until more than `seen` repaints were asked for, at most `limit`; true when they were.
  bool wait_repaints_above(int seen, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return repainted_.wait_for(lock, limit, [&] { return repaints_ > seen; });
  }

  // What resolve_startup_language makes active, and what the desktop reports.
  zintu::Language startup_language = zintu::Language::en;
  tindral::DesktopTheme desktop = tindral::DesktopTheme::Unknown;
  std::optional<zintu::Theme> installed;
  std::optional<std::string> clipboard;

  struct Press {
    zintu::Key key;
    zintu::Modifiers modifiers;
  };
  std::uint32_t pass = 0;
  bool discard = false;
  std::vector<Press> pressed_keys;
  bool text_field_focused = false;
  std::vector<std::string> dropped;
  std::vector<std::string> hovered;
  tindral::RawWindowHandle window;
  tindral::RawDisplayHandle display;

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  mutable std::condition_variable repainted_;
  int repaints_ = 0;
  zintu::Language language_ = zintu::Language::en;
};

inline std::shared_ptr<FakeGuiContext> make_fake_context() { return std::make_shared<FakeGuiContext>(); }

}  // namespace tindraltest
