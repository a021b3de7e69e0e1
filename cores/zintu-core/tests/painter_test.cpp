// The painter and the shared painting routines, read from the painted-shape log and from the draw list that
// ImGui renders: the gradient fill's rows and colours, the shadow's rectangle, the focus ring, opacity and
// fading, degenerate shapes that must reach the draw list as nothing non-finite, and the kept lowerings that
// play shapes and icons back.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "primitives/context.hpp"
#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/painter_internal.hpp"
#include "primitives/painting.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/test_values.hpp"

namespace painter_test {

namespace {

using namespace zintu;
using zintutest::kInf;
using zintutest::kNan;
using zintutest::HeadlessKit;

// Every vertex of the rendered frame is finite, and the number of vertices.
std::size_t finite_vertex_count() {
  const ImDrawData* data = ImGui::GetDrawData();
  std::size_t count = 0;
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
      ++count;
    }
  }
  return count;
}

TEST(RoundedPath, RowsInsetsAndColoursOfAnUnevenRectangle) {
  HeadlessKit kit;
  const Rect rect{{10, 20}, {110, 60}};
  const GradientColors colors{{51, 34, 17, 128}, {102, 85, 68, 255}};
  kit.frame([&](Ui& ui) { rounded_path(ui.painter, rect, {4, 12, 0, 20}, colors); });
  const auto meshes = kit.shapes_of<MeshShape>();
  ASSERT_EQ(meshes.size(), 1u);
  const MeshShape& m = meshes[0];
  ASSERT_GE(m.vertices.size(), 4u);
  EXPECT_EQ(m.indices.size(), (m.vertices.size() / 2 - 1) * 6);
  // First row: x 14 to 98 at y 20; last row: x 10 to 90 at y 60.
  EXPECT_FLOAT_EQ(m.vertices[0].pos.y, 20.0f);
  EXPECT_FLOAT_EQ(m.vertices[0].pos.x, 14.0f);
  EXPECT_FLOAT_EQ(m.vertices[1].pos.x, 98.0f);
  EXPECT_EQ(m.vertices[0].color, colors.top);
  const MeshVertex& last_left = m.vertices[m.vertices.size() - 2];
  EXPECT_FLOAT_EQ(last_left.pos.y, 60.0f);
  EXPECT_FLOAT_EQ(last_left.pos.x, 10.0f);
  EXPECT_NEAR(m.vertices.back().pos.x, 90.0f, 1e-4f);
  EXPECT_EQ(m.vertices.back().color, colors.bottom);
  // The top band ends at y 32, where t = 0.3 and the colour is (62, 45, 28, 155).
  bool found = false;
  for (std::size_t i = 0; i < m.vertices.size(); i += 2) {
    if (std::fabs(m.vertices[i].pos.y - 32.0f) < 1e-4f) {
      found = true;
      EXPECT_EQ(m.vertices[i].color, (Color{62, 45, 28, 155}));
    }
  }
  EXPECT_TRUE(found);
  // Triangles: (2i, 2i + 1, 2i + 3) and (2i, 2i + 3, 2i + 2).
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2}));
}

// The rendered frame's vertices, indices and draw commands, for comparing two frames.
struct DrawSnapshot {
  std::vector<std::array<float, 4>> positions_and_uvs;
  std::vector<std::uint32_t> colours;
  std::vector<ImDrawIdx> indices;
  std::vector<std::array<float, 5>> commands;  // clip rectangle and element count
  bool operator==(const DrawSnapshot&) const = default;
};

DrawSnapshot snapshot_draw_data() {
  DrawSnapshot out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawVert& v : list->VtxBuffer) {
      out.positions_and_uvs.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y});
      out.colours.push_back(v.col);
    }
    out.indices.insert(out.indices.end(), list->IdxBuffer.begin(), list->IdxBuffer.end());
    for (const ImDrawCmd& c : list->CmdBuffer) {
      out.commands.push_back({c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w, static_cast<float>(c.ElemCount)});
    }
  }
  return out;
}

