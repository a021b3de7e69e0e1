// Icon geometry: the placement of the icon square, the drawing rules' floors and whole-point radii, corner
// rounding with its guards, the curve samplers and collectors, and the capsule and cloud outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "primitives/icon_geometry.hpp"
#include "support/test_values.hpp"

namespace icon_geometry_test {

namespace {

using namespace zintu;
using zintutest::kNan;
using zintutest::kInf;

// The tolerance holds for each axis, not for the distance between the points. Both checks are
// EXPECTs, so a bad point reports x and y together and the test goes on.
void expect_near(Vec2 got, Vec2 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

// An empty list counts as finite, so a caller that needs points has to check the size or the
// contents as well.
bool all_finite(const std::vector<Vec2>& pts) {
  for (const Vec2& p : pts) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The scale is the shorter side over the 20-point grid, and half of what the longer side has left
// over becomes the offset: for 40 × 20 the side is 20, the scale 1 and the origin (40 − 20) / 2 =
// 10 to the right. The 8 × 8 case gives 8 / 20 = 0.4 and keeps the rectangle's own corner as
// origin.
TEST(IconPlacement, CentresTheSquareOfTheShorterSide) {
  struct Case {
    Rect rect;
    Vec2 origin;
    float scale;
  };
  const Case cases[] = {
      {{{0, 0}, {40, 20}}, {10, 0}, 1.0f},
      {{{0, 0}, {20, 40}}, {0, 10}, 1.0f},
      {{{5, 5}, {13, 13}}, {5, 5}, 0.4f},
  };
  for (const Case& c : cases) {
    const auto p = icon_placement(c.rect);
    ASSERT_TRUE(p.has_value());
    EXPECT_FLOAT_EQ(p->origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(p->origin.y, c.origin.y);
    EXPECT_FLOAT_EQ(p->scale, c.scale);
  }
  // A side of 1e-6 still yields a placement, with scale 5e-8: the side has to be positive, but no
  // minimum size applies.
  const auto tiny = icon_placement({{0, 0}, {1e-6f, 1e-6f}});
  ASSERT_TRUE(tiny.has_value());
  EXPECT_GT(tiny->scale, 0.0f);
}

TEST(IconPlacement, NoSquareForRectanglesWithoutAPositiveFiniteSide) {
  // A finite shorter side is not enough. The rectangle from (0, 0) to (inf, 20) has a side of 20,
  // but centring it would put the origin at infinity; with −inf on the left as well, the centre is
  // inf − inf, which is not a number.
  const Rect cases[] = {
      {{0, 0}, {0, 20}},      {{0, 0}, {-5, 20}},    {{0, 0}, {20, -1}},   {{0, 0}, {kNan, kNan}},
      {{0, 0}, {kInf, kInf}}, {{0, 0}, {kInf, 20}},  {{kNan, 0}, {20, 20}}, {{-kInf, 0}, {kInf, 20}},
      {{0, 0}, {kNan, 20}},  // the side is 20, but the square has no finite place
  };
  for (const Rect& r : cases) {
    EXPECT_FALSE(icon_placement(r).has_value()) << r.min.x << " " << r.max.x << " " << r.max.y;
  }
}

TEST(IconDrawingRules, FloorsAndWholePointRadii) {
  EXPECT_FLOAT_EQ(icon_dot_radius(1.25f, 0.4f), 0.75f);  // 0.5 floored
  // 1.05 × 0.714 = 0.7497, just under the floor, so this case catches a floor that is slightly too
  // low.
  EXPECT_FLOAT_EQ(icon_dot_radius(1.05f, 0.714f), 0.75f);
  EXPECT_FLOAT_EQ(icon_dot_radius(4.6f, 1.0f), 4.6f);
  EXPECT_FLOAT_EQ(icon_capsule_radius(1.42f, 0.4f), 0.45f);  // 0.284 floored
  // The first argument is a stroke width, so the radius is half of it: 1.42 / 2 = 0.71 at scale 1,
  // and 1.95 × 2 / 2 = 1.95 below.
  EXPECT_FLOAT_EQ(icon_capsule_radius(1.42f, 1.0f), 0.71f);
  EXPECT_FLOAT_EQ(icon_capsule_radius(1.95f, 2.0f), 1.95f);

  struct Case {
    float k, scale;
    int want;
  };
  // The product goes to the nearest whole number, with halves going up (0.5 gives 1, 1.5 gives 2,
  // 0.9 × 0.4 = 0.36 gives 0), and is held to 0..127. Infinity and not-a-number have to be settled
  // before a conversion to int, which is undefined for them; they give 127 and 0.
  const Case radii[] = {
      {1.5f, 1.0f, 2}, {1.5f, 0.4f, 1}, {2.0f, 0.4f, 1}, {0.9f, 1.0f, 1}, {0.9f, 0.4f, 0}, {2.2f, 1.0f, 2},
      {2.2f, 0.4f, 1}, {1.8f, 0.8f, 1}, {0.5f, 1.0f, 1}, {0.0f, 9.0f, 0}, {400.0f, 1.0f, 127},
      {-3.0f, 1.0f, 0}, {kNan, 1.0f, 0}, {kInf, 1.0f, 127},
  };
  for (const Case& c : radii) {
    EXPECT_EQ(icon_corner_radius(c.k, c.scale), c.want) << c.k << " × " << c.scale;
  }
}

TEST(IconPathJoin, RoundsARightAngleWithSixArcPoints) {
  const std::vector<Vec2> path{{0, 0}, {10, 0}, {10, 10}};
  const auto out = icon_path_join(path, false, 1.0f);
  // Eight points are the two ends, kept as they are, and six in place of the corner.
  ASSERT_EQ(out.size(), 8u);
  expect_near(out.front(), {0, 0});
  expect_near(out.back(), {10, 10});
  // 90°: tangent distance = radius = 1, arc centre (9, 1); the arc runs from the first tangent point to the second.
  expect_near(out[1], {9, 0});
  expect_near(out[6], {10, 1});
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(dist(out[i], {9, 1}), 1.0f, 1e-4f) << i;
}

TEST(IconPathJoin, TangentDistanceFitsInFortyFivePercentOfALeg) {
  // A leg of length 1 limits the tangent distance to 0.45 whatever the radius.
  const std::vector<Vec2> path{{0, 0}, {10, 0}, {10, 1}};
  // At a right angle radius 1.15 asks for a tangent distance of 1.15, but the leg of length 1
  // allows 0.45. The same 0.45 comes off the long leg, 10 − 0.45 = 9.55, so the smaller arc still
  // touches both legs.
  const auto out = icon_path_join(path, false, 1.15f);
  ASSERT_EQ(out.size(), 8u);
  expect_near(out[1], {9.55f, 0});
  expect_near(out[6], {10, 0.45f});
}

TEST(IconPathJoin, GuardsKeepTheVertex) {
  struct Case {
    const char* name;
    std::vector<Vec2> path;
    bool closed;
    float r;
  };
  // Two radius limits are told apart here: 0.02 sits on the limit for the requested radius, while
  // 0.025 lies above it and is stopped by the fitted radius having to reach 0.03. The collinear
  // and folding-back paths are off by 0.01, so an exact test for parallel legs would not be
  // enough.
  const Case cases[] = {
      {"two points", {{0, 0}, {5, 5}}, false, 1.0f},
      {"radius 0.02", {{0, 0}, {10, 0}, {10, 10}}, false, 0.02f},
      {"radius not a number", {{0, 0}, {10, 0}, {10, 10}}, false, kNan},
      {"collinear", {{0, 0}, {5, 0.01f}, {10, 0}}, false, 1.0f},
      {"folding back", {{0, 0}, {10, 0}, {0, 0.01f}}, false, 1.0f},
      {"repeated point", {{0, 0}, {5, 5}, {5, 5}, {10, 0}}, false, 1.0f},
      {"leg below 0.0001", {{0, 0}, {5, 5}, {5.00005f, 5}, {10, 0}}, false, 1.0f},
      {"fitted radius below 0.03", {{0, 0}, {10, 0}, {10, 10}}, false, 0.025f},
  };
  for (const Case& c : cases) {
    const auto out = icon_path_join(c.path, c.closed, c.r);
    EXPECT_TRUE(all_finite(out)) << c.name;
    // Every vertex either stays or becomes a corner arc; a guarded vertex is in the output unchanged.
    if (c.path.size() < 3 || !(c.r > 0.02f) || std::string_view(c.name) == "collinear" ||
        std::string_view(c.name) == "folding back" || std::string_view(c.name) == "fitted radius below 0.03") {
      // The condition says !(r > 0.02) because that is true for a radius that is not a number,
      // where r <= 0.02 would be false; that case is compared whole too.
      EXPECT_EQ(out, c.path) << c.name;
    } else {
      // The repeated and nearly repeated vertices keep their place (a vanishing leg on either side).
      EXPECT_EQ(out[0], c.path[0]) << c.name;
      EXPECT_EQ(out.back(), c.path.back()) << c.name;
      EXPECT_NE(std::find(out.begin(), out.end(), c.path[1]), out.end()) << c.name;
      EXPECT_NE(std::find(out.begin(), out.end(), c.path[2]), out.end()) << c.name;
    }
  }
}

TEST(IconPathJoin, ClosedPathsRoundEveryCornerAndStayFinite) {
  const std::vector<Vec2> square{{2, 2}, {18, 2}, {18, 18}, {2, 18}};
  const auto out = icon_path_join(square, true, 1.5f);
  // Four corners of six points each. A closed path has no ends to keep, so nothing is added to the
  // 24.
  ASSERT_EQ(out.size(), 24u);
  expect_near(out[0], {2, 3.5f});  // the first corner starts at its tangent point on the leg from the last vertex
  expect_near(out[5], {3.5f, 2});
  EXPECT_TRUE(all_finite(out));
  // A closed path of one point repeated: every leg vanishes, nothing is rounded.
  const std::vector<Vec2> same{{4, 4}, {4, 4}, {4, 4}};
  EXPECT_EQ(icon_path_join(same, true, 1.0f), same);
}

// Sets the mapping alone: output = scale × grid point + origin. The collectors return points
// instead of painting them, so the other pen fields keep their defaults.
IconPen pen_at(Vec2 origin, float scale) {
  IconPen pen;
  pen.origin = origin;
  pen.scale = scale;
  return pen;
}

TEST(IconCollectors, FullEllipseIsExclusiveAndMapped) {
  // After the pen come centre x, radius x, centre y, radius y and the index range. Index i stands
  // at i / 4 of a turn, starting at (15, 10) and heading towards larger y; index 4 would repeat
  // index 0, which is why the end is left out.
  const auto pts = collect_range_points(4, pen_at({0, 0}, 1.0f), 10, 5, 10, 5, 0, 4);
  ASSERT_EQ(pts.size(), 4u);
  expect_near(pts[0], {15, 10});
  expect_near(pts[1], {10, 15});
  expect_near(pts[2], {5, 10});
  expect_near(pts[3], {10, 5});

  const auto mapped = collect_range_points(4, pen_at({1, 2}, 2.0f), 10, 5, 10, 3, 1, 3);
  ASSERT_EQ(mapped.size(), 2u);
  expect_near(mapped[0], {21, 28});  // 2 × (10, 13) + (1, 2)
  expect_near(mapped[1], {11, 22});

  // An empty range, a reversed one and a count of 0 each give no points; with a count of 0 the
  // step angle would be a division by zero.
  EXPECT_TRUE(collect_range_points(4, pen_at({0, 0}, 1), 10, 5, 10, 5, 3, 3).empty());
  EXPECT_TRUE(collect_range_points(4, pen_at({0, 0}, 1), 10, 5, 10, 5, 4, 1).empty());
  EXPECT_TRUE(collect_range_points(0, pen_at({0, 0}, 1), 10, 5, 10, 5, 0, 4).empty());
}

TEST(IconCollectors, InclusiveRangesGiveEndMinusStartPlusOne) {
  const IconPen pen = pen_at({0, 0}, 1.0f);
  const Vec2 p0{2, 10}, p1{6, 3.8f}, p2{14, 3.8f}, p3{17.8f, 10};
  const auto cubic = collect_scaled_points(16, p0, p1, p2, p3, pen, {0, 16});
  ASSERT_EQ(cubic.size(), 17u);
  expect_near(cubic.front(), p0);
  expect_near(cubic.back(), p3);
  expect_near(cubic[8], {9.975f, 5.35f});  // t = 1/2: (P0 + 3 P1 + 3 P2 + P3) / 8

  // Centre (10, 10) with radii 4 and 2: angle 0 gives (14, 10), mapped to 2 × 14 + 1 = 29 and 2 ×
  // 10 + 1 = 21; a quarter turn gives (10, 12), mapped to (21, 25).
  const auto arc = collect_arc_points(10, 0.0f, 1.5707964f, pen_at({1, 1}, 2.0f), 10, 4, 10, 2, {0, 10});
  ASSERT_EQ(arc.size(), 11u);
  expect_near(arc.front(), {29, 21});
  expect_near(arc.back(), {21, 25});

  // This variant takes a single radius between the two centre coordinates: centre (12, 12), radius
  // 4, so the middle one of the five points lies at angle 0, (16, 12).
  const auto circle = collect_arc_points_alt(4, -1.5707964f, 1.5707964f, pen, 12, 4, 12, {0, 4});
  ASSERT_EQ(circle.size(), 5u);
  expect_near(circle[0], {12, 8});
  expect_near(circle[2], {16, 12});
  expect_near(circle[4], {12, 16});

  // A sub-range samples the same points as the whole.
  const auto part = collect_scaled_points(16, p0, p1, p2, p3, pen, {3, 5});
  ASSERT_EQ(part.size(), 3u);
  // Equality is exact because the curve parameter comes from the index and the count of 16, not
  // from the place within the range: part[0] and cubic[3] are both t = 3/16.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(part[i], cubic[3 + i]);
}

TEST(IconCollectors, EmptyExhaustedOrZeroCountGiveNothing) {
  const IconPen pen = pen_at({0, 0}, 1.0f);
  const InclusiveRange empty{5, 4};
  // The third field marks a range as used up, so this one yields nothing although its bounds span
  // eleven indexes.
  const InclusiveRange exhausted{0, 10, true};
  for (const InclusiveRange& r : {empty, exhausted}) {
    EXPECT_TRUE(collect_scaled_points(8, {}, {}, {}, {}, pen, r).empty());
    EXPECT_TRUE(collect_arc_points(8, 0, 1, pen, 0, 1, 0, 1, r).empty());
    EXPECT_TRUE(collect_arc_points_alt(8, 0, 1, pen, 0, 1, 0, r).empty());
  }
  EXPECT_TRUE(collect_scaled_points(0, {}, {}, {}, {}, pen, {0, 8}).empty());
  EXPECT_TRUE(collect_arc_points(0, 0, 1, pen, 0, 1, 0, 1, {0, 8}).empty());
  // Equal bounds still hold one index, the smallest inclusive range that is not empty.
  EXPECT_EQ(collect_arc_points(8, 0, 1, pen, 0, 1, 0, 1, {7, 7}).size(), 1u);
  // Angles and radii that are not numbers cannot crash; the points are not finite and the painter drops them.
  EXPECT_EQ(collect_arc_points(8, kNan, kInf, pen, 0, kInf, 0, kNan, {0, 8}).size(), 9u);
  // The end is exclusive here, so 0 to 8 gives 8 points, against 9 for the inclusive range above.
  EXPECT_EQ(collect_range_points(8, pen, 0, kNan, 0, kInf, 0, 8).size(), 8u);
}

TEST(IconOutlines, CapsuleIsTwoHalfCirclesOfSevenPoints) {
  const Vec2 a{3, 4}, b{13, 9};
  const float rho = 0.71f;
  const auto pts = icon_capsule_points(a, b, rho);
  const float theta = std::atan2(b.y - a.y, b.x - a.x);
  // Both half circles advance by 30° a point. The first runs round b from θ − 90° to θ + 90°, the
  // second round a from θ + 90° to θ + 270°; one ends on the side where the other begins, so the
  // fourteen points form a single convex outline.
  for (int k = 0; k < 7; ++k) {
    const float phb = theta - 1.5707964f + static_cast<float>(k) * 3.1415927f / 6.0f;
    const float pha = theta + 1.5707964f + static_cast<float>(k) * 3.1415927f / 6.0f;
    expect_near(pts[k], {b.x + rho * std::cos(phb), b.y + rho * std::sin(phb)}, 1e-5f);
    expect_near(pts[7 + k], {a.x + rho * std::cos(pha), a.y + rho * std::sin(pha)}, 1e-5f);
  }
}

TEST(IconOutlines, CloudLobes) {
  const auto closed = icon_cloud_points(false, 12);
  ASSERT_EQ(closed.size(), 37u);
  expect_near(closed.front(), {5.8f, 15.2f});  // the left lobe starts straight below its centre
  // The angle is just short of a quarter turn, so the last point is close to (14.5, 15.2), level
  // with the first one, and the closing edge makes a flat base.
  expect_near(closed.back(), {14.5f + 2.9f * std::cos(1.5707962f), 12.3f + 2.9f * std::sin(1.5707962f)});
  const auto open = icon_cloud_points(true, 11);
  ASSERT_EQ(open.size(), 39u);
  // The open outline starts and stops at y = 14.2, which leaves a gap from x = 6.6 to 13.4,
  // centred on x = 10.
  expect_near(open.front(), {6.6f, 14.2f});
  expect_near(open.back(), {13.4f, 14.2f});
}

}  // namespace

}  // namespace icon_geometry_test
