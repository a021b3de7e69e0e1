#include "primitives/painter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <unordered_map>

#include "primitives/imgui_glue.hpp"
#include "primitives/painter_internal.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const Rect& r) { return finite(r.min) && finite(r.max); }

// A usable stroke: a finite positive width and some alpha.
bool strokes(const Stroke& s) { return std::isfinite(s.width) && s.width > 0.0f && s.color.a > 0; }

Color faded(Color c, float alpha) { return alpha >= 1.0f ? c : color_scale(c, alpha); }
void fade(Stroke& s, float alpha) { s.color = faded(s.color, alpha); }

struct Radii {
  float nw, ne, sw, se;
};

// The radii clamped to half the shorter side (and to 0 from below).
Radii clamp_radii(Radii r, const Rect& rect) {
  const float m = std::max(std::min(rect.width(), rect.height()) * 0.5f, 0.0f);
  auto c = [m](float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, m); };
  return {c(r.nw), c(r.ne), c(r.sw), c(r.se)};
}

Radii grown(Radii r, float by) { return {r.nw + by, r.ne + by, r.sw + by, r.se + by}; }

Rect grow_rect(const Rect& r, float by) { return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}}; }

// Dear ImGui 1.86 picks the segments of a circle or arc from a table indexed by the radius rounded up: the entry
// for a radius below a millionth of a pixel is 0, which it divides by, and a radius of 2^31 or more overflows
// the index. Such radii get what the toolkit would give them: no curve below the floor (a point covers no
// pixel), its own cap of 512 segments above kLargeRadius.
constexpr float kSmallestRadius = 1e-6f;
constexpr float kLargeRadius = 1e6f;
constexpr int kLargeCircleSegments = 512;

int circle_segments(float radius) { return radius >= kLargeRadius ? kLargeCircleSegments : 0; }

// The outline of a rounded rectangle into the draw list's path, clockwise on screen, one arc per corner.
void rounded_rect_path(ImDrawList* dl, const Rect& r, const Radii& rad) {
  constexpr float pi = std::numbers::pi_v<float>;
  auto corner = [dl](float cx, float cy, float radius, float a0, float a1, ImVec2 sharp) {
    if (radius >= kSmallestRadius) {
      dl->PathArcTo(ImVec2(cx, cy), radius, a0, a1, circle_segments(radius) / 4);
    } else {
      dl->PathLineTo(sharp);
    }
  };
  corner(r.min.x + rad.nw, r.min.y + rad.nw, rad.nw, pi, pi * 1.5f, ImVec2(r.min.x, r.min.y));
  corner(r.max.x - rad.ne, r.min.y + rad.ne, rad.ne, pi * 1.5f, pi * 2.0f, ImVec2(r.max.x, r.min.y));
  corner(r.max.x - rad.se, r.max.y - rad.se, rad.se, 0.0f, pi * 0.5f, ImVec2(r.max.x, r.max.y));
  corner(r.min.x + rad.sw, r.max.y - rad.sw, rad.sw, pi * 0.5f, pi, ImVec2(r.min.x, r.max.y));
}

