// The headless kit of the tests: a kit context driven by scripted input, an injected clock and the shared
// font atlas, with what it painted kept for the tests to read.
//
// Sections: Script · Kit.
#include "support/headless_kit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"

namespace zintutest {

using namespace zintu;

ImFontAtlas* shared_font_atlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();  // lives for the process: every context of the tests shares it
    a->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    // Asking for the pixels makes ImGui build the atlas; the pixels and their size are not used
    // here.
    a->GetTexDataAsRGBA32(&pixels, &w, &h);
    return a;
  }();
  return atlas;
}

// [SECTION] Script

InputScript& InputScript::key(Key key, Modifiers modifiers) {
  key_down(key, modifiers);
  return key_up(key, modifiers);
}

InputScript& InputScript::key_down(Key key, Modifiers modifiers, bool repeat) {
  KeyEvent k;
  k.key = key;
  k.scancode = scancode_of(key);
  k.modifiers = modifiers;
  k.pressed = true;
  k.repeat = repeat;
  log_.events.push_back(k);
  // key_up leaves this alone, so after key() with Shift a press() in the same script still carries
  // Shift, until hold() or another key_down() replaces it.
  log_.modifiers = modifiers;
  return *this;
}

InputScript& InputScript::key_up(Key key, Modifiers modifiers) {
  KeyEvent k;
  k.key = key;
  k.scancode = scancode_of(key);
  k.modifiers = modifiers;
  k.pressed = false;
  log_.events.push_back(k);
  return *this;
}

InputScript& InputScript::text(std::string_view utf8) {
  log_.events.push_back(TextEvent{std::string(utf8)});
  return *this;
}

InputScript& InputScript::preedit(std::string_view utf8) {
  log_.events.push_back(ImeEvent{ImeKind::Preedit, std::string(utf8)});
  return *this;
}

InputScript& InputScript::commit(std::string_view utf8) {
  log_.events.push_back(ImeEvent{ImeKind::Commit, std::string(utf8)});
  return *this;
}

InputScript& InputScript::ime_end() {
  log_.events.push_back(ImeEvent{ImeKind::End, {}});
  return *this;
}

InputScript& InputScript::pointer_move(Vec2 position) {
  // press() and release() report this position. take() does not reset it, so a press scripted for
  // a later frame lands where the pointer last went.
  pointer_ = position;
  log_.events.push_back(PointerMoveEvent{position});
  return *this;
}

InputScript& InputScript::press(PointerButton button, std::uint8_t clicks) {
  log_.events.push_back(PointerButtonEvent{button, true, pointer_, log_.modifiers, clicks});
  return *this;
}

InputScript& InputScript::release(PointerButton button) {
  log_.events.push_back(PointerButtonEvent{button, false, pointer_, log_.modifiers, 1});
  return *this;
}

InputScript& InputScript::wheel(Vec2 delta) {
  log_.events.push_back(WheelEvent{delta});
  return *this;
}

InputScript& InputScript::pointer_left() {
  log_.events.push_back(PointerLeftEvent{});
  return *this;
}

InputScript& InputScript::focus_lost() {
  log_.events.push_back(FocusLostEvent{});
  return *this;
}

InputScript& InputScript::hold(Modifiers modifiers) {
  log_.modifiers = modifiers;
  return *this;
}

InputLog InputScript::take() {
  InputLog out = std::move(log_);
  // A moved-from log has no promised content, so a fresh one takes its place. The modifiers go
  // with it: a hold() covers one frame's script and must be repeated for the next.
  log_ = InputLog{};
  return out;
}

// [SECTION] Kit

namespace {

KitConfig headless_config(const double* now) {
  KitConfig config;
  config.display_size = {1360.0f, 860.0f};
  config.font_atlas = shared_font_atlas();
  // The clock reads through the pointer at every call, so set_time() and advance() act on the
  // context at once. The pointed-to value must outlive the clock.
  config.clock = [now] { return *now; };
  return config;
}

}  // namespace

// now_ is declared before ctx_, so it is already initialised when the context gets its address.
// The deleted copy operations keep that address valid for the kit's whole life.
HeadlessKit::HeadlessKit() : ctx_(headless_config(&now_)) {
  ctx_.shape_log = std::make_shared<ShapeLog>();
  // What the OpenGL3 renderer of the window declares, so large meshes split as they do there.
  ctx_.imgui->IO.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

HeadlessKit::HeadlessKit(const Theme& theme) : HeadlessKit() { install_theme(theme, ctx_); }

void HeadlessKit::frame(FnRef<void(Ui&)> draw) {
  passes_run_ = 0;
  font_book_prepare_frame(ctx_);  // as the window shell does before every frame
  // take() empties the script before the pass starts, so input that draw itself scripts belongs to
  // the next frame.
  run_frame(ctx_, script_.take(), [&](Ui& ui) {
    // Counted inside the callback because the runner may call it more than once for one frame.
    ++passes_run_;
    draw(ui);
  });
}

// Needs the shape log in place: after a test has reset it, as ClippedRows does, there is nothing
// to read from.
std::span<const Shape> HeadlessKit::shapes() const { return ctx_.shape_log->shapes; }

// Events already in the script go out with the first of the four frames. The clock does not move
// between them, so draw sees one and the same time throughout.
void HeadlessKit::click(Vec2 at, FnRef<void(Ui&)> draw) {
  script_.pointer_move(at);
  frame(draw);
  frame(draw);
  script_.press();
  frame(draw);
  script_.release();
  frame(draw);
}

void HeadlessKit::idle_frame() {
  frame([](Ui&) {});
}

void HeadlessKit::set_window(bool maximized, bool fullscreen) {
  ctx_.window.maximized = maximized;
  ctx_.window.fullscreen = fullscreen;
}

void HeadlessKit::set_accessibility(bool on) { ctx_.a11y.enabled = on; }

// A linear search in which the first allocation with the id wins.
std::optional<Rect> HeadlessKit::allocation(WidgetId id) const {
  for (const Allocation& a : ctx_.allocations) {
    if (a.id == id) return a.rect;
  }
  return std::nullopt;
}

}  // namespace zintutest
