// The window shell. Sections: Helpers · State file · Rectangle log · Frame · Running.
#include "shell/shell.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/memory.hpp"
#include "primitives/persisted.hpp"
#include "shell/mesa_modules.hpp"
#include "shell/native_window.hpp"
#include "shell/state_file.hpp"
#include "shell/window_geometry.hpp"

namespace zintu {

namespace fs = std::filesystem;

// [SECTION] Helpers

int net_wm_moveresize_direction(std::uint8_t kit_direction) {
  // Kit order: North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest.
  static constexpr int codes[8] = {1, 5, 3, 7, 2, 4, 0, 6};
  return kit_direction < 8 ? codes[kit_direction] : 8;
}

namespace {

constexpr int kMoveCode = 8;

std::string sdl_error(std::string_view what) { return fmt::format("{}: {}", what, SDL_GetError()); }

SDL_SystemCursor system_cursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::ResizeHorizontal: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::ResizeVertical: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::ResizeNwSe: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::ResizeNeSw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::Default: break;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

// ImGui's own choice where the kit left the cursor at Default.
SDL_SystemCursor imgui_cursor() {
  switch (ImGui::GetMouseCursor()) {
    case ImGuiMouseCursor_TextInput: return SDL_SYSTEM_CURSOR_IBEAM;
    case ImGuiMouseCursor_ResizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case ImGuiMouseCursor_ResizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case ImGuiMouseCursor_ResizeEW: return SDL_SYSTEM_CURSOR_SIZEWE;
    case ImGuiMouseCursor_ResizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case ImGuiMouseCursor_ResizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case ImGuiMouseCursor_Hand: return SDL_SYSTEM_CURSOR_HAND;
    case ImGuiMouseCursor_NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The system cursors, created once each and freed with the shell.
class Cursors {
 public:
  ~Cursors() {
    for (auto& [shape, cursor] : cursors_) SDL_FreeCursor(cursor);
  }
  void show(SDL_SystemCursor id) {
    if (id == current_) return;
    auto& cursor = cursors_[id];
    if (cursor == nullptr) cursor = SDL_CreateSystemCursor(id);
    if (cursor != nullptr) SDL_SetCursor(cursor);
    current_ = id;
  }

 private:
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
  SDL_SystemCursor current_ = SDL_NUM_SYSTEM_CURSORS;
};

// The hit test of Wayland, where a client cannot start a move or resize any other way: the resize zones first,
// then the drag rectangle, of the last drawn frame.
SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* point, void* data) {
  const auto& hits = *static_cast<const ChromeHits*>(data);
  const Vec2 p{static_cast<float>(point->x), static_cast<float>(point->y)};
  static constexpr SDL_HitTestResult resize[8] = {
      SDL_HITTEST_RESIZE_TOP,      SDL_HITTEST_RESIZE_BOTTOM,      SDL_HITTEST_RESIZE_RIGHT,
      SDL_HITTEST_RESIZE_LEFT,     SDL_HITTEST_RESIZE_TOPRIGHT,    SDL_HITTEST_RESIZE_BOTTOMRIGHT,
      SDL_HITTEST_RESIZE_TOPLEFT,  SDL_HITTEST_RESIZE_BOTTOMLEFT,
  };
  for (const auto& zone : hits.resize_zones) {
    if (zone.rect.contains(p)) return resize[static_cast<int>(zone.direction) & 7];
  }
  if (hits.drag_rect && hits.drag_rect->contains(p)) return SDL_HITTEST_DRAGGABLE;
  return SDL_HITTEST_NORMAL;
}

// [SECTION] State file

std::optional<WindowState> load_state(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return std::nullopt;
  const auto size = fs::file_size(*path, ec);
  if (ec || size > kStateFileLimit) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return read_window_state(text.str());
}

// [SECTION] Rectangle log

// The allocations the rendered frame showed, with the window's position and the frame's number (1 for the
// first), for tests that find a widget on screen and click it, or wait for a frame drawn after their input: a
// widget of a window the toolkit still hides (a popup measuring itself) is left out.
void write_rect_log(const char* path, const KitContext& ctx, SDL_Window* window, std::uint64_t frame) {
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  std::string text =
      fmt::format("{{\"frame\": {}, \"window\": {{\"x\": {}, \"y\": {}}}, \"allocations\": [", frame, x, y);
  bool first = true;
  for (const auto& a : ctx.allocations) {
    if (!a.shown) continue;
    text += fmt::format("{}\n  {{\"id\": \"{:016x}\", \"x\": {}, \"y\": {}, \"width\": {}, \"height\": {}}}",
                        first ? "" : ",", a.id, a.rect.min.x, a.rect.min.y, a.rect.width(), a.rect.height());
    first = false;
  }
  text += "\n]}\n";
  // Replaced whole, so a reader never sees half a frame's log.
  const std::string temporary = std::string(path) + ".part";
  if (std::FILE* f = std::fopen(temporary.c_str(), "wb")) {
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) == 0 && written) std::rename(temporary.c_str(), path);
  }
}

// [SECTION] Frame

struct Shell {
  ShellOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::uint32_t wake_event = 0;
  NativeWindow native;
  X11DragHover drag_hover;
  bool wayland = false;
  ChromeHits hits;  // the last drawn frame's, for the Wayland hit test
  std::optional<fs::path> state_path;
  std::string saved_text;  // what the state file holds as far as we know
  int normal_width = 0;    // the last size while not maximised
  int normal_height = 0;
  std::optional<int> normal_x;
  std::optional<int> normal_y;
  Cursors cursors;
  std::uint64_t frames = 0;  // drawn so far
};

// The usable areas of the displays (without panels and docks), in SDL's screen coordinates.
std::vector<ScreenRect> usable_displays() {
  std::vector<ScreenRect> areas;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    areas.push_back(ScreenRect{r.x, r.y, r.w, r.h});
  }
  return areas;
}

