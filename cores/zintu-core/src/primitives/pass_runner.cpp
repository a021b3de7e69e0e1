// The pass runner: one frame of a context as run_frame draws it, its passes and the input each pass hands to
// Dear ImGui (context.hpp has the call flow). The context records themselves are context.cpp's.
//
// Sections: Input to ImGui · Passes · Frame.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
#include "primitives/layers.hpp"
#include "primitives/painter.hpp"
#include "primitives/style.hpp"
#include "primitives/text_edit.hpp"
#include "primitives/text_layout.hpp"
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

// [SECTION] Input to ImGui

namespace {

int button_index(PointerButton b) { return static_cast<int>(b); }

void release_everything(KitContext& ctx, ImGuiIO& io) {
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
  ctx.carry.deferred_key_releases.clear();
  ctx.pointer.drag_id = 0;
  io.AddFocusEvent(false);
}

// Hands pass 0's events to ImGui in order. Tab never reaches ImGui (its own Tab cycling stays out). A key
// release in the frame of its press waits for the next frame, so ImGui 1.86, which samples key state once per
// frame, still sees the press (buttons never meet that case: take_frame_events ends the frame before it).
// ImGui samples the modifiers once per frame too: a frame with key presses gives it the modifiers of its last
// press (while a text edit holds the keyboard take_frame_events keeps them the same within a frame), since a
// combination typed quickly (Ctrl+A from xdotool or a fast hand) has its Ctrl up by the frame's end.
void feed_imgui(KitContext& ctx, ImGuiIO& io) {
  InputCarry& carry = ctx.carry;
  for (std::uint16_t c : carry.held_characters) io.AddInputCharacter(c);
  carry.held_characters.clear();
  const Modifiers* pressed_with = nullptr;
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* k = std::get_if<KeyEvent>(&event)) {
      if (k->key == Key::Tab || k->scancode >= carry.pressed_this_frame.size()) continue;
      if (k->pressed) {
        pressed_with = &k->modifiers;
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
        // Dear ImGui times double clicks by its frame clock, so frames slower than its double-click time split
        // every pair; the desktop's own count, timed by the events, makes the second press one.
        if (b->clicks >= 2) {
          io.MouseClickedTime[i] = ImGui::GetTime() + io.DeltaTime;
          io.MouseClickedLastCount[i] = static_cast<ImU16>(b->clicks - 1);
        }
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
  const Modifiers& modifiers = pressed_with != nullptr ? *pressed_with : ctx.input.modifiers;
  io.KeyCtrl = modifiers.ctrl;
  io.KeyShift = modifiers.shift;
  io.KeyAlt = modifiers.alt;
  io.KeySuper = false;
}

// The modifiers ImGui is given.
bool same_imgui_modifiers(const Modifiers& a, const Modifiers& b) {
  return a.ctrl == b.ctrl && a.shift == b.shift && a.alt == b.alt;
}

void apply_deferred_releases(KitContext& ctx, ImGuiIO& io) {
  InputCarry& carry = ctx.carry;
  for (std::uint16_t sc : carry.deferred_key_releases) io.KeysDown[sc] = false;
  carry.deferred_key_releases.clear();
  carry.pressed_this_frame.fill(false);
}

// This frame's events: what the last frame left, then `input`, up to the first event that Dear ImGui, sampling
// the pointer and the modifiers once per frame, would merge with an earlier one of the frame: a second change
// of one button (a press and its release: the click would land wherever the pointer is when the next frame
// runs), a move or a leave after a button changed (the press would land where the pointer went), or, while a
// text edit holds the keyboard, a key press with other modifiers than an earlier press (Ctrl+A then a typed
// z: the z would select all, or the A would not; the kit's own shortcuts read each press's modifiers and
// need no cut), or a press of Backspace or Delete (keys only Dear ImGui's text edit reads; the kit's own steps
// count every press of a frame) that already went down or up in the frame, or whose release this frame hands
// over late (`released`): ImGui would see one press for two, or a key let go and pressed again as held, so a
// quick second Backspace deleted nothing. That event and all after it wait for the next frame, in order.
void take_frame_events(KitContext& ctx, InputLog& input, std::vector<std::uint16_t> released) {
  std::vector<InputEvent>& pending = ctx.carry.pending_events;
  if (!pending.empty()) {
    pending.insert(pending.end(), std::make_move_iterator(input.events.begin()),
                   std::make_move_iterator(input.events.end()));
    input.events = std::move(pending);
    pending.clear();
  }
  std::array<bool, 5> changed{};
  bool any_changed = false;
  std::optional<Modifiers> pressed_with;
  const bool editing = text_edit_wants_keyboard(ctx);
  std::vector<std::uint16_t>& keys = released;  // the scancodes with a press or a release in the frame so far
  std::size_t cut = 0;
  for (; cut < input.events.size(); ++cut) {
    const InputEvent& event = input.events[cut];
    if (const auto* k = std::get_if<KeyEvent>(&event)) {
      if (!editing) continue;
      if (k->key == Key::Backspace || k->key == Key::Delete) {
        if (k->pressed && std::find(keys.begin(), keys.end(), k->scancode) != keys.end()) break;
        keys.push_back(k->scancode);
      }
      if (!k->pressed) continue;
      if (pressed_with && !same_imgui_modifiers(*pressed_with, k->modifiers)) break;
      pressed_with = k->modifiers;
    } else if (const auto* b = std::get_if<PointerButtonEvent>(&event)) {
      const auto index = static_cast<std::size_t>(button_index(b->button));
      if (index >= changed.size()) continue;
      if (changed[index]) break;
      changed[index] = any_changed = true;
    } else if (any_changed &&
               (std::holds_alternative<PointerMoveEvent>(event) || std::holds_alternative<PointerLeftEvent>(event))) {
      break;
    }
  }
  if (cut < input.events.size()) {
    pending.assign(std::make_move_iterator(input.events.begin() + static_cast<std::ptrdiff_t>(cut)),
                   std::make_move_iterator(input.events.end()));
    input.events.erase(input.events.begin() + static_cast<std::ptrdiff_t>(cut), input.events.end());
  }
}

// The kit's pointer record of this pass, from its input.
void read_pointer(KitContext& ctx) {
  PointerState& p = ctx.pointer;
  p.primary_pressed = p.primary_released = false;
  p.wheel_delta = {};
  for (const InputEvent& event : ctx.input.events) {
    if (const auto* m = std::get_if<PointerMoveEvent>(&event)) {
      p.position = m->position;
    } else if (const auto* b = std::get_if<PointerButtonEvent>(&event)) {
      p.position = b->position;
      if (b->button == PointerButton::Primary) {
        (b->pressed ? p.primary_pressed : p.primary_released) = true;
        p.primary_down = b->pressed;
      }
    } else if (const auto* w = std::get_if<WheelEvent>(&event)) {
      if (std::isfinite(w->delta.x)) p.wheel_delta.x += w->delta.x;
      if (std::isfinite(w->delta.y)) p.wheel_delta.y += w->delta.y;
    } else if (std::holds_alternative<PointerLeftEvent>(event)) {
      p.position.reset();
    } else if (std::holds_alternative<FocusLostEvent>(event)) {
      p.primary_down = false;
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
  ctx.focus.trap.reset();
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
  layers_end_pass(ctx);
  focus_end_pass(ctx);
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.pointer.drag_id = 0;
  if (ctx.cursor == CursorShape::Default) ctx.cursor = cursor_from_imgui(ImGui::GetMouseCursor());
}

}  // namespace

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
  text_layout_cache_begin_frame(ctx);
  float delta = kFirstFrameDelta;
  if (ctx.carry.last_frame_time) {
    const double d = now - *ctx.carry.last_frame_time;
    delta = d > 0.0 ? static_cast<float>(std::min(d, 1.0)) : kFallbackDelta;
    if (!(delta > 0.0f)) delta = kFallbackDelta;
  }
  ctx.carry.last_frame_time = now;

  std::vector<std::uint16_t> released = ctx.carry.deferred_key_releases;
  apply_deferred_releases(ctx, io);
  take_frame_events(ctx, input, std::move(released));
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

bool input_pending(const KitContext& ctx) { return !ctx.carry.pending_events.empty(); }

}  // namespace zintu
