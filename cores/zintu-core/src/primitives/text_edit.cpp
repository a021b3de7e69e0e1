#include "primitives/text_edit.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/imgui_glue.hpp"
// imgui_stdlib.h leans on imgui.h for IMGUI_API, so it comes after it.
#include <imgui_stdlib.h>

#include "primitives/ui.hpp"
#include "primitives/ui_internal.hpp"

namespace zintu {

namespace {

WidgetId pristine_id(WidgetId id) { return salted_id(id, "pristine"); }

// ImGui's resize request for a std::string buffer, as imgui_stdlib makes it for InputText.
int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* str = static_cast<std::string*>(data->UserData);
    str->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = str->data();
  }
  return 0;
}

bool input_text_multiline(const char* label, const char* hint, std::string& text, ImVec2 size, bool read_only) {
  const ImGuiInputTextFlags flags = static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_Multiline) |
                                    ImGuiInputTextFlags_CallbackResize |
                                    (read_only ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_None);
  return ImGui::InputTextEx(label, hint, text.data(), static_cast<int>(text.capacity()) + 1, size, flags,
                            resize_string, &text);
}

}  // namespace

// A multi-line edit that is not being edited is drawn from its first column without a cursor, so of each line
// only what fits the edit's width can be seen. ImGui walks every character it is given each pass (the line
// count, then each glyph of every line up to the last one in view, those past the right edge too), so a text
// of long lines (a jumbo packet's hex is one line of 196,000 characters) would cost that much per pass; handed
// this copy it walks what is in view. Every line is kept (the content height and the scroll stay theirs), cut
// after its last whole character inside the text area, so that nothing is drawn over the right margin; the
// characters are decoded as ImGui decodes them.
std::string text_edit_visible_lines(std::string_view text, const ImFont& font, float scale, float width) {
  text = text.substr(0, text.find('\0'));
  std::string out;
  const char* s = text.data();
  const char* const end = s + text.size();
  while (s < end) {
    const char* line_end = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
    if (line_end == nullptr) line_end = end;
    const char* cut = s;
    for (float x = 0.0f; cut < line_end;) {
      unsigned int c = static_cast<unsigned char>(*cut);
      const int n = c < 0x80 ? 1 : std::max(ImTextCharFromUtf8(&c, cut, line_end), 1);
      const float advance = c == '\r' ? 0.0f : font.GetCharAdvance(static_cast<ImWchar>(c)) * scale;  // ImGui skips '\r'
      // The text's very first character stays, so that a text too wide for even that does not read as empty
      // (ImGui would show the hint).
      if (x + advance > width && !(out.empty() && cut == text.data())) break;
      x += advance;
      cut += std::min<std::ptrdiff_t>(n, line_end - cut);
    }
    out.append(s, cut);
    if (line_end == end) break;
    out.push_back('\n');
    s = line_end + 1;
  }
  return out;
}

namespace {

// ImGui's form of the text it holds, and its byte count made true. 1.86 counts the UTF-8 bytes of a new edit
// from the caller's bytes instead of from its own form of them, so with a character it could not hold the
// count is off: what it writes back is cut short, and deleting can take the count below zero.
std::string settle_edit_state(ImGuiInputTextState& state) {
  std::string own(static_cast<std::size_t>(state.CurLenW) * 3 + 1, '\0');
  const int n = ImTextStrToUtf8(own.data(), static_cast<int>(own.size()), state.TextW.Data,
                                state.TextW.Data + state.CurLenW);
  own.resize(static_cast<std::size_t>(n));
  state.TextA.resize(n + 1);
  std::memcpy(state.TextA.Data, own.c_str(), own.size() + 1);
  state.CurLenA = n;
  state.TextAIsValid = true;
  return own;
}

// Keeps the caller's bytes while ImGui's copy of them is unedited (the header says why). `before` holds the
// caller's text from before the call when this call could start the edit; `started` is ImGui's state when the
// call started the edit.
void keep_pristine(KitContext& ctx, WidgetId id, std::string& text, bool was_active, bool active,
                   ImGuiInputTextState* started, const std::optional<std::string>& before, bool& changed) {
  const WidgetId key = pristine_id(id);
  if (started != nullptr) {
    // No character reached the edit in this call (they are held over), so ImGui holds its own form of the
    // caller's text; what it wrote back into the string may be cut short.
    std::string own = settle_edit_state(*started);
    if (before && own != *before) {
      text = *before;
      changed = false;
      ctx.memory.write(key, EditPristine{*before, std::move(own), true});
      return;
    }
    ctx.memory.remove<EditPristine>(key);
    if (text != own) text = std::move(own);
    return;
  }
  if (!was_active && !active) return;
  ctx.memory.modify<EditPristine>(key, [&](EditPristine& p) {
    if (text == p.lossy || text == p.original) {
      changed = !p.caller_has_original;
      if (text != p.original) text = p.original;
      p.caller_has_original = true;
    } else {
      p.caller_has_original = false;
    }
  });
  if (!active) ctx.memory.remove<EditPristine>(key);
}

// ImGui 1.86 masks a password with the font's '*' glyph; for the length of the call the font's '*' looks up
// the bullet (U+2022) instead, when the font has one. Only while the text is not empty: the hint is drawn in
// the plain font and may hold a '*' of its own.
class MaskGlyph {
 public:
  explicit MaskGlyph(ImFont* font) {
    constexpr int kBullet = 0x2022;
    if (font == nullptr || font->IndexLookup.Size <= kBullet) return;
    const ImWchar bullet = font->IndexLookup[kBullet];
    if (bullet == static_cast<ImWchar>(-1)) return;
    font_ = font;
    saved_ = font->IndexLookup['*'];
    font->IndexLookup['*'] = bullet;
  }
  MaskGlyph(const MaskGlyph&) = delete;
  MaskGlyph& operator=(const MaskGlyph&) = delete;
  ~MaskGlyph() {
    if (font_ != nullptr) font_->IndexLookup['*'] = saved_;
  }