// The window paints without a shape log, and the gradient then skips building its mesh: what reaches the draw
// list must be what the logged mesh lowers to, vertex for vertex, under a clip and under opacity as well.
TEST(RoundedPath, PaintsTheSameWithAndWithoutTheShapeLog) {
  const struct {
    const char* name;
    Rect rect;
    CornerRadius radius;
    GradientColors colors;
    Rect clip;
    float opacity;
  } cases[] = {
      {"uneven radii", {{10, 20}, {110, 60}}, {4, 12, 0, 20}, {{51, 34, 17, 128}, {102, 85, 68, 255}}, {}, 1.0f},
      {"square corners", {{0, 0}, {100, 40}}, CornerRadius::same(0), {{0, 0, 0, 255}, {255, 255, 255, 255}}, {}, 1},
      {"corners that meet", {{0, 0}, {100, 10}}, CornerRadius::same(255), {{0, 0, 0, 0}, {40, 80, 120, 200}}, {}, 1},
      {"narrowed clip", {{10, 20}, {110, 60}}, {4, 12, 0, 20}, {{9, 9, 9, 255}, {200, 9, 9, 255}}, {{0, 0}, {50, 50}},
       1.0f},
      {"half opacity", {{10, 20}, {110, 60}}, {4, 12, 0, 20}, {{51, 34, 17, 128}, {102, 85, 68, 255}}, {}, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto paint = [&](bool logged) {
      HeadlessKit kit;
      if (!logged) kit.ctx().shape_log.reset();
      kit.frame([&](Ui& ui) {
        Painter p = ui.painter;
        if (c.clip.is_positive()) p.clip_rect = c.clip;
        p.opacity = c.opacity;
        rounded_path(p, c.rect, c.radius, c.colors);
      });
      if (logged) {
        EXPECT_EQ(kit.shapes_of<MeshShape>().size(), 1u);
      }
      return snapshot_draw_data();
    };
    const DrawSnapshot logged = paint(true);
    const DrawSnapshot unlogged = paint(false);
    EXPECT_FALSE(logged.indices.empty());
    EXPECT_EQ(logged, unlogged);
  }
}

TEST(RoundedPath, RowCountsAndDegenerateCases) {
  const GradientColors gradient{{0, 0, 0, 255}, {255, 255, 255, 255}};
  const struct {
    const char* name;
    Rect rect;
    CornerRadius radius;
    GradientColors colors;
    std::size_t meshes, rects, vertices;
  } cases[] = {
      {"four radii of 8 on 100 x 40", {{0, 0}, {100, 40}}, CornerRadius::same(8), gradient, 1, 0, 98},
      {"equal colours", {{0, 0}, {100, 40}}, CornerRadius::same(8), {{9, 9, 9, 255}, {9, 9, 9, 255}}, 0, 1, 0},
      {"half a pixel high", {{0, 0}, {100, 0.5f}}, CornerRadius::same(8), gradient, 0, 0, 0},
      {"NaN corner", {{kNan, 0}, {100, 40}}, CornerRadius::same(8), gradient, 0, 0, 0},
      {"square corners", {{0, 0}, {100, 40}}, CornerRadius::same(0), gradient, 1, 0, 66},
      {"radii above half a side", {{0, 0}, {100, 10}}, CornerRadius::same(255), gradient, 1, 0, 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessKit kit;
    kit.frame([&](Ui& ui) { rounded_path(ui.painter, c.rect, c.radius, c.colors); });
    const auto meshes = kit.shapes_of<MeshShape>();
    EXPECT_EQ(meshes.size(), c.meshes);
    EXPECT_EQ(kit.shapes_of<RectShape>().size(), c.rects);
    if (!meshes.empty()) {
      EXPECT_EQ(meshes[0].vertices.size(), c.vertices);
      EXPECT_LE(meshes[0].vertices.size(), 98u);
    }
    finite_vertex_count();
  }
}

TEST(PaintingRoutines, ShadowGrowsAndSaturatesAndTheFocusRingKeepsItsAlpha) {
  HeadlessKit kit;
  const Shadow shadow{{0, 0, 0, 90}, -1, 2, 254, 5};
  kit.frame([&](Ui& ui) {
    paint_shadow_rect(ui.painter, {{10, 10}, {50, 30}}, {254, 0, 3, 250}, shadow);
    paint_shadow_rect(ui.painter, {{10, 10}, {11, 30}}, CornerRadius::same(4), shadow);            // 1 wide
    paint_shadow_rect(ui.painter, {{10, 10}, {50, 30}}, CornerRadius::same(4), Shadow{{0, 0, 0, 0}, 1, 1, 4, 0});
    paint_focus_ring(ui.painter, {{100, 100}, {200, 130}}, {4, 253, 254, 0}, Color{100, 50, 20, 128});
  });
  const auto rects = kit.shapes_of<RectShape>();
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].rect, (Rect{{4, 7}, {54, 37}}));
  EXPECT_EQ(rects[0].corner_radius, (CornerRadius{255, 5, 8, 255}));
  EXPECT_FLOAT_EQ(rects[0].blur, 254.0f);
  EXPECT_EQ(rects[0].fill, shadow.color);
  EXPECT_EQ(rects[0].stroke.width, 0.0f);

  const RectShape& outer = rects[1];
  EXPECT_EQ(outer.rect, (Rect{{98.5f, 98.5f}, {201.5f, 131.5f}}));
  EXPECT_EQ(outer.corner_radius, (CornerRadius{6, 255, 255, 2}));
  EXPECT_EQ(outer.stroke.width, 3.0f);
  EXPECT_EQ(outer.stroke_kind, StrokeKind::Outside);
  EXPECT_EQ(outer.stroke.color, (Color{17, 9, 3, 44}));
  const RectShape& inner = rects[2];
  EXPECT_EQ(inner.rect, (Rect{{100, 100}, {200, 130}}));
  EXPECT_EQ(inner.stroke, (Stroke{1.5f, Color{100, 50, 20, 128}}));
  EXPECT_EQ(inner.stroke_kind, StrokeKind::Inside);
  EXPECT_GT(finite_vertex_count(), 0u);
}