// A blurred fill: the rounded rectangle shrunk by half the blur as a solid fan, and a ring from its outline
// out to half the blur beyond the edge whose alpha falls to 0.
void lower_feathered(ImDrawList* dl, const Rect& rect, const Radii& radii, Color fill, float blur) {
  const float half_side = std::min(rect.width(), rect.height()) * 0.5f;
  const float shrink = std::min(blur * 0.5f, half_side);
  const Rect core = grow_rect(rect, -shrink);
  rounded_rect_path(dl, core, clamp_radii(grown(radii, -shrink), core));
  // Scratch lists kept by the thread (the UI thread) from one blurred fill to the next: a frame paints many small
  // shadows, and allocating three lists for each showed in the passes' time.
  static thread_local std::vector<ImVec2> pts;
  static thread_local std::vector<MeshVertex> vertices;
  static thread_local std::vector<std::uint32_t> indices;
  pts.clear();
  vertices.clear();
  indices.clear();
  pts.reserve(static_cast<std::size_t>(dl->_Path.Size));
  for (const ImVec2& p : dl->_Path) {
    if (pts.empty() || std::fabs(p.x - pts.back().x) + std::fabs(p.y - pts.back().y) > 1e-3f) pts.push_back(p);
  }
  dl->PathClear();
  while (pts.size() > 1 &&
         std::fabs(pts.front().x - pts.back().x) + std::fabs(pts.front().y - pts.back().y) <= 1e-3f) {
    pts.pop_back();
  }
  const std::size_t n = pts.size();
  if (n < 2) return;
  const float reach = shrink + blur * 0.5f;
  auto edge_normal = [&](std::size_t i) {
    const ImVec2 a = pts[i];
    const ImVec2 b = pts[(i + 1) % n];
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    return len > 0.0f ? ImVec2(dy / len, -dx / len) : ImVec2(0, 0);
  };
  vertices.reserve(2 * n + 1);
  indices.reserve(n * 9);
  const Color clear{0, 0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 before = edge_normal((i + n - 1) % n);
    const ImVec2 after = edge_normal(i);
    ImVec2 nrm(before.x + after.x, before.y + after.y);
    const float len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y);
    if (len > 0.0f) nrm = ImVec2(nrm.x / len, nrm.y / len);
    // Keep the ring's width at sharp corners (a miter, limited).
    const float cosine = std::max(nrm.x * after.x + nrm.y * after.y, 0.25f);
    const float d = reach / cosine;
    vertices.push_back({{pts[i].x, pts[i].y}, {}, fill});
    vertices.push_back({{pts[i].x + nrm.x * d, pts[i].y + nrm.y * d}, {}, clear});
  }
  const auto inner = [](std::size_t i) { return static_cast<std::uint32_t>(2 * i); };
  const auto outer = [](std::size_t i) { return static_cast<std::uint32_t>(2 * i + 1); };
  for (std::size_t i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {inner(0), inner(i), inner(i + 1)});
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    indices.insert(indices.end(), {inner(i), outer(i), outer(j), inner(i), outer(j), inner(j)});
  }
  lower_mesh(dl, vertices, indices);
}

void lower(ImDrawList* dl, const RectShape& s) {
  if (!finite(s.rect) || !(s.rect.width() > 0.0f) || !(s.rect.height() > 0.0f)) return;
  const Radii radii = clamp_radii({static_cast<float>(s.corner_radius.nw), static_cast<float>(s.corner_radius.ne),
                                   static_cast<float>(s.corner_radius.sw), static_cast<float>(s.corner_radius.se)},
                                  s.rect);
  if (s.fill.a > 0) {
    const float blur = sanitize_length(s.blur);
    if (blur > 0.0f) {
      lower_feathered(dl, s.rect, radii, s.fill, blur);
    } else {
      rounded_rect_path(dl, s.rect, radii);
      dl->PathFillConvex(to_imgui(s.fill));
    }
  }
  if (strokes(s.stroke)) {
    const float w = s.stroke.width;
    const float offset = s.stroke_kind == StrokeKind::Inside ? -w * 0.5f
                         : s.stroke_kind == StrokeKind::Outside ? w * 0.5f
                                                                : 0.0f;
    const Rect line = grow_rect(s.rect, offset);
    if (!(line.width() >= 0.0f) || !(line.height() >= 0.0f)) return;
    rounded_rect_path(dl, line, clamp_radii(grown(radii, offset), line));
    dl->PathStroke(to_imgui(s.stroke.color), ImDrawFlags_Closed, w);
  }
}

