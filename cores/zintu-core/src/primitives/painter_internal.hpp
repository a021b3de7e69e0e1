// Internal to the kit's sources: the lowering steps that the painter shares with text and the rounded fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "primitives/fn_ref.hpp"
#include "primitives/painter.hpp"

struct ImDrawList;

namespace zintu {

// The triangles of a mesh into the draw list (white-pixel uv), in pieces below 65,536 vertices. Nothing when a
// vertex is not finite; a triangle with an index past the vertices is dropped.
void lower_mesh(ImDrawList* dl, std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices);

// One row of a vertical strip: a horizontal span at height y in one colour.
struct StripRow {
  float y;
  float left;
  float right;
  Color color;
};

// The mesh of a strip: each row's left and right vertex, and two triangles between each row and the next.
// Empty below two rows.
MeshShape strip_mesh(std::span<const StripRow> rows);

// painter_add_shape(painter, strip_mesh(rows)), with the same fading, clip, lowering and log entry, but
// without building the mesh when the painter neither logs nor fades (the gradient fill, many times a frame).
void painter_add_strip(const Painter& painter, std::span<const StripRow> rows);

// A laid-out text's pieces into the draw list, every colour times alpha. Nothing for a layout without a font.
void lower_text(ImDrawList* dl, const TextShape& shape, float alpha);

// [SECTION] Kept lowerings
//
// The same shape at the same size gives the same triangles wherever it is painted and in whatever colour: an
// icon, a button's shadow or its body are lowered once and what reached the draw list is kept, with each vertex
// marked as the colour, the colour at alpha 0 or clear, and played back moved and in the colour of the call.
// A kept lowering is only used where it is what the lowering itself would give: recorded vertices that use a
// texture other than the white pixel and the atlas's baked lines, a colour outside those three, or a draw
// command of their own are not kept (the call lowers every time); the key holds the draw list's anti-aliasing
// flags, fringe and circle tolerance. Played back at the place it was recorded, the vertices are the recorded
// ones bit for bit; moved, each position is the recorded one plus the move, which differs from lowering there
// by float rounding (ImGui's fringe normals amplify it at sharp joins: up to a few thousandths of a pixel,
// below the rasteriser's 1/256 pixel). Painters with a shape log never use them. UI thread only.

// What fixes a lowering's geometry apart from its place and colour: the caller's kind and up to six words
// (sizes as float bits, ids, flags).
struct LoweringKey {
  std::uint32_t kind = 0;
  std::array<std::uint32_t, 6> words{};
  friend bool operator==(const LoweringKey&, const LoweringKey&) = default;
};

// The kinds in use; each caller keeps to its own.
inline constexpr std::uint32_t kKeptRect = 1;
inline constexpr std::uint32_t kKeptCircle = 2;
inline constexpr std::uint32_t kKeptIcon = 3;

// Adds what `draw` adds (shapes through painter_add_shape on this painter, all in `colour` before the
// painter's opacity and fading, their geometry fixed by key and moving with origin), or plays back what it
// added last time under the same key. Draws directly when the painter logs, paints nothing, narrows the draw
// list's clip, or the faded colour is transparent.
void painter_add_kept(const Painter& painter, const LoweringKey& key, Vec2 origin, Color colour, FnRef<void()> draw);

// Forgets every kept lowering and the playback count (tests compare against a fresh recording).
void clear_kept_lowerings();
// The lowerings recorded, how many of them can be played back, and the playbacks since the last clear.
struct KeptLoweringCounts {
  std::size_t kept = 0;
  std::size_t usable = 0;
  std::size_t played = 0;
};
KeptLoweringCounts kept_lowering_counts();

}  // namespace zintu