TEST(Painter, OpacityFadingAndInvisiblePainters) {
  HeadlessKit kit;
  const Color red{200, 0, 0, 200};
  kit.frame([&](Ui& ui) {
    Painter half = ui.painter;
    half.opacity = 0.5f;
    painter_add_shape(half, CircleShape{{50, 50}, 10, red, {}});
    Painter gone = ui.painter;
    gone.opacity = 0.0f;
    painter_add_shape(gone, CircleShape{{50, 50}, 10, red, {}});
    Painter nowhere = ui.painter;
    nowhere.clip_rect = {{10, 10}, {10, 40}};
    painter_add_shape(nowhere, CircleShape{{50, 50}, 10, red, {}});
    Painter nan = ui.painter;
    nan.opacity = kNan;
    painter_add_shape(nan, CircleShape{{50, 50}, 10, red, {}});
    disabled_scope(ui, true, [&](Ui& off) { painter_add_shape(off.painter, LineSegmentShape{{0, 0}, {9, 9}, {1, red}}); });
  });
  const auto circles = kit.shapes_of<CircleShape>();
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].fill, (Color{100, 0, 0, 100}));
  const auto lines = kit.shapes_of<LineSegmentShape>();
  ASSERT_EQ(lines.size(), 1u);
  const float fade = current_style(kit.ctx())->visuals.disabled_alpha;
  EXPECT_EQ(lines[0].stroke.color, color_scale(red, fade));
}

