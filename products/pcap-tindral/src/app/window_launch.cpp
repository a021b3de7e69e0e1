// Sections: Icon · Options · Application object · Launch.
#include "app/window_launch.hpp"

#include <cstdint>
#include <memory>

#include <fmt/format.h>
#include <stb_image.h>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/kit_gui_context.hpp"
#include "platform/files/atomic_file.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "ui/shell/shell.hpp"

extern "C" {
// C linkage keeps these two names unmangled, so they match the symbols of the embedded icon data.
// The size is 64 bits wide here and is narrowed to int for the decoder.
extern const unsigned char tindral_window_icon_png[];
extern const std::uint64_t tindral_window_icon_png_size;
}


namespace tindral {

// [SECTION] Icon

std::optional<zintu::IconImage> window_icon() {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 makes the decoder deliver RGBA whatever the PNG itself holds. The PNG's own
  // channel count goes to channels, which nothing reads, so the size below uses 4 and not that
  // count.
  stbi_uc* pixels = stbi_load_from_memory(tindral_window_icon_png, static_cast<int>(tindral_window_icon_png_size),
                                          &width, &height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  // Converting width first makes the whole product std::size_t: 256 x 256 x 4 is 262144 bytes. The
  // vector copies the pixels, so the decoder's buffer can be freed right after.
  zintu::IconImage icon{width, height, std::vector<std::uint8_t>(pixels, pixels + std::size_t(width) * height * 4)};
  stbi_image_free(pixels);
  return icon;
}

// [SECTION] Options

zintu::ShellOptions native_options(std::string_view id_base, std::string_view title) {
  zintu::ShellOptions options;
  options.title = std::string(title);
  options.app_id = fmt::format("{}.{}", kAppDomain, id_base);
  options.inner_size = {1360.0f, 860.0f};
  options.min_inner_size = {980.0f, 620.0f};
  options.decorated = false;
  options.resizable = true;
  options.icon = window_icon();
  options.state_folder = std::string(kStateFolder);
  // The shell's hook takes only a yes or no, so the error that write_file_atomically returns is
  // reduced to false here.
  options.write_file = [](const std::string& path, std::string_view bytes) {
    return platform::write_file_atomically(path, bytes).has_value();
  };
  return options;
}

std::array<float, 4> clear_color() {
  // Premultiplied means the colour is already scaled by alpha: a is about 0.706, and 12 / 255,
  // about 0.047, becomes about 0.033.
  const float a = 180.0f / 255.0f;
  const float c = 12.0f / 255.0f * a;
  return {c, c, c, a};
}

// [SECTION] Application object

namespace {

// One frame of the application: the desktop's preference handed to the kit, then the frame transaction with
// the application's shell.
void window_frame(App& app, KitGuiContext& gui, zintu::Ui& ui) {
  // Only pass 0 takes over the desktop's theme, and it does so before update draws, so later
  // passes of the frame keep the theme that the first one used.
  if (zintu::pass_index(gui.kit()) == 0) gui.sync_desktop_theme();
  update(app, gui, ui, render_shell);
}

}  // namespace

zintu::AppCallbacks app_callbacks(std::shared_ptr<App> app, std::shared_ptr<KitGuiContext> gui) {
  zintu::AppCallbacks callbacks;
  // This lambda alone captures the two shared pointers, so its copies are what keep the App and
  // the GUI context alive through the table.
  callbacks.update = [app, gui](zintu::Ui& ui) { window_frame(*app, *gui, ui); };
  callbacks.auto_save_interval = [] { return 30.0; };
  callbacks.clear_color = [] { return clear_color(); };
  callbacks.persist_widget_memory = [] { return true; };
  callbacks.save = [] {};
  // Nothing is needed here for the worker: WorkerClient's destructor shuts it down when the App is
  // released.
  callbacks.on_exit = [] {};
  return callbacks;
}

Result<zintu::AppCallbacks> create_app(zintu::CreationContext& creation, std::optional<std::string> capture_path) {
  // The context comes first because app_new takes it. The same object goes to the callbacks below,
  // so the App and the frame function work on one context.
  auto gui = std::make_shared<KitGuiContext>(creation.kit, portal_color_scheme(creation.kit));
  auto app = app_new(gui, std::move(capture_path));
  if (!app) return fail(app.error());
  return app_callbacks(std::make_shared<App>(std::move(*app)), std::move(gui));
}

// [SECTION] Launch

Result<void> launch_window(std::optional<std::string> capture_path) {
  // The creator's lambda is not mutable, so it could not move out of an optional it captured
  // directly; through the pointer it can. The move empties the path for good, so the creator
  // serves one call.
  auto path = std::make_unique<std::optional<std::string>>(std::move(capture_path));
  return zintu::run_shell("PCAP Tindral", native_options("pcap-tindral", "PCAP Tindral"),
                          [path = std::shared_ptr<std::optional<std::string>>(std::move(path))](
                              zintu::CreationContext& creation) { return create_app(creation, std::move(*path)); });
}

Result<void> run_app(int argc, const char* const* argv) {
  std::optional<std::string> capture_path;
  // An empty argument still counts as a path. Only a missing or null one leaves the optional
  // without a value.
  if (argc > 1 && argv[1] != nullptr) capture_path = argv[1];
  return launch_window(std::move(capture_path));
}

}  // namespace tindral