void lower(ImDrawList* dl, const CircleShape& s) {
  if (!finite(s.center) || !std::isfinite(s.radius) || !(s.radius >= kSmallestRadius)) return;
  const int segments = circle_segments(s.radius);
  if (s.fill.a > 0) dl->AddCircleFilled(to_im(s.center), s.radius, to_imgui(s.fill), segments);
  if (strokes(s.stroke)) dl->AddCircle(to_im(s.center), s.radius, to_imgui(s.stroke.color), segments, s.stroke.width);
}

void lower(ImDrawList* dl, const LineSegmentShape& s) {
  if (!finite(s.from) || !finite(s.to) || !strokes(s.stroke)) return;
  dl->AddLine(to_im(s.from), to_im(s.to), to_imgui(s.stroke.color), s.stroke.width);
}

void lower(ImDrawList* dl, const PathShape& s) {
  if (!std::all_of(s.points.begin(), s.points.end(), [](Vec2 p) { return finite(p); })) return;
  if (s.fill.a > 0 && s.points.size() >= 3) {
    for (Vec2 p : s.points) dl->PathLineTo(to_im(p));
    dl->PathFillConvex(to_imgui(s.fill));
  }
  if (strokes(s.stroke) && s.points.size() >= 2) {
    for (Vec2 p : s.points) dl->PathLineTo(to_im(p));
    dl->PathStroke(to_imgui(s.stroke.color), s.closed ? ImDrawFlags_Closed : ImDrawFlags_None, s.stroke.width);
  }
}

void lower(ImDrawList* dl, const MeshShape& s) { lower_mesh(dl, s.vertices, s.indices); }

}  // namespace

void lower_mesh(ImDrawList* dl, std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices) {
  if (!std::all_of(vertices.begin(), vertices.end(), [](const MeshVertex& v) { return finite(v.pos); })) return;
  const std::size_t n = vertices.size();
  const std::size_t triangles = indices.size() / 3;
  auto valid = [&](std::size_t t) {
    return indices[3 * t] < n && indices[3 * t + 1] < n && indices[3 * t + 2] < n;
  };
  const ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // Neighbouring vertices mostly share a colour (a gradient row, a feathered ring): convert each once.
  Color last_color{0, 0, 0, 0};
  std::uint32_t last_col = 0;
  const auto col = [&](Color c) {
    if (!(c == last_color)) {
      last_color = c;
      last_col = to_imgui(c);
    }
    return last_col;
  };
  // The most vertices one piece may hold: its indices must fit ImDrawIdx.
  constexpr std::size_t kPiece = std::numeric_limits<ImDrawIdx>::max();
  if (n <= kPiece) {
    std::size_t kept = 0;
    for (std::size_t t = 0; t < triangles; ++t) kept += valid(t) ? 1 : 0;
    if (kept == 0) return;
    dl->PrimReserve(static_cast<int>(kept * 3), static_cast<int>(n));
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (const MeshVertex& v : vertices) {
      dl->_VtxWritePtr->pos = to_im(v.pos);
      dl->_VtxWritePtr->uv = uv;
      dl->_VtxWritePtr->col = col(v.color);
      ++dl->_VtxWritePtr;
    }
    for (std::size_t t = 0; t < triangles; ++t) {
      if (!valid(t)) continue;
      for (int k = 0; k < 3; ++k) *dl->_IdxWritePtr++ = static_cast<ImDrawIdx>(base + indices[3 * t + k]);
    }
    dl->_VtxCurrentIdx += static_cast<unsigned int>(n);
    return;
  }
  // A large mesh goes in pieces of whole triangles, each with its own copy of the vertices it uses.
  constexpr std::uint32_t kUnmapped = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> local(n, kUnmapped);
  std::vector<std::uint32_t> used;
  std::vector<std::uint32_t> piece_indices;
  auto flush = [&] {
    if (piece_indices.empty()) return;
    dl->PrimReserve(static_cast<int>(piece_indices.size()), static_cast<int>(used.size()));
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (std::uint32_t g : used) {
      dl->_VtxWritePtr->pos = to_im(vertices[g].pos);
      dl->_VtxWritePtr->uv = uv;
      dl->_VtxWritePtr->col = col(vertices[g].color);
      ++dl->_VtxWritePtr;
      local[g] = kUnmapped;
    }
    for (std::uint32_t i : piece_indices) *dl->_IdxWritePtr++ = static_cast<ImDrawIdx>(base + i);
    dl->_VtxCurrentIdx += static_cast<unsigned int>(used.size());
    used.clear();
    piece_indices.clear();
  };
  for (std::size_t t = 0; t < triangles; ++t) {
    if (!valid(t)) continue;
    if (used.size() + 3 > kPiece) flush();
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t g = indices[3 * t + k];
      if (local[g] == kUnmapped) {
        local[g] = static_cast<std::uint32_t>(used.size());
        used.push_back(g);
      }
      piece_indices.push_back(local[g]);
    }
  }
  flush();
}