TEST(Painter, DegenerateShapesReachTheDrawListAsNothingNonFinite) {
  HeadlessKit kit;
  const Color c{255, 255, 255, 255};
  std::size_t baseline = 0;
  kit.frame([](Ui&) {});
  baseline = finite_vertex_count();
  kit.frame([&](Ui& ui) {
    const Painter& p = ui.painter;
    painter_add_shape(p, RectShape{{{kNan, 0}, {10, 10}}, CornerRadius::same(4), c, {1, c}});
    painter_add_shape(p, RectShape{{{0, 0}, {kInf, 10}}, CornerRadius::same(4), c, {1, c}});
    painter_add_shape(p, RectShape{{{20, 20}, {10, 10}}, CornerRadius::same(4), c, {1, c}});  // negative size
    painter_add_shape(p, RectShape{{{0, 0}, {10, 10}}, CornerRadius::same(0), {}, {kNan, c}});
    painter_add_shape(p, RectShape{{{0, 0}, {10, 10}}, CornerRadius::same(0), {}, {0, c}});
    painter_add_shape(p, CircleShape{{kNan, 1}, 5, c, {1, c}});
    painter_add_shape(p, CircleShape{{1, 1}, -5, c, {1, c}});
    painter_add_shape(p, CircleShape{{1, 1}, kInf, c, {1, c}});
    painter_add_shape(p, CircleShape{{1, 1}, 1e-7f, c, {1, c}});  // below the toolkit's segment table
    painter_add_shape(p, LineSegmentShape{{0, 0}, {kNan, 3}, {1, c}});
    painter_add_shape(p, PathShape{{{0, 0}, {5, kInf}, {9, 9}}, true, c, {1, c}});
    MeshShape bad;
    bad.vertices = {{{0, 0}, {}, c}, {{kNan, 0}, {}, c}, {{5, 5}, {}, c}};
    bad.indices = {0, 1, 2};
    painter_add_shape(p, std::move(bad));
    MeshShape out_of_range;
    out_of_range.vertices = {{{0, 0}, {}, c}, {{9, 0}, {}, c}, {{5, 5}, {}, c}};
    out_of_range.indices = {0, 1, 7};
    painter_add_shape(p, std::move(out_of_range));
  });
  // The shapes are logged as given, and the draw list gained no vertex.
  EXPECT_EQ(kit.shapes().size(), 13u);
  EXPECT_EQ(finite_vertex_count(), baseline);
}

// The toolkit chooses a curve's segments from a table indexed by the radius: radii under a millionth of a
// pixel (a corner that an inside stroke almost consumes) and radii past its index range must still lower.
TEST(Painter, CurvesOfVanishingAndHugeRadiiLower) {
  HeadlessKit kit;
  const Color c{255, 255, 255, 255};
  kit.frame([](Ui&) {});
  const std::size_t baseline = finite_vertex_count();
  kit.frame([&](Ui& ui) {
    // An inside stroke of 1.9999999 leaves the corner of radius 1 a radius of about 6e-8.
    painter_add_shape(ui.painter, RectShape{{{0, 0}, {10, 10}}, CornerRadius::same(1), {}, {1.9999999f, c},
                                            StrokeKind::Inside});
  });
  EXPECT_GT(finite_vertex_count(), baseline);
  kit.frame([&](Ui& ui) { painter_add_shape(ui.painter, CircleShape{{0, 0}, 3e9f, c, {1, c}}); });
  const std::size_t huge = finite_vertex_count();
  EXPECT_GT(huge, baseline);
  EXPECT_LT(huge, baseline + 4 * 512 + 64);  // the toolkit's cap of 512 segments per circle
}

