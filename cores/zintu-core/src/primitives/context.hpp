// KitContext: the GUI context of one window, and the pass runner that draws a frame in it.
//
// Design. The kit is plain records and free functions over Dear ImGui 1.86:
//   KitContext  one per window: the ImGui context, the per-widget memory, the frame's input log, the focus
//               state, the window flags, the pass counters, repaint requests, the frame's outputs (cursor,
//               window commands, output events, accessibility tree, allocations by id), the title bar's drag
//               rectangle and the resize zones, the dark/light style slots, and the font book with the
//               frame's cache of laid-out texts (context.hpp).
//   Ui          a region inside it, built per pass; widgets allocate in it and get a Response (ui.hpp).
//   KitMemory   records keyed by (widget id, record type), the only state widgets keep (memory.hpp).
// Nothing is kept in kit globals; other threads reach a context only through its RepaintHandle.
//
// Sections: Records · Context · Frame · Passes · Repaint · Window and style.
//
// Call flow of a frame (the window shell and HeadlessKit both drive it):
//   shell:   InputLog log; for each SDL event: input_from_sdl(ctx, log, event);
//            run_frame(ctx, std::move(log), draw);
//            render ImGui::GetDrawData() unless nothing was drawn; wait for input or take_repaint(ctx)
//   run_frame:
//     frame start   read the clock once (input_time); clear the frame's repaint requests and discard reasons;
//                   drop the cached text layouts the last frame did not use
//     pass 0..1     begin_pass: hand the pass's input to ImGui (pass 0 the whole log; a re-run only the
//                   pointer position, with a tiny delta time), ImGui::NewFrame, clear the pass outputs, open the
//                   full-window root ImGui window and its root Ui
//                   draw(root): widgets allocate (focus chain, a11y nodes, allocations), consume keys, read and
//                   write memory, publish events, maybe request_discard(reason)
//                   end_pass: close the root window, walk Tab and the pending directional move, take the cursor;
//                   a discarded pass ends with ImGui::EndFrame, otherwise ImGui::Render and the frame is done
//     frame end     the focus becomes the previous frame's; key releases that arrived in the same frame as their
//                   press are handed to ImGui at the next frame's start
//   A frame takes its pointer events only up to the first one that would merge with an earlier one in Dear
//   ImGui's once-per-frame sampling (a second change of a button, or a move after a button changed); that one and
//   every event after it wait, in order, for the next frame (input_pending), so a fast click is seen where it was
//   made even when the pointer moved on before the frame ran.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/a11y.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/focus.hpp"
#include "primitives/geometry.hpp"
#include "primitives/input.hpp"
#include "primitives/memory.hpp"
#include "primitives/response.hpp"
#include "primitives/style.hpp"
#include "primitives/window_handles.hpp"

struct ImGuiContext;
struct ImFontAtlas;

