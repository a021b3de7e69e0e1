// Internal to the kit's sources: the lowering steps that the painter shares with text and the rounded fills.
#pragma once

#include <cstdint>
#include <span>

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

}  // namespace zintu
