// The painter: the shapes every kit widget and icon draws with, how they reach Dear ImGui's draw list, and the
// shape log that headless tests read.
//
// [SECTION] Shapes
// [SECTION] Painting
//
// A shape is a plain record (icons build several per frame without caching). painter_add_shape applies the
// painter's opacity and the region's disabled fading to the shape's colours, records it in the context's shape
// log when one is on, and lowers it to ImGui primitives clipped to the painter's clip rectangle:
//   rectangle  one PathArcTo per corner; the stroke is placed by moving the edges and radii by half its width;
//              a blurred rectangle is a feathered mesh (solid core plus a ring whose alpha falls to 0)
//   path       AddConvexPolyFilled (a filled path must be convex: callers split concave shapes) and AddPolyline
//   mesh       PrimReserve with the white-pixel uv, split into pieces below 65,536 vertices (ImDrawIdx is 16-bit)
//   text       the laid-out text's pieces in their colours
// Shapes with NaN or infinite coordinates, negative sizes or a non-positive stroke width lose the part that is
// undefined (or everything); nothing non-finite reaches the draw list. Without a shape log, a rectangle or
// circle in one colour (a fill or a stroke) is lowered once per size and its triangles are played back moved and
// recoloured after that (painter_internal.hpp, kept lowerings). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/style.hpp"

namespace zintu {

struct Painter;
struct TextLayout;

// [SECTION] Shapes

// Four corner radii in whole points: top-left, top-right, bottom-left, bottom-right.
struct CornerRadius {
  std::uint8_t nw = 0;
  std::uint8_t ne = 0;
  std::uint8_t sw = 0;
  std::uint8_t se = 0;
  static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
  friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

// A box shadow: colour, offset, blur width and spread in points.
struct Shadow {
  Color color;
  std::int8_t offset_x = 0;
  std::int8_t offset_y = 0;
  std::uint8_t blur = 0;
  std::uint8_t spread = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Where a rectangle's stroke lies relative to its edge.
enum class StrokeKind : std::uint8_t { Inside, Middle, Outside };

// Points in order; closed joins the last to the first. The stroke is centred on the line.
struct PathShape {
  std::vector<Vec2> points;
  bool closed = false;
  Color fill;
  Stroke stroke;
  friend bool operator==(const PathShape&, const PathShape&) = default;
};

struct CircleShape {
  Vec2 center;
  float radius = 0.0f;
  Color fill;
  Stroke stroke;
  friend bool operator==(const CircleShape&, const CircleShape&) = default;
};

struct LineSegmentShape {
  Vec2 from;
  Vec2 to;
  Stroke stroke;
  friend bool operator==(const LineSegmentShape&, const LineSegmentShape&) = default;
};

struct RectShape {
  Rect rect;
  CornerRadius corner_radius;
  Color fill;
  Stroke stroke;
  StrokeKind stroke_kind = StrokeKind::Inside;
  float blur = 0.0f;  // the width over which the edge fades out, centred on the edge
  friend bool operator==(const RectShape&, const RectShape&) = default;
};

// A vertex of a mesh: position, texture coordinate (ignored: meshes use the white pixel) and colour.
struct MeshVertex {
  Vec2 pos;
  Vec2 uv;
  Color color;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

// Triangles over the vertices, three 32-bit indices each. A triangle with an index past the vertices is
// dropped.
struct MeshShape {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  friend bool operator==(const MeshShape&, const MeshShape&) = default;
};

// A laid-out text at a position (its top-left). Pieces laid out in kPlaceholderColor take fallback_color; an
// override colour replaces every piece's colour.
struct TextShape {
  Vec2 pos;
  std::shared_ptr<const TextLayout> layout;
  Color fallback_color;
  std::optional<Color> override_color;
  friend bool operator==(const TextShape&, const TextShape&) = default;
};

using Shape = std::variant<PathShape, CircleShape, LineSegmentShape, RectShape, MeshShape, TextShape>;

// The shapes painted in one pass, in order, as painter_add_shape added them (colours after opacity and fading,
// before clipping). The context keeps one while its shape_log is set; every pass starts it empty.
struct ShapeLog {
  std::vector<Shape> shapes;
};

// [SECTION] Painting

// Adds one shape to the painter's layer after applying the painter's opacity and fading; adds nothing when the
// painter is fully transparent, has no visible clip rectangle or draws nowhere. Never fails.
void painter_add_shape(const Painter& painter, Shape shape);

// The filled rectangle of a box shadow: rect moved by the offset and grown by the spread on every side, each
// radius plus the spread (saturating at 255), filled with the shadow's colour, no stroke, its edge blurred over
// the shadow's blur. Pure.
RectShape shadow_shape(const Shadow& shadow, const Rect& rect, CornerRadius corner_radius);

// The painter's effective alpha factor (opacity times fading, 0 when it paints nothing).
float painter_alpha(const Painter& painter);

}  // namespace zintu