namespace zintu {

struct Ui;
struct ShapeLog;
class FontBook;
class TextLayoutCache;

// [SECTION] Records

enum class CursorShape : std::uint8_t {
  Default, Text, PointingHand, ResizeHorizontal, ResizeVertical, ResizeNwSe, ResizeNeSw, NotAllowed, Crosshair,
};

// The window command's resize directions.
enum class ResizeDirection : std::uint8_t {
  North = 0, South = 1, East = 2, West = 3, NorthEast = 4, SouthEast = 5, NorthWest = 6, SouthWest = 7,
};

enum class WindowCommandKind : std::uint8_t { StartDrag, BeginResize, Minimize, SetMaximized, Close };

// A request to the window shell, which may ignore it.
struct WindowCommand {
  WindowCommandKind kind = WindowCommandKind::StartDrag;
  ResizeDirection direction = ResizeDirection::North;  // BeginResize
  bool maximized = false;                              // SetMaximized
  friend bool operator==(const WindowCommand&, const WindowCommand&) = default;
};

// The window system's report of the window; a state it did not report counts as false.
struct WindowFlags {
  bool maximized = false;
  bool fullscreen = false;
};

// What the window shell hands the kit for a frame, and the clipboard text it takes back after the frame.
struct ShellState {
  std::vector<std::string> dropped_files;    // the files dropped on the window since the last frame
  std::optional<std::string> hovered_file;   // the file dragged over the window, where the window system tells it
  std::optional<std::string> clipboard_out;  // text the frame put on the clipboard (the shell sets it after)
  RawWindowHandle window;
  RawDisplayHandle display;
};

struct ResizeZone {
  Rect rect;
  ResizeDirection direction = ResizeDirection::North;
  CursorShape cursor = CursorShape::Default;
};

// What the window chrome drew for the shell's hit test: the title bar's drag rectangle and the resize zones.
// Cleared at the start of every pass, so between frames they hold the last drawn frame's.
struct ChromeHits {
  std::optional<Rect> drag_rect;
  std::vector<ResizeZone> resize_zones;
};

// One widget allocation of this pass.
struct Allocation {
  WidgetId id = 0;
  Rect rect;
  Sense sense;
  bool enabled = true;
  // False while the toolkit hides the widget's window for a frame to measure it (a popup's first frame): the
  // widget is laid out but neither drawn nor able to take the pointer yet.
  bool shown = true;
};

struct PassState {
  std::uint64_t number = 0;      // cumulative pass number over the context's life
  std::uint32_t index = 0;       // index of the pass in this frame
  std::uint32_t max_passes = 2;  // the most passes a frame may run
  bool will_discard = false;     // this pass will be discarded and run again
  std::string last_reason;       // the reason of the last honoured discard
  std::vector<std::string> reasons;  // the honoured discards of this frame
};

// The shared half of the repaint request: a flag other threads set and the wake hook the shell installs.
struct RepaintShared {
  std::atomic<bool> requested{false};
  std::mutex wake_mutex;
  std::function<void()> wake;
};

// A copyable, thread-safe handle that asks the context's window for a new frame. The worker, the replay loop
// and the live writer hold one and touch nothing else of the context.
class RepaintHandle {
 public:
  RepaintHandle() = default;
  explicit RepaintHandle(std::shared_ptr<RepaintShared> shared) : shared_(std::move(shared)) {}
  // Sets the flag and calls the wake hook (if any). Safe from any thread; never blocks on the UI thread.
  void request() const;

 private:
  std::shared_ptr<RepaintShared> shared_;
};

struct RepaintState {
  bool now = false;                // a repaint was requested during this frame
  std::optional<double> deadline;  // the earliest input time a repaint was requested for
  std::shared_ptr<RepaintShared> shared = std::make_shared<RepaintShared>();
};

enum class ThemePreference : std::uint8_t { Dark, Light, System };
enum class SystemTheme : std::uint8_t { None, Light, Dark };

// The context's styles: one per mode, the dark/light preference, and the system's preference that the shell
// supplies. The mode in force: the preference, or for System the system's preference, else dark.
struct StyleSlots {
  std::shared_ptr<const KitStyle> dark;
  std::shared_ptr<const KitStyle> light;
  ThemePreference preference = ThemePreference::System;
  SystemTheme system = SystemTheme::None;
  std::shared_ptr<const KitStyle> applied_to_imgui;  // the style ImGuiStyle was last written from
};

struct PointerState {
  std::optional<Vec2> position;  // absent: the pointer is outside the window or never seen
  bool primary_pressed = false;   // in this pass's input
  bool primary_released = false;  // in this pass's input
  bool primary_down = false;      // the primary button is held at the end of this pass's input
  Vec2 wheel_delta;               // this pass's wheel steps added up (positive y: away from the user)
  WidgetId drag_id = 0;           // the widget being dragged
};

// What spans frames between SDL events and ImGui: the modifier state, an open composition, key and button
// releases that arrived in the frame of their press (handed to ImGui one frame later, so the press is seen),
// and typed characters held back for the next frame.
struct InputCarry {
  Modifiers modifiers;
  bool composing = false;
  std::array<bool, 512> pressed_this_frame{};
  std::vector<std::uint16_t> deferred_key_releases;
  std::vector<std::uint16_t> held_characters;  // typed text ImGui could not take yet (a starting text edit)
  std::vector<InputEvent> pending_events;     // events a frame left for the next one, in order
  std::optional<double> last_frame_time;
};

struct KitConfig {
  Vec2 display_size{1360.0f, 860.0f};
  ImFontAtlas* font_atlas = nullptr;  // shared, already built; nullptr: the context builds ImGui's default
  std::function<double()> clock;      // seconds; empty: a monotonic clock from the context's creation
};

// [SECTION] Context

// A resource: owns its ImGui context. Neither copied nor moved (regions point at it).
class KitContext {
 public:
  explicit KitContext(const KitConfig& config = {});
  ~KitContext();
  KitContext(const KitContext&) = delete;
  KitContext& operator=(const KitContext&) = delete;