// [SECTION] Kept lowerings

namespace {

// A recorded lowering: its vertices where it was recorded, each one's colour class and texture coordinate, and
// its indices from the first vertex. Unusable when the recording was not a plain run of vertices in the call's
// colour on the white pixel or the atlas's line texture.
struct KeptLowering {
  bool usable = false;
  bool textured = false;  // some vertex lies on the line texture
  Vec2 origin;
  std::uint32_t col = 0;  // the colour and white pixel it was recorded with
  ImVec2 white;
  std::vector<ImDrawVert> vertices;  // as recorded
  std::vector<std::uint8_t> classes;  // kClear, kTransparentColour or kSolidColour
  std::vector<std::uint8_t> uvs;      // 0: the white pixel; 1 + 2k: line k's left end; 2 + 2k: its right end
  std::vector<ImDrawIdx> indices;
};

// Thin anti-aliased lines of whole widths take their texture coordinates from the atlas's baked lines (each
// row k: left u, right u and the row's v). A coordinate is kept as which row and end, so that a rebuilt atlas
// is read afresh; -1 for one that is neither the white pixel nor a line end.
int uv_class(const ImDrawListSharedData& data, ImVec2 uv) {
  if (uv.x == data.TexUvWhitePixel.x && uv.y == data.TexUvWhitePixel.y) return 0;
  if (data.TexUvLines == nullptr) return -1;
  for (int k = 0; k <= IM_DRAWLIST_TEX_LINES_WIDTH_MAX; ++k) {
    const ImVec4& line = data.TexUvLines[k];
    if (uv.y != line.y || line.y != line.w) continue;
    if (uv.x == line.x) return 1 + 2 * k;
    if (uv.x == line.z) return 2 + 2 * k;
  }
  return -1;
}

ImVec2 uv_of(const ImDrawListSharedData& data, std::uint8_t c) {
  if (c == 0) return data.TexUvWhitePixel;
  const ImVec4& line = data.TexUvLines[(c - 1) / 2];
  return {c % 2 == 1 ? line.x : line.z, line.y};
}

constexpr std::uint8_t kClear = 0;
constexpr std::uint8_t kTransparentColour = 1;
constexpr std::uint8_t kSolidColour = 2;

// The caller's key with what the draw list adds to the geometry: its flags, fringe and circle tolerance, and
// whether the colour's channels are 0 (its transparent form is then also the clear vertex).
struct KeptKey {
  LoweringKey shape;
  std::uint32_t flags = 0;
  std::uint32_t fringe = 0;
  std::uint32_t circle_error = 0;
  bool black = false;
  friend bool operator==(const KeptKey&, const KeptKey&) = default;
};

struct KeptKeyHash {
  std::size_t operator()(const KeptKey& k) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ k.shape.kind;
    const auto mix = [&h](std::uint64_t v) {
      h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h *= 0xFF51AFD7ED558CCDull;
    };
    for (std::uint32_t w : k.shape.words) mix(w);
    mix(k.flags);
    mix(k.fringe);
    mix(k.circle_error);
    mix(k.black ? 1 : 0);
    return static_cast<std::size_t>(h ^ (h >> 33));
  }
};

