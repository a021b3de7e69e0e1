// The GUI context and the pass runner.
//
// Sections: Context · Input to ImGui · Passes · Frame · Repaint · Window and style.
#include "primitives/context.hpp"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "primitives/fonts.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/painter.hpp"
#include "primitives/ui.hpp"

namespace zintu {
namespace {

constexpr float kFirstFrameDelta = 1.0f / 60.0f;
constexpr float kRerunDelta = 1e-6f;    // the re-run of a discarded pass: ImGui wants a positive delta
constexpr float kFallbackDelta = 1e-4f;  // a clock that stood still or went backwards

std::uint64_t saturating_increment(std::uint64_t v) {
  return v == std::numeric_limits<std::uint64_t>::max() ? v : v + 1;
}

}  // namespace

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
  if (!config.font_atlas) {
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->AddFontDefault();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ImGui::SetCurrentContext(previous == nullptr ? imgui : previous);

  if (!clock) {
    const auto start = std::chrono::steady_clock::now();
    clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  }
  styles.dark = std::make_shared<const KitStyle>(default_kit_style(true));
  styles.light = std::make_shared<const KitStyle>(default_kit_style(false));
  sync_imgui_style(*this);
}

KitContext::~KitContext() { ImGui::DestroyContext(imgui); }

// [SECTION] Input to ImGui

namespace {

int button_index(PointerButton b) { return static_cast<int>(b); }

void release_everything(KitContext& ctx, ImGuiIO& io) {
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
  ctx.carry.deferred_key_releases.clear();
  ctx.carry.deferred_button_releases.fill(false);
  ctx.pointer.drag_id = 0;
  io.AddFocusEvent(false);
}

// Hands pass 0's events to ImGui in order. Tab never reaches ImGui (its own Tab cycling stays out). A release
// in the frame of its press waits for the next frame, so ImGui 1.86, which samples key and button state once
// per frame, still sees the press.
void feed_imgui(KitContext& ctx, ImGuiIO& io) {
  InputCarry& carry = ctx.carry;
  for (std::uint16_t c : carry.held_characters) io.AddInputCharacter(c);
  carry.held_characters.clear();
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* k = std::get_if<KeyEvent>(&event)) {
      if (k->key == Key::Tab || k->scancode >= carry.pressed_this_frame.size()) continue;
      if (k->pressed) {
        io.KeysDown[k->scancode] = true;
        carry.pressed_this_frame[k->scancode] = true;
        std::erase(carry.deferred_key_releases, k->scancode);
      } else if (carry.pressed_this_frame[k->scancode]) {
        carry.deferred_key_releases.push_back(k->scancode);
      } else {
        io.KeysDown[k->scancode] = false;
      }
    } else if (const auto* t = std::get_if<TextEvent>(&event)) {
      io.AddInputCharactersUTF8(t->text.c_str());
    } else if (const auto* ime = std::get_if<ImeEvent>(&event)) {
      if (ime->kind == ImeKind::Commit) io.AddInputCharactersUTF8(ime->text.c_str());
    } else if (const auto* m = std::get_if<PointerMoveEvent>(&event)) {
      io.MousePos = to_im(m->position);
    } else if (const auto* b = std::get_if<PointerButtonEvent>(&event)) {
      const int i = button_index(b->button);
      io.MousePos = to_im(b->position);
      if (b->pressed) {
        io.MouseDown[i] = true;
        carry.button_pressed_this_frame[i] = true;
        carry.deferred_button_releases[i] = false;
      } else if (carry.button_pressed_this_frame[i]) {
        carry.deferred_button_releases[i] = true;
      } else {
        io.MouseDown[i] = false;
      }
    } else if (const auto* w = std::get_if<WheelEvent>(&event)) {
      if (std::isfinite(w->delta.x)) io.MouseWheelH += w->delta.x;
      if (std::isfinite(w->delta.y)) io.MouseWheel += w->delta.y;
    } else if (std::holds_alternative<PointerLeftEvent>(event)) {
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    } else if (std::holds_alternative<FocusLostEvent>(event)) {
      release_everything(ctx, io);
    }
  }
  io.KeyCtrl = ctx.input.modifiers.ctrl;
  io.KeyShift = ctx.input.modifiers.shift;
  io.KeyAlt = ctx.input.modifiers.alt;
  io.KeySuper = false;
}