  ImGuiContext* imgui = nullptr;
  KitMemory memory;
  InputLog input;  // the current pass's input
  FocusState focus;
  WindowFlags window;
  PassState pass;
  RepaintState repaint;
  CursorShape cursor = CursorShape::Default;
  std::vector<WindowCommand> commands;
  std::function<double()> clock;
  double input_time = 0.0;  // the clock at the start of this frame, seconds (0 when not finite)
  std::vector<OutputEvent> events;
  A11yTree a11y;
  std::vector<Allocation> allocations;
  ChromeHits chrome;
  StyleSlots styles;
  PointerState pointer;
  Vec2 display_size;
  InputCarry carry;
  // The shapes the last pass painted, kept only while set (the headless harness sets it).
  std::shared_ptr<ShapeLog> shape_log;
  // The kit's fonts once load_kit_fonts ran (fonts.hpp); empty before.
  std::shared_ptr<FontBook> font_book;
  // The texts laid out in this frame and the last, made on first use (text_layout.hpp).
  std::shared_ptr<TextLayoutCache> text_cache;
  ShellState shell;
};

// [SECTION] Frame

// Runs one frame: pass 0 with `input`; while a pass asked for a discard (and another is allowed), the pass ends
// without rendering and runs again with an input log that keeps the pointer position and carries no presses,
// releases, text or wheel, so clicks and keys act once. The last pass is rendered (ImGui::GetDrawData()).
void run_frame(KitContext& ctx, InputLog input, FnRef<void(Ui&)> draw);
// Whether the last frame left input for the next one: the caller runs another frame even without new input.
bool input_pending(const KitContext& ctx);

// [SECTION] Passes

// Asks to discard this pass and run it again. Honoured (true) while pass index + 1 is below the most passes;
// refused (false, nothing changes) in the last allowed pass.
bool request_discard(KitContext& ctx, std::string_view reason);
bool discard_allowed(const KitContext& ctx);
std::uint64_t pass_number(const KitContext& ctx);
std::uint32_t pass_index(const KitContext& ctx);
std::uint32_t max_passes(const KitContext& ctx);
bool will_discard(const KitContext& ctx);
std::string_view last_discard_reason(const KitContext& ctx);

// True while the current ImGui window (a popup, inside its content) is in its invisible sizing pass: shown for
// the first time, measured but not drawn.
bool popup_sizing_pass(const KitContext& ctx);

// [SECTION] Repaint

// Asks for another frame soon (UI thread).
void request_repaint(KitContext& ctx);
// Asks for a frame after `seconds` of input time; the earliest deadline wins. A NaN or negative delay asks now.
void request_repaint_after(KitContext& ctx, double seconds);
RepaintHandle repaint_handle(KitContext& ctx);
// The shell's hook that wakes its event loop; called by RepaintHandle::request from any thread.
void set_repaint_wake(KitContext& ctx, std::function<void()> wake);

struct RepaintRequest {
  bool now = false;
  std::optional<double> deadline;
};
// True when this frame or another thread asked for a repaint (without clearing anything).
bool repaint_requested(const KitContext& ctx);
// The shell's read after a frame: the requests of the frame and of other threads; clears the handle's flag.
RepaintRequest take_repaint(KitContext& ctx);

// [SECTION] Window and style

// The cursor of this frame (the last call of the pass wins; Default lets ImGui's own choice stand).
void set_cursor(KitContext& ctx, CursorShape shape);
void send_window_command(KitContext& ctx, const WindowCommand& command);
// Puts the text on the system clipboard once the frame ends (the last text of a frame wins).
void set_clipboard_text(KitContext& ctx, std::string text);

// The style of the mode in force, and whether that mode is dark.
const std::shared_ptr<const KitStyle>& current_style(const KitContext& ctx);
bool resolves_dark(const KitContext& ctx);
// Replaces the style of the mode in force (a style change by anyone: the next install_theme rebuilds).
void set_current_style(KitContext& ctx, std::shared_ptr<const KitStyle> style);
void set_theme_preference(KitContext& ctx, ThemePreference preference);
void set_system_theme(KitContext& ctx, SystemTheme theme);
// The desktop's preference as the shell reported it.
SystemTheme ctx_system_theme(const KitContext& ctx);
// Writes ImGuiStyle from the style in force when that is another style than it was written from last.
void sync_imgui_style(KitContext& ctx);

}  // namespace zintu
