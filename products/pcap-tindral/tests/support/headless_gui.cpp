/*
 * Builds the real GUI context over a headless kit from fixed fonts and an environment lookup that
 * finds nothing, then draws frames through that same kit.
 */
#include "support/headless_gui.hpp"

#include <optional>
#include <string>

namespace tindraltest {

tindral::KitGuiOptions headless_gui_options() {
  tindral::KitGuiOptions options;
  options.fonts = zintu::FontBookOptions{
      {{"proportional", 12.5f}, {"monospace", 12.0f}, {"zintu-button", 13.0f}, {"zintu-emphasis", 13.0f}}, 4096, {}};
  options.environment = [](const char*) { return std::optional<std::string>{}; };
  return options;
}

std::shared_ptr<tindral::KitGuiContext> make_kit_context(zintutest::HeadlessKit& kit,
                                                         tindral::ScriptedColorScheme** scheme) {
  auto source = std::make_unique<tindral::ScriptedColorScheme>(kit.ctx());
  // The raw pointer is taken before the move below empties `source`; it does not own the scheme,
  // so it must not be used after its owner is gone.
  if (scheme != nullptr) *scheme = source.get();
  return std::make_shared<tindral::KitGuiContext>(kit.ctx(), std::move(source), headless_gui_options());
}

void gui_frame(zintutest::HeadlessKit& kit, zintu::FnRef<void(zintu::Ui&)> draw) {
  kit.frame(draw);
  kit.ctx().shell.dropped_files.clear();
}

}  // namespace tindraltest