void apply_deferred_releases(KitContext& ctx, ImGuiIO& io) {
  InputCarry& carry = ctx.carry;
  for (std::uint16_t sc : carry.deferred_key_releases) io.KeysDown[sc] = false;
  carry.deferred_key_releases.clear();
  for (std::size_t i = 0; i < carry.deferred_button_releases.size(); ++i) {
    if (carry.deferred_button_releases[i]) io.MouseDown[i] = false;
  }
  carry.deferred_button_releases.fill(false);
  carry.pressed_this_frame.fill(false);
  carry.button_pressed_this_frame.fill(false);
}

// The kit's pointer record of this pass, from its input.
void read_pointer(KitContext& ctx) {
  PointerState& p = ctx.pointer;
  p.primary_pressed = p.primary_released = false;
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* m = std::get_if<PointerMoveEvent>(&event)) {
      p.position = m->position;
    } else if (const auto* b = std::get_if<PointerButtonEvent>(&event)) {
      p.position = b->position;
      if (b->button == PointerButton::Primary) (b->pressed ? p.primary_pressed : p.primary_released) = true;
    } else if (std::holds_alternative<PointerLeftEvent>(event)) {
      p.position.reset();
    }
  }
}

CursorShape cursor_from_imgui(ImGuiMouseCursor c) {
  switch (c) {
    case ImGuiMouseCursor_TextInput: return CursorShape::Text;
    case ImGuiMouseCursor_ResizeEW: return CursorShape::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNS: return CursorShape::ResizeVertical;
    case ImGuiMouseCursor_ResizeNESW: return CursorShape::ResizeNeSw;
    case ImGuiMouseCursor_ResizeNWSE: return CursorShape::ResizeNwSe;
    case ImGuiMouseCursor_Hand: return CursorShape::PointingHand;
    case ImGuiMouseCursor_NotAllowed: return CursorShape::NotAllowed;
    default: return CursorShape::Default;
  }
}

// [SECTION] Passes

Ui begin_pass(KitContext& ctx) {
  sync_imgui_style(ctx);
  ImGuiIO& io = ImGui::GetIO();
  const Vec2 size{std::max(1.0f, sanitize_length(ctx.display_size.x)), std::max(1.0f, sanitize_length(ctx.display_size.y))};
  io.DisplaySize = to_im(size);
  ctx.events.clear();
  ctx.allocations.clear();
  if (ctx.shape_log) ctx.shape_log->shapes.clear();
  ctx.a11y.nodes.clear();
  ctx.a11y.index.clear();
  ctx.focus.chain.clear();
  ctx.focus.move_cancelled = false;
  ctx.focus.text_edit_active = false;
  ctx.commands.clear();
  ctx.cursor = CursorShape::Default;
  ctx.chrome.drag_rect.reset();
  ctx.chrome.resize_zones.clear();
  read_pointer(ctx);

  ImGui::NewFrame();
  const KitStyle& style = *current_style(ctx);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(to_im(size));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imgui(style.visuals.panel_fill));
  ImGui::Begin("##zintu-root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);

  static const WidgetId root_id = hash_id_str("zintu-root");
  Ui root;
  root.ctx = &ctx;
  root.id = root_id;
  root.max_rect = {{0, 0}, size};
  root.cursor = root.max_rect.min;
  root.used = {root.cursor, root.cursor};
  root.clip_rect = root.max_rect;
  root.style = current_style(ctx);
  root.painter.draw_list = ImGui::GetWindowDrawList();
  root.painter.clip_rect = root.clip_rect;
  root.painter.log = ctx.shape_log.get();
  root.painter.ctx = &ctx;
  return root;
}

void end_pass(KitContext& ctx) {
  ImGui::End();
  focus_end_pass(ctx);
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.pointer.drag_id = 0;
  if (ctx.cursor == CursorShape::Default) ctx.cursor = cursor_from_imgui(ImGui::GetMouseCursor());
}

}  // namespace