TEST(Painter, RectanglesStrokesBlurAndLargeMeshesLower) {
  HeadlessKit kit;
  const Color c{255, 255, 255, 255};
  constexpr std::uint32_t kSide = 300;  // 90,000 vertices: more than one 16-bit piece
  MeshShape grid;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      grid.vertices.push_back({{static_cast<float>(x), static_cast<float>(y)}, {}, c});
    }
  }
  for (std::uint32_t y = 0; y + 1 < kSide; ++y) {
    for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
      const std::uint32_t i = y * kSide + x;
      grid.indices.insert(grid.indices.end(), {i, i + 1, i + kSide + 1, i, i + kSide + 1, i + kSide});
    }
  }
  kit.frame([&](Ui& ui) { painter_add_shape(ui.painter, grid); });
  const std::size_t mesh_vertices = finite_vertex_count();
  EXPECT_GE(mesh_vertices, grid.vertices.size());
  const ImDrawList* list = ImGui::GetDrawData()->CmdLists[0];
  for (const ImDrawCmd& cmd : list->CmdBuffer) EXPECT_LT(cmd.VtxOffset + 0u, list->VtxBuffer.Size + 0u);

  kit.frame([&](Ui& ui) {
    for (StrokeKind kind : {StrokeKind::Inside, StrokeKind::Middle, StrokeKind::Outside}) {
      painter_add_shape(ui.painter, RectShape{{{10, 10}, {60, 40}}, {0, 6, 12, 255}, c, {2, c}, kind});
    }
    painter_add_shape(ui.painter, RectShape{{{10, 10}, {60, 40}}, CornerRadius::same(8), c, {}, StrokeKind::Inside, 12});
    painter_add_shape(ui.painter, RectShape{{{10, 10}, {11, 11}}, CornerRadius::same(8), c, {}, StrokeKind::Inside, 40});
    painter_add_shape(ui.painter, RectShape{{{10, 10}, {20, 20}}, CornerRadius::same(0), c, {}, StrokeKind::Inside, kNan});
  });
  EXPECT_GT(finite_vertex_count(), 0u);
}

// Kept lowerings: what a shape drawn again at the same size plays back must be what lowering it gives (a
// painter with a shape log lowers every shape). Each case is painted once at one place and colour (recorded),
// then at another place in another colour (played back), and compared with the logged lowering at that place:
// colours, texture coordinates, indices and draw commands equal, positions within a hundredth of a pixel;
// painted again where it was recorded, every shape is played back and the frame is the logged one bit for bit.
using PaintAt = std::function<void(const Painter&, Vec2, Color)>;

struct KeptCase {
  std::string name;
  float opacity = 1.0f;
  bool narrowed = false;  // a painter clip narrower than the draw list's: an icon pushes it once
  PaintAt paint;
};

void expect_near(const DrawSnapshot& got, const DrawSnapshot& want, float tolerance) {
  ASSERT_EQ(got.positions_and_uvs.size(), want.positions_and_uvs.size());
  EXPECT_EQ(got.colours, want.colours);
  EXPECT_EQ(got.indices, want.indices);
  EXPECT_EQ(got.commands, want.commands);
  float worst = 0.0f;
  for (std::size_t i = 0; i < got.positions_and_uvs.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      worst = std::max(worst, std::fabs(got.positions_and_uvs[i][k] - want.positions_and_uvs[i][k]));
    }
    EXPECT_EQ(got.positions_and_uvs[i][2], want.positions_and_uvs[i][2]);
    EXPECT_EQ(got.positions_and_uvs[i][3], want.positions_and_uvs[i][3]);
  }
  EXPECT_LE(worst, tolerance);
}