// The kept lowerings of the thread (the UI thread). A screen's shapes come in a few hundred sizes; past this
// many (a long scroll through rows of varying widths) the table starts again rather than grow.
constexpr std::size_t kMostKept = 4096;

struct KeptLowerings {
  std::unordered_map<KeptKey, KeptLowering, KeptKeyHash> table;
  int recording = 0;  // lowerings inside a recording are recorded with it, not kept on their own
  std::size_t played = 0;
};

KeptLowerings& kept_lowerings() {
  static thread_local KeptLowerings kept;
  return kept;
}

// Keeps what lower wrote into the draw list since the marks, when it can be played back as the lowering.
void keep_recording(KeptLowering& out, const ImDrawList* dl, int vtx_mark, int idx_mark, int cmd_mark,
                    unsigned int current_mark, Vec2 origin, std::uint32_t col) {
  out.usable = false;
  const int written = dl->VtxBuffer.Size - vtx_mark;
  if (dl->CmdBuffer.Size != cmd_mark || written < 0 ||
      dl->_VtxCurrentIdx - current_mark != static_cast<unsigned int>(written)) {
    return;
  }
  const std::uint32_t col_trans = col & ~IM_COL32_A_MASK;
  out.vertices.clear();
  out.classes.clear();
  out.uvs.clear();
  out.indices.clear();
  out.textured = false;
  out.vertices.reserve(static_cast<std::size_t>(written));
  out.classes.reserve(static_cast<std::size_t>(written));
  out.uvs.reserve(static_cast<std::size_t>(written));
  for (int i = vtx_mark; i < dl->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = dl->VtxBuffer[i];
    const int uv = uv_class(*dl->_Data, v.uv);
    if (uv < 0) return;
    out.uvs.push_back(static_cast<std::uint8_t>(uv));
    out.textured = out.textured || uv != 0;
    std::uint8_t c = 0;
    if (v.col == col) {
      c = kSolidColour;
    } else if (v.col == col_trans) {
      c = kTransparentColour;
    } else if (v.col == 0) {
      c = kClear;
    } else {
      return;
    }
    out.vertices.push_back(v);
    out.classes.push_back(c);
  }
  out.indices.reserve(static_cast<std::size_t>(dl->IdxBuffer.Size - idx_mark));
  for (int i = idx_mark; i < dl->IdxBuffer.Size; ++i) {
    const unsigned int idx = dl->IdxBuffer[i];
    if (idx < current_mark || idx - current_mark >= static_cast<unsigned int>(written)) return;
    out.indices.push_back(static_cast<ImDrawIdx>(idx - current_mark));
  }
  out.origin = origin;
  out.col = col;
  out.white = dl->_Data->TexUvWhitePixel;
  out.usable = true;
}

// Writes a kept lowering into the draw list at origin in col: where and as it was recorded (a steady screen), a
// copy of the recorded vertices.
void play_back(ImDrawList* dl, const KeptLowering& kept, Vec2 origin, std::uint32_t col) {
  const std::size_t n = kept.vertices.size();
  if (n == 0 || kept.indices.empty()) return;
  dl->PrimReserve(static_cast<int>(kept.indices.size()), static_cast<int>(n));
  const std::uint32_t cols[3] = {0u, col & ~IM_COL32_A_MASK, col};
  const ImDrawListSharedData& data = *dl->_Data;
  const ImVec2 white = data.TexUvWhitePixel;
  const float dx = origin.x - kept.origin.x;
  const float dy = origin.y - kept.origin.y;
  ImDrawVert* out = dl->_VtxWritePtr;
  if (dx == 0.0f && dy == 0.0f && col == kept.col && !kept.textured && white.x == kept.white.x &&
      white.y == kept.white.y) {
    std::memcpy(out, kept.vertices.data(), n * sizeof(ImDrawVert));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const ImVec2 p = kept.vertices[i].pos;
      out[i].pos = ImVec2(p.x + dx, p.y + dy);
      out[i].uv = kept.textured ? uv_of(data, kept.uvs[i]) : white;
      out[i].col = cols[kept.classes[i]];
    }
  }
  dl->_VtxWritePtr = out + n;
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  ImDrawIdx* idx = dl->_IdxWritePtr;
  for (const ImDrawIdx i : kept.indices) *idx++ = static_cast<ImDrawIdx>(base + i);
  dl->_IdxWritePtr = idx;
  dl->_VtxCurrentIdx += static_cast<unsigned int>(n);
}

