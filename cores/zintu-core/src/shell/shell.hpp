// The window shell: one borderless SDL2 window with an OpenGL 3.3 core context, Dear ImGui's OpenGL3 renderer,
// and the kit's pass runner driving every frame. It depends on nothing of ours but the kit.
//
// Sections: Options · Callbacks · Running.
//
// Call flow of run_shell:
//   SDL_Init(video) → window (size from the state file, else the options; clamped to the display's usable
//   area, never below the minimum; a saved position that hides the title or status bar is centred) → GL 3.3
//   core context → KitContext → state file's persisted memory restored → creator(ctx) → loop:
//     wait for events (up to the earliest repaint deadline; a repaint handle's request wakes it with an SDL user
//     event) → input_from_sdl for each event, drops into ctx.shell → window flags, handles, display size →
//     run_frame(update) → clipboard, cursor, window commands applied → rendered and swapped → two settle
//     frames after input or a repaint (an auto-sized ImGui window is empty in its first frame) → the state
//     file written every auto-save interval when changed
//   until a close (the window manager's or the frame's Close command); then the state file is written once
//   more and everything is released in reverse order.
//
// X11: start-drag and begin-resize become _NET_WM_MOVERESIZE to the root window (the window manager then owns
// the pointer, so the shell feeds the kit the release of that button), and the file a drag holds while it
// hovers is read from the drag's XDND messages into ctx.shell.hovered_file (the drop itself stays SDL's).
// Wayland: SDL's hit test answers presses from the drag rectangle and resize zones of the previous frame, and
// no file name is known before a drop. With ZINTU_RECT_LOG naming a file, each rendered frame's allocations are
// written there (a test seam: without the variable nothing is written).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "primitives/geometry.hpp"

namespace zintu {

class KitContext;
struct Ui;

// [SECTION] Options

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, straight alpha, top row first
};

// Writes a whole file in one piece (a reader never sees half of it); false when it could not.
using WholeFileWriter = std::function<bool(const std::string& path, std::string_view bytes)>;

struct ShellOptions {
  std::string title;
  std::string app_id;                      // WM_CLASS on X11, the app id on Wayland
  Vec2 inner_size{1280.0f, 800.0f};
  Vec2 min_inner_size{0.0f, 0.0f};
  bool decorated = true;
  bool resizable = true;
  // How much of the window's top (its title bar) and bottom (its status bar) must lie on a display for a saved
  // position to be restored or saved (shell/window_geometry.hpp).
  int keep_visible_top = 32;
  int keep_visible_bottom = 24;
  std::optional<IconImage> icon;
  // The state file's folder under the per-user data folder, such as "maker/app"; empty: no state file.
  std::string state_folder;
  // How the state file is written; empty: it is read but never written.
  WholeFileWriter write_file;
};

// [SECTION] Callbacks

// The application's answers to the shell. Empty hooks do nothing; empty queries take the defaults.
struct AppCallbacks {
  std::function<void(Ui&)> update;                  // draws one pass of the frame
  std::function<double()> auto_save_interval;       // seconds between state-file saves; default 30
  std::function<std::array<float, 4>()> clear_color;  // premultiplied RGBA 0..1; default opaque black
  std::function<bool()> persist_widget_memory;      // keep the kit's persisted memory; default yes
  std::function<void()> save;                       // before each state-file save
  std::function<void()> on_exit;                    // after the last frame, before the state is saved
};

// What the creator gets: the kit context of the window (fonts, language, theme, repaint handle, clipboard,
// commands and the shell's per-frame state all go through it).
struct CreationContext {
  KitContext& kit;
};

// Called once, after the context exists and before the first frame. An error ends run_shell with its text.
using AppCreator = std::function<tindral::Result<AppCallbacks>(CreationContext&)>;

// [SECTION] Running

// Opens the window, runs the application until the window closes and saves the state file. Fails (before any
// frame) with SDL's text when the video system, the window or the GL 3.3 core context cannot start, or with
// the creator's text; never after the first frame. UI thread only; one shell per process at a time.
tindral::Result<void> run_shell(std::string_view app_name, ShellOptions options, AppCreator creator);

// The EWMH _NET_WM_MOVERESIZE direction code of a kit resize direction, and the code of a move (8).
int net_wm_moveresize_direction(std::uint8_t kit_direction);

}  // namespace zintu