std::vector<KeptCase> kept_cases() {
  std::vector<KeptCase> cases;
  // 46 icons a frame stay within one 16-bit vertex range (past it, a kept icon lowers afresh). At 14 points the
  // stroke is thinner than a pixel and takes the atlas's line texture.
  const struct {
    float side;
    float opacity;
    bool narrowed;
  } icon_cases[] = {{14, 1, false}, {17, 1, false}, {32, 0.5f, false}, {17, 1, true}};
  for (const auto& ic : icon_cases) {
    for (int first = 0; first < kIconCount; first += 46) {
      const float side = ic.side;
      cases.push_back({fmt::format("icons {}.. at {}{}{}", first, side, ic.opacity < 1 ? ", half opacity" : "",
                                   ic.narrowed ? ", narrowed clip" : ""),
                       ic.opacity, ic.narrowed, [side, first](const Painter& p, Vec2 at, Color c) {
                         Painter painter = p;
                         for (int i = 0; i < 46; ++i) {
                           const float x = at.x + static_cast<float>(i % 23) * (side + 6.0f);
                           const float y = at.y + static_cast<float>(i / 23) * (side + 6.0f);
                           paint_icon(static_cast<Icon>(first + i), painter, {{x, y}, {x + side, y + side}}, c);
                         }
                       }});
    }
  }
  const PaintAt shapes = [](const Painter& p, Vec2 at, Color c) {
    const Rect r{at, {at.x + 87.3f, at.y + 28.0f}};
    painter_add_shape(p, RectShape{r, {0, 6, 12, 255}, c, {}, StrokeKind::Inside, 0.0f});
    for (StrokeKind kind : {StrokeKind::Inside, StrokeKind::Middle, StrokeKind::Outside}) {
      painter_add_shape(p, RectShape{r, CornerRadius::same(6), {}, {1.5f, c}, kind, 0.0f});
    }
    paint_shadow_rect(p, r, CornerRadius::same(6), Shadow{c, 0, 1, 4, 0});
    paint_shadow_rect(p, r, CornerRadius::same(5), Shadow{{0, 0, 0, 64}, 0, 1, 4, 0});  // black: a clear ring
    paint_focus_ring(p, r, CornerRadius::same(6), c);  // its 3-wide ring takes the line texture
    painter_add_shape(p, CircleShape{{at.x + 120, at.y + 10}, 3.2f, c, {}});
    painter_add_shape(p, CircleShape{{at.x + 140, at.y + 10}, 7.0f, {}, {1.2f, c}});
  };
  cases.push_back({"rectangles, shadows, rings and circles", 1.0f, false, shapes});
  cases.push_back({"the same under a narrowed clip at half opacity", 0.5f, true, shapes});
  return cases;
}

TEST(KeptLowerings, PlayBackWhatTheLoweringGivesMovedAndRecoloured) {
  const Vec2 recorded_at{13.25f, 21.5f};
  const Vec2 played_at{41.7f, 300.35f};
  for (const KeptCase& c : kept_cases()) {
    SCOPED_TRACE(c.name);
    const auto painter_of = [&](const Ui& ui) {
      Painter p = ui.painter;
      p.opacity = c.opacity;
      if (c.narrowed) p.clip_rect = {{0, 0}, {300, 500}};
      return p;
    };
    for (const Color colour : {Color{40, 160, 220, 255}, Color{20, 80, 110, 128}}) {
      const auto logged_at = [&](Vec2 at) {
        HeadlessKit kit;
        kit.frame([&](Ui& ui) { c.paint(painter_of(ui), at, colour); });
        return snapshot_draw_data();
      };
      const DrawSnapshot want_played = logged_at(played_at);
      const DrawSnapshot want_recorded = logged_at(recorded_at);

      clear_kept_lowerings();
      HeadlessKit kit;
      kit.ctx().shape_log.reset();
      const Color other{colour.r, 30, 30, colour.a};  // the same alpha: an opaque colour adds end caps
      kit.frame([&](Ui& ui) { c.paint(painter_of(ui), recorded_at, other); });
      const KeptLoweringCounts recorded = kept_lowering_counts();
      EXPECT_GT(recorded.kept, 0u);
      EXPECT_EQ(recorded.usable, recorded.kept);  // every shape here can be played back
      // Moved, an icon whose square's side rounds to other bits is another size and is recorded afresh.
      kit.frame([&](Ui& ui) { c.paint(painter_of(ui), played_at, colour); });
      expect_near(snapshot_draw_data(), want_played, 0.01f);
      const std::size_t played = kept_lowering_counts().played;
      kit.frame([&](Ui& ui) { c.paint(painter_of(ui), recorded_at, colour); });
      EXPECT_GE(kept_lowering_counts().played - played, recorded.usable);  // every shape played back
      expect_near(snapshot_draw_data(), want_recorded, 0.0f);
    }
  }
}

}  // namespace

}  // namespace painter_test