void remember_geometry(Shell& shell) {
  const auto flags = SDL_GetWindowFlags(shell.window);
  if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) return;
  SDL_GetWindowSize(shell.window, &shell.normal_width, &shell.normal_height);
  if (!shell.wayland) {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(shell.window, &x, &y);
    shell.normal_x = x;
    shell.normal_y = y;
  }
}

// A position that hides the title bar or the status bar is not one to come back to: the state then keeps
// none, and the next start centres the window.
bool position_worth_saving(const Shell& shell) {
  if (!shell.normal_x || !shell.normal_y) return false;
  const std::vector<ScreenRect> displays = usable_displays();
  return displays.empty() ||
         window_bars_visible(ScreenRect{*shell.normal_x, *shell.normal_y, shell.normal_width, shell.normal_height},
                             displays, shell.options.keep_visible_top, shell.options.keep_visible_bottom);
}

void save_state(Shell& shell, KitContext& ctx, const AppCallbacks& callbacks) {
  if (callbacks.save) callbacks.save();
  if (!shell.state_path || !shell.options.write_file) return;
  remember_geometry(shell);
  WindowState state;
  state.width = shell.normal_width;
  state.height = shell.normal_height;
  if (position_worth_saving(shell)) {
    state.x = shell.normal_x;
    state.y = shell.normal_y;
  }
  state.maximized = (SDL_GetWindowFlags(shell.window) & SDL_WINDOW_MAXIMIZED) != 0;
  const bool persist = callbacks.persist_widget_memory ? callbacks.persist_widget_memory() : true;
  state.memory = persist ? persisted_snapshot(ctx.memory) : "{}";
  std::string text = write_window_state(state);
  if (text == shell.saved_text) return;
  std::error_code ec;
  fs::create_directories(shell.state_path->parent_path(), ec);
  if (shell.options.write_file(shell.state_path->string(), text)) shell.saved_text = std::move(text);
}

