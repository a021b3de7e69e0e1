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

// A laid-out text's pieces into the draw list, every colour times alpha. Nothing for a layout without a font.
void lower_text(ImDrawList* dl, const TextShape& shape, float alpha);

}  // namespace zintu