 private:
  ImFont* font_ = nullptr;
  ImWchar saved_ = 0;
};

Response text_edit_run(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options, std::size_t rows) {
  KitContext& ctx = *ui.ctx;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool multiline = rows > 0;
  ImFont* font = options.font != nullptr ? options.font : ImGui::GetFont();
  const ImVec2 padding = options.margin                ? ImVec2(options.margin->x, options.margin->y)
                         : options.inner_margin ? g.Style.FramePadding
                                                : ImVec2(0.0f, 0.0f);
  const bool own_padding = options.margin.has_value() || !options.inner_margin;
  const float lines = multiline ? static_cast<float>(rows) : 1.0f;
  const float height = font->FontSize * lines + 2.0f * padding.y;
  const float text_width = std::isfinite(options.width) && options.width > 0.0f ? options.width : available_size(ui).x;
  // A multi-line edit's margin lies outside its text width; a single-line edit's inside.
  const float width = multiline ? text_width + 2.0f * padding.x : text_width;
  const Rect rect = layout_next_rect(ui, {width, height});
  layout_advance(ui, rect);
  register_widget(ui, id, rect, Sense::focusable());

  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = Sense::focusable();
  r.enabled = ui.enabled;
  const FocusSeen seen = focus_observe(ctx, id);
  r.has_focus = seen.has_focus;
  r.gained_focus = seen.gained;

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushOverrideID(to_imgui_id(id));
  const ImGuiID edit_id = window->GetID("##edit");
  const bool was_active = g.ActiveId == edit_id;
  if (!r.has_focus && g.ActiveId == edit_id) ImGui::ClearActiveID();
  // The kit focus just arrived: ImGui activates the edit in this very call, as it does for its own tabbing.
  const bool activate = r.gained_focus && ui.enabled && g.ActiveId != edit_id;
  if (activate) g.NavActivateInputId = edit_id;
  ImGuiIO& io = ImGui::GetIO();
  // Only a call that can start the edit copies the caller's text.
  const bool may_start = g.ActiveId != edit_id && ui.enabled &&
                         (activate || g.NavActivateId == edit_id || (io.MouseClicked[0] && rect.contains(from_im(io.MousePos))));
  std::optional<std::string> before;
  if (may_start) before = text;

  // The edit's own ItemAdd makes the same clip test.
  r.visible = !ImGui::IsClippedEx(to_im(rect), edit_id) && is_rect_visible(ui, rect);
  window->DC.CursorPos = to_im(rect.min);
  ImGui::SetNextItemWidth(rect.width());
  if (options.font != nullptr) ImGui::PushFont(options.font);
  if (!options.frame) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  }
  if (own_padding) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
  if (options.hint_color) ImGui::PushStyleColor(ImGuiCol_TextDisabled, to_imgui(*options.hint_color));
  // ImGui ignores typed characters in the frame a keyboard activation starts an edit; they are handed to it
  // again in the next frame instead of being lost. A click that starts the edit holds them over too, so the
  // text ImGui writes back in the starting call is its own form of the caller's, with nothing typed.
  if (may_start && !io.InputQueueCharacters.empty()) {
    ctx.carry.held_characters.insert(ctx.carry.held_characters.end(), io.InputQueueCharacters.begin(),
                                     io.InputQueueCharacters.end());
    io.InputQueueCharacters.resize(0);
    request_repaint(ctx);
  }
  const std::string hint(options.hint);
  // Not being edited and not starting to: ImGui only draws the text, so it gets what is in view.
  const bool shown_only = multiline && !was_active && !may_start && g.ActiveId != edit_id;
  if (shown_only) {
    std::string shown = text_edit_visible_lines(text, *ImGui::GetFont(), ImGui::GetFontSize() / ImGui::GetFont()->FontSize,
                                      rect.width() - 2.0f * padding.x);
    (void)input_text_multiline("##edit", hint.c_str(), shown, to_im(rect.size()), true);
  } else if (multiline) {
    r.changed = input_text_multiline("##edit", hint.c_str(), text, to_im(rect.size()), options.read_only);
  } else {
    const ImGuiInputTextFlags flags = (options.password ? ImGuiInputTextFlags_Password : ImGuiInputTextFlags_None) |
                                      (options.read_only ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_None);
    const MaskGlyph mask(options.password && !text.empty() ? ImGui::GetFont() : nullptr);
    r.changed = ImGui::InputTextWithHint("##edit", hint.c_str(), &text, flags);
  }
  if (options.hint_color) ImGui::PopStyleColor();
  if (own_padding) ImGui::PopStyleVar();
  if (!options.frame) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  if (options.font != nullptr) ImGui::PopFont();
  if (activate && g.NavActivateInputId == edit_id) g.NavActivateInputId = 0;
  r.hovered = ImGui::IsItemHovered();
  const bool activated = ImGui::IsItemActivated();
  const bool deactivated = ImGui::IsItemDeactivated();
  ImGui::PopID();
  // An activation the call could not foresee began the edit on the shown copy: it gets the whole text.
  if (shown_only && g.ActiveId == edit_id) text_edit_replace_active(ui, id, text);
  const bool active = g.ActiveId == edit_id;
  ImGuiInputTextState* started = active && !was_active && g.InputTextState.ID == edit_id ? &g.InputTextState : nullptr;
  keep_pristine(ctx, id, text, was_active, active, started, before, r.changed);