void apply_commands(Shell& shell, KitContext& ctx, bool& running) {
  for (const auto& command : ctx.commands) {
    switch (command.kind) {
      case WindowCommandKind::Close:
        running = false;
        break;
      case WindowCommandKind::Minimize:
        SDL_MinimizeWindow(shell.window);
        break;
      case WindowCommandKind::SetMaximized:
        if (command.maximized) {
          SDL_MaximizeWindow(shell.window);
        } else {
          SDL_RestoreWindow(shell.window);
        }
        break;
      case WindowCommandKind::StartDrag:
      case WindowCommandKind::BeginResize: {
        if (shell.wayland) break;  // the hit test answered the press already
        int x = 0;
        int y = 0;
        // A press that is already released (a quick click) must not start a move: the window manager would
        // wait for a release that has passed and take the next click for it.
        if ((SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) == 0) break;
        const int code = command.kind == WindowCommandKind::StartDrag
                             ? kMoveCode
                             : net_wm_moveresize_direction(static_cast<std::uint8_t>(command.direction));
        int wx = 0;
        int wy = 0;
        SDL_GetMouseState(&wx, &wy);
        x11_start_move_resize(shell.native, code, x, y, wx, wy);
        break;
      }
    }
  }
}

// One event into the frame's input; false when it asks the shell to end. `redraw` is cleared for a
// window-system message that changed nothing the frame shows.
bool take_event(Shell& shell, KitContext& ctx, InputLog& log, SDL_Event& event, bool& redraw) {
  redraw = true;
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      input_from_sdl(ctx, log, event);
      return true;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        if (ctx.shell.dropped_files.empty()) ctx.shell.dropped_files.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      return true;
    case SDL_DROPTEXT:
      SDL_free(event.drop.file);
      return true;
    case SDL_SYSWMEVENT:
      redraw = shell.drag_hover.take(shell.native, event.syswm.msg, ctx.shell.hovered_file);
      return true;
    default:
      if (event.type == shell.wake_event) return true;
      input_from_sdl(ctx, log, event);
      return true;
  }
}

void draw_frame(Shell& shell, KitContext& ctx, InputLog log, const AppCallbacks& callbacks) {
  const auto flags = SDL_GetWindowFlags(shell.window);
  ctx.window.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  ctx.window.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  ctx.shell.window = shell.native.window;
  ctx.shell.display = shell.native.display;
  int w = 0;
  int h = 0;
  int fw = 0;
  int fh = 0;
  SDL_GetWindowSize(shell.window, &w, &h);
  SDL_GL_GetDrawableSize(shell.window, &fw, &fh);
  ctx.display_size = {static_cast<float>(w), static_cast<float>(h)};
  if (ctx.font_book) font_book_prepare_frame(ctx);
  ImGui_ImplOpenGL3_NewFrame();
  if (w > 0 && h > 0) ImGui::GetIO().DisplayFramebufferScale = {float(fw) / float(w), float(fh) / float(h)};
  run_frame(ctx, std::move(log), [&](Ui& ui) {
    if (callbacks.update) callbacks.update(ui);
  });
  ctx.shell.dropped_files.clear();
  if (ctx.shell.clipboard_out) {
    SDL_SetClipboardText(ctx.shell.clipboard_out->c_str());
    ctx.shell.clipboard_out.reset();
  }
  shell.cursors.show(ctx.cursor == CursorShape::Default ? imgui_cursor() : system_cursor(ctx.cursor));
  shell.hits = ctx.chrome;

  const auto clear = callbacks.clear_color ? callbacks.clear_color() : std::array<float, 4>{0, 0, 0, 1};
  glViewport(0, 0, fw, fh);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
  SDL_GL_SwapWindow(shell.window);
  ++shell.frames;
  if (const char* log_path = std::getenv("ZINTU_RECT_LOG"); log_path != nullptr && *log_path != '\0') {
    write_rect_log(log_path, ctx, shell.window, shell.frames);
  }
}