// Runs lower (which writes into dl in col, its geometry fixed by key, moving with origin) or plays back its
// kept recording.
template <class Lower>
void lower_kept(ImDrawList* dl, const LoweringKey& key, Vec2 origin, std::uint32_t col, Lower&& lower) {
  KeptLowerings& kept = kept_lowerings();
  if (kept.recording > 0 || (col & IM_COL32_A_MASK) == 0 || !finite(origin)) {
    lower();
    return;
  }
  const KeptKey k{key, static_cast<std::uint32_t>(dl->Flags), std::bit_cast<std::uint32_t>(dl->_FringeScale),
                  std::bit_cast<std::uint32_t>(dl->_Data->CircleSegmentMaxError),
                  (col & ~IM_COL32_A_MASK) == 0};
  if (const auto it = kept.table.find(k); it != kept.table.end()) {
    // Past the 16-bit indices' end the lowering itself starts a new vertex offset; it runs as it is.
    if (it->second.usable && dl->_VtxCurrentIdx + it->second.vertices.size() < (1u << 16)) {
      play_back(dl, it->second, origin, col);
      ++kept.played;
    } else {
      lower();
    }
    return;
  }
  if (kept.table.size() >= kMostKept) kept.table.clear();
  const int vtx_mark = dl->VtxBuffer.Size;
  const int idx_mark = dl->IdxBuffer.Size;
  const int cmd_mark = dl->CmdBuffer.Size;
  const unsigned int current_mark = dl->_VtxCurrentIdx;
  ++kept.recording;
  lower();
  --kept.recording;
  keep_recording(kept.table[k], dl, vtx_mark, idx_mark, cmd_mark, current_mark, origin, col);
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A shape in one colour (a fill or a stroke, not both) with a finite place through its kept lowering; words
// gives what fixes its geometry besides the place, for a fill or for a stroke.
template <class S, class Words>
void lower_in_one_colour(ImDrawList* dl, const S& s, std::uint32_t kind, Vec2 origin, bool finite_place,
                         Words&& words) {
  const bool fills = s.fill.a > 0;
  if (fills == strokes(s.stroke) || !finite_place) {
    lower(dl, s);
    return;
  }
  lower_kept(dl, LoweringKey{kind, words(fills)}, origin, to_imgui(fills ? s.fill : s.stroke.color),
             [&] { lower(dl, s); });
}

void lower_rect(ImDrawList* dl, const RectShape& s) {
  lower_in_one_colour(dl, s, kKeptRect, s.rect.min, finite(s.rect), [&](bool fills) {
    const CornerRadius& r = s.corner_radius;
    return std::array<std::uint32_t, 6>{
        bits(s.rect.width()), bits(s.rect.height()),
        static_cast<std::uint32_t>(r.nw) | static_cast<std::uint32_t>(r.ne) << 8 |
            static_cast<std::uint32_t>(r.sw) << 16 | static_cast<std::uint32_t>(r.se) << 24,
        fills ? bits(sanitize_length(s.blur)) : 0u, fills ? 0u : bits(s.stroke.width),
        fills ? 0u : 1u + static_cast<std::uint32_t>(s.stroke_kind)};
  });
}

void lower_circle(ImDrawList* dl, const CircleShape& s) {
  lower_in_one_colour(dl, s, kKeptCircle, s.center, finite(s.center), [&](bool fills) {
    return std::array<std::uint32_t, 6>{bits(s.radius), fills ? 0u : bits(s.stroke.width)};
  });
}

}  // namespace