bool request_discard(KitContext& ctx, std::string_view reason) {
  if (!discard_allowed(ctx)) return false;
  ctx.pass.will_discard = true;
  ctx.pass.last_reason.assign(reason);
  ctx.pass.reasons.emplace_back(reason);
  return true;
}

bool discard_allowed(const KitContext& ctx) { return ctx.pass.index + 1 < ctx.pass.max_passes; }
std::uint64_t pass_number(const KitContext& ctx) { return ctx.pass.number; }
std::uint32_t pass_index(const KitContext& ctx) { return ctx.pass.index; }
std::uint32_t max_passes(const KitContext& ctx) { return ctx.pass.max_passes; }
bool will_discard(const KitContext& ctx) { return ctx.pass.will_discard; }
std::string_view last_discard_reason(const KitContext& ctx) { return ctx.pass.last_reason; }

bool popup_sizing_pass(const KitContext& ctx) {
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  return window != nullptr && window->HiddenFramesCannotSkipItems > 0;
}

// [SECTION] Frame

void run_frame(KitContext& ctx, InputLog input, FnRef<void(Ui&)> draw) {
  ScopedImGuiContext scope(ctx.imgui);
  ImGuiIO& io = ImGui::GetIO();

  double now = ctx.clock();
  if (!std::isfinite(now)) now = 0.0;
  ctx.input_time = now;
  ctx.repaint.now = false;
  ctx.repaint.deadline.reset();
  ctx.pass.reasons.clear();
  float delta = kFirstFrameDelta;
  if (ctx.carry.last_frame_time) {
    const double d = now - *ctx.carry.last_frame_time;
    delta = d > 0.0 ? static_cast<float>(std::min(d, 1.0)) : kFallbackDelta;
    if (!(delta > 0.0f)) delta = kFallbackDelta;
  }
  ctx.carry.last_frame_time = now;

  apply_deferred_releases(ctx, io);
  ctx.input = std::move(input);
  for (std::uint32_t index = 0;; ++index) {
    ctx.pass.index = index;
    ctx.pass.number = saturating_increment(ctx.pass.number);
    ctx.pass.will_discard = false;
    if (index == 0) {
      io.DeltaTime = delta;
      feed_imgui(ctx, io);
    } else {
      // The re-run keeps the pointer where it is and carries nothing that could act twice.
      const Modifiers modifiers = ctx.input.modifiers;
      ctx.input = InputLog{};
      ctx.input.modifiers = modifiers;
      io.DeltaTime = kRerunDelta;
    }
    Ui root = begin_pass(ctx);
    draw(root);
    end_pass(ctx);
    if (ctx.pass.will_discard) {
      ImGui::EndFrame();
      continue;
    }
    ImGui::Render();
    break;
  }
  focus_end_frame(ctx);
}

// [SECTION] Repaint

void RepaintHandle::request() const {
  if (!shared_) return;
  shared_->requested.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> lock(shared_->wake_mutex);
  if (shared_->wake) shared_->wake();
}

void request_repaint(KitContext& ctx) { ctx.repaint.now = true; }

void request_repaint_after(KitContext& ctx, double seconds) {
  if (!(seconds > 0.0)) {
    request_repaint(ctx);
    return;
  }
  if (!std::isfinite(seconds)) return;
  const double at = ctx.input_time + seconds;
  ctx.repaint.deadline = ctx.repaint.deadline ? std::min(*ctx.repaint.deadline, at) : at;
}

RepaintHandle repaint_handle(KitContext& ctx) { return RepaintHandle(ctx.repaint.shared); }

void set_repaint_wake(KitContext& ctx, std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(ctx.repaint.shared->wake_mutex);
  ctx.repaint.shared->wake = std::move(wake);
}

bool repaint_requested(const KitContext& ctx) {
  return ctx.repaint.now || ctx.repaint.shared->requested.load(std::memory_order_acquire);
}

RepaintRequest take_repaint(KitContext& ctx) {
  RepaintRequest r;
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
    case ThemePreference::System: return ctx.styles.system != SystemTheme::Light;
  }
  return true;
}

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