// SDL's video on a desktop: the driver SDL_VIDEODRIVER names, else X11, else Wayland. SDL's own order would go
// on to the console drivers (KMSDRM) and take over the screen of a machine without a desktop.
tindral::Result<void> start_video() {
  if (SDL_Init(0) != 0) return tindral::fail(sdl_error("SDL could not start"));
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_VideoInit(chosen) == 0) return {};
  } else {
    if (SDL_VideoInit("x11") == 0) return {};
    std::string x11 = SDL_GetError();
    // Without WAYLAND_DISPLAY libwayland would try a default socket and print its own complaint.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0' && SDL_VideoInit("wayland") == 0) return {};
    auto error = fmt::format("no desktop to open the window on (X11: {}; Wayland: {})", x11,
                             wayland != nullptr && *wayland != '\0' ? SDL_GetError() : "WAYLAND_DISPLAY is not set");
    SDL_Quit();
    return tindral::fail(std::move(error));
  }
  auto error = sdl_error("SDL could not start its video system");
  SDL_Quit();
  return tindral::fail(std::move(error));
}

}  // namespace

// [SECTION] Running

tindral::Result<void> run_shell(std::string_view app_name, ShellOptions options, AppCreator creator) {
  (void)app_name;
  if (!options.app_id.empty()) {
    // Read by SDL's X11 and Wayland drivers when they create the window.
    ::setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 1);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 1);
  }
  // The first click on a window that is not focused yet is a click, as on the desktop's own windows.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A borderless window needs no client-side decorations on Wayland; without this, libdecor is loaded anyway
  // and writes to standard error when the desktop has none of its plugins.
  if (!options.decorated) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (auto started = start_video(); !started) return started;

  Shell shell;
  shell.options = std::move(options);
  const ShellOptions& opts = shell.options;
  shell.wayland = std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "wayland";
  shell.state_path = window_state_path(opts.state_folder);
  const auto state = load_state(shell.state_path);

  PlacementWish wish;
  wish.default_width = static_cast<int>(std::lround(opts.inner_size.x));
  wish.default_height = static_cast<int>(std::lround(opts.inner_size.y));
  wish.min_width = std::max(0, static_cast<int>(std::lround(opts.min_inner_size.x)));
  wish.min_height = std::max(0, static_cast<int>(std::lround(opts.min_inner_size.y)));
  if (state) {
    wish.saved_width = state->width;
    wish.saved_height = state->height;
    if (!shell.wayland) {
      wish.saved_x = state->x;
      wish.saved_y = state->y;
    }
  }
  wish.title_band = opts.keep_visible_top;
  wish.status_band = opts.keep_visible_bottom;
  const WindowPlacement placement = place_window(usable_displays(), wish);
  const int min_w = placement.min_width;
  const int min_h = placement.min_height;
  const int width = placement.width;
  const int height = placement.height;
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
  if (placement.x && placement.y && !shell.wayland) {
    x = *placement.x;
    y = *placement.y;
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (opts.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!opts.decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (state && state->maximized) flags |= SDL_WINDOW_MAXIMIZED;
  shell.window = SDL_CreateWindow(opts.title.c_str(), x, y, width, height, flags);
  if (shell.window == nullptr) {
    auto error = sdl_error("SDL could not open the window");
    SDL_Quit();
    return tindral::fail(std::move(error));
  }
  SDL_SetWindowMinimumSize(shell.window, std::max(min_w, 1), std::max(min_h, 1));
  if (opts.icon && opts.icon->width > 0 && opts.icon->height > 0 &&
      opts.icon->rgba.size() == static_cast<std::size_t>(opts.icon->width) * opts.icon->height * 4) {
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(opts.icon->rgba.data()), opts.icon->width, opts.icon->height, 32,
            opts.icon->width * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(shell.window, icon);
      SDL_FreeSurface(icon);
    }
  }
  shell.gl = SDL_GL_CreateContext(shell.window);
  if (shell.gl == nullptr) {
    auto error = sdl_error("no OpenGL 3.3 core context");
    SDL_DestroyWindow(shell.window);
    SDL_Quit();
    return tindral::fail(std::move(error));
  }
  SDL_GL_MakeCurrent(shell.window, shell.gl);
  SDL_GL_SetSwapInterval(1);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer build keeps Mesa's modules mapped, so LeakSanitizer can name what they keep at exit.
  pin_mesa_modules();
#endif
  shell.native = native_window_of(shell.window);
  if (shell.wayland) SDL_SetWindowHitTest(shell.window, hit_test, &shell.hits);
  // X11 tells which file a drag holds while it hovers; SDL keeps that to itself, so its messages are read
  // here. Wayland gives no name before the drop.
  if (shell.native.window.system == WindowSystem::X11) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  shell.wake_event = SDL_RegisterEvents(1);
  if (state) shell.saved_text = write_window_state(*state);

  bool running = true;
  tindral::Result<void> outcome;
  {
    KitConfig config;
    config.display_size = {static_cast<float>(width), static_cast<float>(height)};
    KitContext ctx(config);
    ImGui::SetCurrentContext(ctx.imgui);
    ImGui_ImplSDL2_InitForOpenGL(shell.window, shell.gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    const std::uint32_t wake = shell.wake_event;
    set_repaint_wake(ctx, [wake] {
      SDL_Event event{};
      event.type = wake;
      SDL_PushEvent(&event);
    });
    if (state) (void)restore_persisted(ctx.memory, state->memory);

    {
      CreationContext creation{ctx};
      auto created = creator ? creator(creation) : tindral::Result<AppCallbacks>(AppCallbacks{});
      if (!created) {
        outcome = tindral::fail(created.error());
      } else {
        AppCallbacks callbacks = std::move(*created);
        const double interval = callbacks.auto_save_interval ? callbacks.auto_save_interval() : 30.0;
        auto last_save = std::chrono::steady_clock::now();
        int settle = 2;
        std::optional<double> deadline;
        remember_geometry(shell);
        while (running) {
          InputLog log;
          // A frame without key events still has the keys held down (Shift during a drag).
          log.modifiers = ctx.carry.modifiers;
          SDL_Event event;
          if (settle == 0) {
            // Reactive: sleep until input, a repaint request, the earliest repaint deadline or the next save.
            double wait = interval - std::chrono::duration<double>(std::chrono::steady_clock::now() - last_save).count();
            if (deadline) wait = std::min(wait, *deadline - ctx.clock());
            const int ms = static_cast<int>(std::clamp(wait * 1000.0, 0.0, 60'000.0));
            if (SDL_WaitEventTimeout(&event, ms) == 1) {
              bool redraw = true;
              running = take_event(shell, ctx, log, event, redraw) && running;
              if (redraw) settle = 2;
            }
          }
          while (SDL_PollEvent(&event) == 1) {
            bool redraw = true;
            running = take_event(shell, ctx, log, event, redraw) && running;
            if (redraw) settle = 2;
          }
          if (deadline && ctx.clock() >= *deadline) {
            deadline.reset();
            settle = std::max(settle, 2);
          }
          if (running && settle > 0) {
            draw_frame(shell, ctx, std::move(log), callbacks);
            --settle;
            apply_commands(shell, ctx, running);
            remember_geometry(shell);
            const auto repaint = take_repaint(ctx);
            if (repaint.now || input_pending(ctx)) settle = 2;
            if (repaint.deadline) deadline = deadline ? std::min(*deadline, *repaint.deadline) : *repaint.deadline;
          }
          if (std::chrono::steady_clock::now() - last_save >= std::chrono::duration<double>(interval)) {
            save_state(shell, ctx, callbacks);
            last_save = std::chrono::steady_clock::now();
          }
        }
        if (callbacks.on_exit) callbacks.on_exit();
        save_state(shell, ctx, callbacks);
        // The application goes before the context it holds on to.
      }
    }
    set_repaint_wake(ctx, {});
    ImGui::SetCurrentContext(ctx.imgui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    // ctx ends here, with its ImGui context, while the GL context is still current.
  }
  shell.drag_hover.close(shell.native);
  SDL_GL_DeleteContext(shell.gl);
  SDL_DestroyWindow(shell.window);
  SDL_Quit();
  return outcome;
}

}  // namespace zintu