  if (activated && !r.has_focus) {
    focus_request(ctx, id);
    const FocusSeen now = focus_observe(ctx, id);
    r.has_focus = now.has_focus;
    r.gained_focus = now.gained;
  }
  if (deactivated && ctx.focus.focused == id) {
    focus_drop(ctx);
    r.has_focus = false;
  }
  if (g.ActiveId == edit_id) ctx.focus.text_edit_active = true;
  return r;
}

}  // namespace

Response text_edit_singleline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options) {
  return text_edit_run(ui, id, text, options, 0);
}

Response text_edit_multiline(Ui& ui, WidgetId id, std::string& text, const TextEditOptions& options,
                             std::size_t rows) {
  return text_edit_run(ui, id, text, options, std::max<std::size_t>(rows, 1));
}

void text_edit_replace_active(Ui& ui, WidgetId id, std::string_view text) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushOverrideID(to_imgui_id(id));
  const ImGuiID edit_id = window->GetID("##edit");
  ImGui::PopID();
  ImGuiInputTextState& state = g.InputTextState;
  if (g.ActiveId != edit_id || state.ID != edit_id) return;
  // The kit set the text: what the edit began with no longer matters.
  ui.ctx->memory.remove<EditPristine>(pristine_id(id));
  state.TextW.resize(static_cast<int>(text.size()) + 1);
  state.CurLenW = ImTextStrFromUtf8(state.TextW.Data, state.TextW.Size, text.data(), text.data() + text.size());
  state.TextA.resize(static_cast<int>(text.size()) + 1);
  if (!text.empty()) std::memcpy(state.TextA.Data, text.data(), text.size());
  state.TextA[static_cast<int>(text.size())] = 0;
  state.CurLenA = static_cast<int>(text.size());
  state.TextAIsValid = true;
  state.Stb.cursor = state.Stb.select_start = state.Stb.select_end = state.CurLenW;
}

bool text_edit_wants_keyboard(const KitContext& ctx) {
  ScopedImGuiContext scope(ctx.imgui);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // ImGui keeps the active item across frames; it is a text edit's when the text edit state belongs to it.
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

}  // namespace zintu