void clear_kept_lowerings() {
  kept_lowerings().table.clear();
  kept_lowerings().played = 0;
}

KeptLoweringCounts kept_lowering_counts() {
  const KeptLowerings& kept = kept_lowerings();
  KeptLoweringCounts out;
  out.kept = kept.table.size();
  for (const auto& [key, lowering] : kept.table) out.usable += lowering.usable ? 1 : 0;
  out.played = kept.played;
  return out;
}

float painter_alpha(const Painter& painter) {
  const float a = painter.opacity * painter.fade;
  return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
}

namespace {

// Whether the painter paints at all: some alpha, a draw list and a visible, finite clip.
bool paints(const Painter& painter, float alpha) {
  if (!(alpha > 0.0f) || painter.draw_list == nullptr) return false;
  const Rect& clip = painter.clip_rect;
  return finite(clip) && clip.is_positive();
}

// Runs lower inside the painter's clip. Clipping to the painter's rectangle only changes something when the
// draw list's own clip reaches past it (every push and pop starts a new draw command).
template <class Lower>
void within_clip(const Painter& painter, Lower&& lower) {
  ImDrawList* dl = painter.draw_list;
  const Rect& clip = painter.clip_rect;
  const ImVec4& current = dl->_CmdHeader.ClipRect;
  const bool narrows =
      current.x < clip.min.x || current.y < clip.min.y || current.z > clip.max.x || current.w > clip.max.y;
  if (narrows) dl->PushClipRect(to_im(clip.min), to_im(clip.max), true);
  lower(dl);
  if (narrows) dl->PopClipRect();
}

}  // namespace

MeshShape strip_mesh(std::span<const StripRow> rows) {
  MeshShape mesh;
  if (rows.size() < 2) return mesh;
  mesh.vertices.reserve(rows.size() * 2);
  for (const StripRow& r : rows) {
    mesh.vertices.push_back({{r.left, r.y}, {}, r.color});
    mesh.vertices.push_back({{r.right, r.y}, {}, r.color});
  }
  mesh.indices.reserve((rows.size() - 1) * 6);
  for (std::uint32_t i = 0; i + 1 < rows.size(); ++i) {
    mesh.indices.insert(mesh.indices.end(), {2 * i, 2 * i + 1, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 2});
  }
  return mesh;
}

void painter_add_strip(const Painter& painter, std::span<const StripRow> rows) {
  const float alpha = painter_alpha(painter);
  // A strip too long for one piece goes the mesh's way too, which splits it.
  if (painter.log != nullptr || alpha < 1.0f || 2 * rows.size() > std::numeric_limits<ImDrawIdx>::max()) {
    painter_add_shape(painter, strip_mesh(rows));
    return;
  }
  if (!paints(painter, alpha) || rows.size() < 2) return;
  if (!std::all_of(rows.begin(), rows.end(), [](const StripRow& r) {
        return std::isfinite(r.y) && std::isfinite(r.left) && std::isfinite(r.right);
      })) {
    return;
  }
  // What lower_mesh makes of strip_mesh(rows) when it fits one piece, written without the mesh.
  within_clip(painter, [&](ImDrawList* dl) {
    const std::size_t n = rows.size();
    dl->PrimReserve(static_cast<int>((n - 1) * 6), static_cast<int>(2 * n));
    const ImVec2 uv = dl->_Data->TexUvWhitePixel;
    ImDrawVert* out = dl->_VtxWritePtr;
    for (const StripRow& r : rows) {
      const std::uint32_t col = to_imgui(r.color);
      out[0] = {ImVec2(r.left, r.y), uv, col};
      out[1] = {ImVec2(r.right, r.y), uv, col};
      out += 2;
    }
    dl->_VtxWritePtr = out;
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    ImDrawIdx* idx = dl->_IdxWritePtr;
    for (std::size_t i = 0; i + 1 < n; ++i, idx += 6) {
      const auto v = static_cast<ImDrawIdx>(base + 2 * i);
      idx[0] = v;
      idx[1] = static_cast<ImDrawIdx>(v + 1);
      idx[2] = static_cast<ImDrawIdx>(v + 3);
      idx[3] = v;
      idx[4] = static_cast<ImDrawIdx>(v + 3);
      idx[5] = static_cast<ImDrawIdx>(v + 2);
    }
    dl->_IdxWritePtr = idx;
    dl->_VtxCurrentIdx += static_cast<unsigned int>(2 * n);
  });
}

