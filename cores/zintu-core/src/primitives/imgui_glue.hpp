// Internal to the kit's sources: conversions between the kit's geometry and Dear ImGui's, and the scope that
// makes a context's ImGui context current for a call (ImGui keeps its current context in a global).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "primitives/geometry.hpp"

namespace zintu {

inline ImVec2 to_im(Vec2 v) { return {v.x, v.y}; }
inline Vec2 from_im(ImVec2 v) { return {v.x, v.y}; }
inline ImRect to_im(const Rect& r) { return {to_im(r.min), to_im(r.max)}; }

class ScopedImGuiContext {
 public:
  explicit ScopedImGuiContext(ImGuiContext* ctx) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
  }
  ~ScopedImGuiContext() { ImGui::SetCurrentContext(previous_); }
  ScopedImGuiContext(const ScopedImGuiContext&) = delete;
  ScopedImGuiContext& operator=(const ScopedImGuiContext&) = delete;

 private:
  ImGuiContext* previous_;
};

}  // namespace zintu
