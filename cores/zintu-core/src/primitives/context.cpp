// The GUI context: its construction, the pass queries, repaint requests, and the window and style state. The
// pass runner that draws a frame in it is pass_runner.cpp.
//
// Sections: Context · Passes · Repaint · Window and style.
#include "primitives/context.hpp"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "primitives/imgui_glue.hpp"

namespace zintu {

// Called after anything that can change the style in force: the constructor and the three setters
// below. Styles are compared by pointer, so a new KitStyle object is written to ImGui even when
// its values are equal. applied_to_imgui shares ownership of the last written style, so its
// address can't be reused by a new style and mistaken for it. The slot in force must not be null,
// because it is dereferenced here.
void sync_imgui_style(KitContext& ctx) {
  const std::shared_ptr<const KitStyle>& style = current_style(ctx);
  if (style == ctx.styles.applied_to_imgui) return;
  ScopedImGuiContext scope(ctx.imgui);
  apply_style_to_imgui(*style, ImGui::GetStyle());
  ImGui::GetIO().ConfigInputTextCursorBlink = style->visuals.text_cursor.blink;
  ctx.styles.applied_to_imgui = style;
}

// [SECTION] Context

KitContext::KitContext(const KitConfig& config) : clock(config.clock), display_size(config.display_size) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui = ImGui::CreateContext(config.font_atlas);
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  // A null name keeps ImGui from loading or saving window settings on disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags = ImGuiConfigFlags_None;  // the kit's focus chain is the only keyboard navigation
  io.DisplaySize = to_im(display_size);
  // ImGui 1.86 indexes keys by the backend's codes; the kit feeds SDL scancodes.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
  // Without a shared atlas the context builds its own. GetTexDataAsRGBA32 is called for its side
  // effect of building the atlas, which ImGui::NewFrame requires; the returned pixels are not used
  // here.
  if (!config.font_atlas) {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->AddFontDefault();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  // Creating a second context leaves the caller's current one in place; the new context stays
  // current only when there was none.
  ImGui::SetCurrentContext(previous == nullptr ? imgui : previous);

  // The start time is captured by value, so this clock counts seconds from about 0 and never runs
  // backwards.
  if (!clock) {
    const auto start = std::chrono::steady_clock::now();
    clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  }
  // Both slots must be filled before the sync, which dereferences the one in force. With the
  // default preference and no system theme yet, that is the dark one.
  styles.dark = std::make_shared<const KitStyle>(default_kit_style(true));
  styles.light = std::make_shared<const KitStyle>(default_kit_style(false));
  sync_imgui_style(*this);
}

// ImGui frees the font atlas with the context only when the context made it; an atlas passed in
// the config stays with its owner.
KitContext::~KitContext() { ImGui::DestroyContext(imgui); }

// [SECTION] Passes

bool request_discard(KitContext& ctx, std::string_view reason) {
  // Several requests in one pass are all honoured: each reason is appended to reasons, while
  // last_reason keeps the newest.
  if (!discard_allowed(ctx)) return false;
  ctx.pass.will_discard = true;
  ctx.pass.last_reason.assign(reason);
  ctx.pass.reasons.emplace_back(reason);
  return true;
}

// With max_passes 2, pass 0 may be discarded (1 < 2) and pass 1 may not (2 < 2 is false), which
// bounds the re-runs of a frame.
bool discard_allowed(const KitContext& ctx) { return ctx.pass.index + 1 < ctx.pass.max_passes; }
std::uint64_t pass_number(const KitContext& ctx) { return ctx.pass.number; }
std::uint32_t pass_index(const KitContext& ctx) { return ctx.pass.index; }
std::uint32_t max_passes(const KitContext& ctx) { return ctx.pass.max_passes; }
bool will_discard(const KitContext& ctx) { return ctx.pass.will_discard; }
// The view points into last_reason, so the next honoured discard can invalidate it; copy the text
// to keep it.
std::string_view last_discard_reason(const KitContext& ctx) { return ctx.pass.last_reason; }

bool popup_sizing_pass(const KitContext& ctx) {
  ScopedImGuiContext scope(ctx.imgui);
  // The Read variant looks at the current window without marking it as written to, so the query
  // has no effect on the layout.
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  return window != nullptr && window->HiddenFramesCannotSkipItems > 0;
}

// [SECTION] Repaint

void RepaintHandle::request() const {
  if (!shared_) return;
  // The flag is set before the hook runs, so a loop woken by the hook already finds the request.
  shared_->requested.store(true, std::memory_order_release);
  // The hook runs with the mutex held, so it must not call request() or set_repaint_wake for the
  // same context: the mutex is not recursive.
  std::lock_guard<std::mutex> lock(shared_->wake_mutex);
  if (shared_->wake) shared_->wake();
}

void request_repaint(KitContext& ctx) { ctx.repaint.now = true; }

void request_repaint_after(KitContext& ctx, double seconds) {
  // Written as a negation so that NaN, for which every comparison is false, takes this branch
  // together with zero and negative delays.
  if (!(seconds > 0.0)) {
    request_repaint(ctx);
    return;
  }
  // Only positive infinity gets here, and it means no deadline at all.
  if (!std::isfinite(seconds)) return;
  // Deadlines are absolute and count from the frame's start, not from the moment of the call. At
  // input_time 10.0, delays of 2.0 and 0.5 give 12.0 and 10.5, and 10.5 is kept.
  const double at = ctx.input_time + seconds;
  ctx.repaint.deadline = ctx.repaint.deadline ? std::min(*ctx.repaint.deadline, at) : at;
}

RepaintHandle repaint_handle(KitContext& ctx) { return RepaintHandle(ctx.repaint.shared); }

void set_repaint_wake(KitContext& ctx, std::function<void()> wake) {
  // Waits for a hook that is running in another thread, so the old hook is no longer in use once
  // this returns.
  std::lock_guard<std::mutex> lock(ctx.repaint.shared->wake_mutex);
  ctx.repaint.shared->wake = std::move(wake);
}

bool repaint_requested(const KitContext& ctx) {
  return ctx.repaint.now || ctx.repaint.shared->requested.load(std::memory_order_acquire);
}

RepaintRequest take_repaint(KitContext& ctx) {
  RepaintRequest r;
  // The exchange must come first: with repaint.now on the left, || would skip it and leave the
  // shared flag set, causing one more frame. Being atomic, it also leaves a request that arrives
  // just after it for the next call.
  r.now = ctx.repaint.shared->requested.exchange(false, std::memory_order_acq_rel) || ctx.repaint.now;
  r.deadline = ctx.repaint.deadline;
  ctx.repaint.now = false;
  ctx.repaint.deadline.reset();
  return r;
}

// [SECTION] Window and style

void set_cursor(KitContext& ctx, CursorShape shape) { ctx.cursor = shape; }
void send_window_command(KitContext& ctx, const WindowCommand& command) { ctx.commands.push_back(command); }
void set_clipboard_text(KitContext& ctx, std::string text) { ctx.shell.clipboard_out = std::move(text); }

bool resolves_dark(const KitContext& ctx) {
  switch (ctx.styles.preference) {
    case ThemePreference::Dark: return true;
    case ThemePreference::Light: return false;
    // An unreported system theme (None) counts as dark.
    case ThemePreference::System: return ctx.styles.system != SystemTheme::Light;
  }
  return true;
}

// Returns a reference to the slot itself, so a later set_current_style can change what it refers
// to; copy the pointer to hold on to a style.
const std::shared_ptr<const KitStyle>& current_style(const KitContext& ctx) {
  return resolves_dark(ctx) ? ctx.styles.dark : ctx.styles.light;
}

void set_current_style(KitContext& ctx, std::shared_ptr<const KitStyle> style) {
  (resolves_dark(ctx) ? ctx.styles.dark : ctx.styles.light) = std::move(style);
  sync_imgui_style(ctx);
}

void set_theme_preference(KitContext& ctx, ThemePreference preference) {
  ctx.styles.preference = preference;
  sync_imgui_style(ctx);
}

void set_system_theme(KitContext& ctx, SystemTheme theme) {
  ctx.styles.system = theme;
  sync_imgui_style(ctx);
}

SystemTheme ctx_system_theme(const KitContext& ctx) { return ctx.styles.system; }

}  // namespace zintu