void painter_add_shape(const Painter& painter, Shape shape) {
  const float alpha = painter_alpha(painter);
  if (!paints(painter, alpha)) return;
  std::visit(
      [alpha](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PathShape> || std::is_same_v<S, CircleShape> ||
                      std::is_same_v<S, RectShape>) {
          s.fill = faded(s.fill, alpha);
          fade(s.stroke, alpha);
        } else if constexpr (std::is_same_v<S, LineSegmentShape>) {
          fade(s.stroke, alpha);
        } else if constexpr (std::is_same_v<S, MeshShape>) {
          if (alpha < 1.0f) {
            for (MeshVertex& v : s.vertices) v.color = faded(v.color, alpha);
          }
        } else {
          s.fallback_color = faded(s.fallback_color, alpha);
          if (s.override_color) s.override_color = faded(*s.override_color, alpha);
        }
      },
      shape);
  const bool keeps = painter.log == nullptr;
  within_clip(painter, [&](ImDrawList* dl) {
    std::visit(
        [dl, alpha, keeps](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, TextShape>) {
            lower_text(dl, s, alpha);  // the pieces' own colours still take the factor
          } else if constexpr (std::is_same_v<S, RectShape>) {
            keeps ? lower_rect(dl, s) : lower(dl, s);
          } else if constexpr (std::is_same_v<S, CircleShape>) {
            keeps ? lower_circle(dl, s) : lower(dl, s);
          } else {
            lower(dl, s);
          }
        },
        shape);
  });
  if (painter.log != nullptr) painter.log->shapes.push_back(std::move(shape));
}

void painter_add_kept(const Painter& painter, const LoweringKey& key, Vec2 origin, Color colour, FnRef<void()> draw) {
  const float alpha = painter_alpha(painter);
  if (painter.log != nullptr || !paints(painter, alpha)) {
    draw();
    return;
  }
  // A painter clip narrower than the draw list's is pushed once around all the shapes rather than around each:
  // ImGui merges the commands of consecutive pushes of the same rectangle, so the commands are the same.
  within_clip(painter, [&](ImDrawList* dl) { lower_kept(dl, key, origin, to_imgui(faded(colour, alpha)), draw); });
}

RectShape shadow_shape(const Shadow& shadow, const Rect& rect, CornerRadius corner_radius) {
  const float spread = shadow.spread;
  const Vec2 offset{static_cast<float>(shadow.offset_x), static_cast<float>(shadow.offset_y)};
  RectShape out;
  out.rect = {{rect.min.x + offset.x - spread, rect.min.y + offset.y - spread},
              {rect.max.x + offset.x + spread, rect.max.y + offset.y + spread}};
  auto plus = [&](std::uint8_t r) { return static_cast<std::uint8_t>(std::min(255, r + shadow.spread)); };
  out.corner_radius = {plus(corner_radius.nw), plus(corner_radius.ne), plus(corner_radius.sw),
                       plus(corner_radius.se)};
  out.fill = shadow.color;
  out.blur = shadow.blur;
  return out;
}

}  // namespace zintu
