// Opening the application window: the shell's options, the application creator, the table of callbacks and
// the launch itself. main.cpp's window branch calls run_app.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace tindral {

class KitGuiContext;

struct App;

// The maker's domain in reverse form; the application id is "{domain}.pcap-tindral".
inline constexpr std::string_view kAppDomain = "software.korvel";
// The shell's state file lives in this folder under the per-user data folder.
inline constexpr std::string_view kStateFolder = "korvel-software/pcap-tindral";

// The window icon, decoded from the embedded PNG: 256 x 256 RGBA. Nothing when the PNG does not decode (the
// window then has no icon).
std::optional<zintu::IconImage> window_icon();

// The shell's options: the title, the application id "{domain}.{id_base}", 1360 x 860 points, at least
// 980 x 620, no system decorations, resizable, the icon, and the state file written through
// write_file_atomically.
zintu::ShellOptions native_options(std::string_view id_base, std::string_view title);

// The clear colour: (12, 12, 12) at alpha 180 of 255, premultiplied, as four floats.
std::array<float, 4> clear_color();

// The callbacks of the application object: the frame, a 30 s auto-save, the clear colour, the widget memory
// kept; the other hooks do nothing. The callbacks own the App (and through it the worker client) and the GUI
// context the App was made with, which each frame hands the desktop's preference to the kit.
zintu::AppCallbacks app_callbacks(std::shared_ptr<App> app, std::shared_ptr<KitGuiContext> gui);

// The application creator's work: App over the real GUI context on the shell's kit context, with the path.
Result<zintu::AppCallbacks> create_app(zintu::CreationContext& creation, std::optional<std::string> capture_path);

// Runs the shell with "PCAP Tindral", native_options("pcap-tindral", "PCAP Tindral") and a creator holding the
// path; returns when the window has closed (the shell has saved its state) or with the shell's start error.
Result<void> launch_window(std::optional<std::string> capture_path);

// The first argument after the program name as the capture path (the rest ignored), then launch_window.
Result<void> run_app(int argc, const char* const* argv);

}  // namespace tindral
