// The 230 icons on the painted-shape log: every id draws the shape kinds of its row in order, the ids the system
// draws have their exact geometry, and the dispatcher, the floors, the whole-point radii and the end caps follow
// the drawing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <imgui.h>

#include "primitives/icons.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/icon_shapes.hpp"

namespace icon_set_test {

namespace {

using namespace zintu;
using zintutest::IconShape;
using zintutest::IconShapeKind;
using zintutest::icon_shapes;

// Alpha 255 matters: open strokes get their two end caps in an opaque colour, and the
// exact-geometry table counts on them.
constexpr Color kOpaque{200, 210, 220, 255};
// Any alpha between 0 and 255 would serve the shape-kind test: below 255 no end caps are added,
// and above 0 fills can still be told from strokes.
constexpr Color kHalf{100, 105, 110, 128};
constexpr float kPiF = 3.1415927f;

// [SECTION] Table 1: the shape kinds of every id, in drawing order.
// L line (capsule), S open stroke (polyline, arc, cubic, open cloud), O closed stroked outline (outline, ellipse,
// closed cloud), F filled path, B box stroked inside, X box stroked centred, Y box of either placement, R filled
// box, C stroked circle, D dot. Where the kinds of 174 are listed grouped, this follows its exact geometry's order.
const char* const kTable1[kIconCount] = {
    /*   0 */ "SS", "CL", "S", "S", "S", "S", "SS", "SS", "SS", "LS",
    /*  10 */ "LS", "LS", "LS", "LS", "LS", "SS", "SS", "SSL", "DDD", "DDD",
    /*  20 */ "LLSSSS", "DDDDDD", "DDDDDD", "SLSL", "SLSL", "SSSS", "BS", "SLS", "SLS", "CO",
    /*  30 */ "BBBB", "BLLL", "BLLL", "BL", "BL", "BLSS", "BLSS", "BLL", "BLL", "DLDLDL",
    /*  40 */ "LSLLL", "BLLL", "BLLL", "OSS", "CLLL", "CLL", "CLLLL", "OL", "OLL", "BLDDD",
    /*  50 */ "O", "SO", "OLL", "OS", "OSLLL", "OSLL", "OSSS", "OSSD", "OSDS", "OSLLLLX",
    /*  60 */ "OSS", "LSS", "LSS", "SSLS", "SSLS", "OXX", "BSL", "OS", "XS", "XSS",
    /*  70 */ "S", "SLLSLLL", "SLLSLLL", "O", "LL", "L", "LL", "SLSL", "SLSL", "BS",
    /*  80 */ "BSLL", "LSSLL", "OL", "CCLL", "OLL", "LLLLLLLL", "BDDDDD", "BLLL", "BLSS", "BLLL",
    /*  90 */ "BLL", "O", "LSLS", "SS", "LLLL", "LLLL", "LLLL", "SLL", "ODDDD", "O",
    /* 100 */ "LLXLLXLLX", "LLXLLXLLX", "LLLLL", "LLLLL", "F", "RR", "R", "DC", "LO", "OL",
    /* 110 */ "OO", "OO", "SSSS", "SSSSS", "SSSSS", "SLDD", "OSS", "OS", "OLL", "XSLL",
    /* 120 */ "SLSSLLL", "SLLXX", "BDCD", "BLLLRRR", "OLLD", "SSLL", "LLSLD", "CDDDDDX", "LOLL", "BO",
    /* 130 */ "OC", "S", "CDL", "OLD", "CLD", "OC", "SSSSSL", "YSLLD", "YSLD", "CS",
    /* 140 */ "CLL", "CSD", "CL", "CLL", "CL", "O", "OS", "OLD", "CLLL", "SSSLL",
    /* 150 */ "OS", "LLLLLLLL", "LLSS", "YSSSSLLLLLLLL", "YSL", "SSL", "SS", "SS", "SLLYLLLLLLLL", "YYLLLLLLLL",
    /* 160 */ "YYYLLLL", "SYDD", "OLLSS", "YYDDLL", "CLFSSDR", "LLLLLLS", "YYLLLSS", "DSSS", "DSSSL", "DSSSS",
    /* 170 */ "YYYLS", "CCCLS", "CLL", "CCCLS", "YSLSLY", "YYYDDDDS", "SSS", "S", "SS", "SS",
    /* 180 */ "SLLL", "SS", "OO", "SDLLLL", "LCC", "LLLLSS", "OOLLLLSSSSS", "YLLL", "OLLL", "YYSD",
    /* 190 */ "YYDDDDDD", "LLLOOSS", "YSLD", "OSLL", "OS", "OC", "CLO", "CS", "LLLLC", "YLLLDDDDD",
    /* 200 */ "CLLLLLLLL", "SS", "YLL", "YO", "YD", "YDDDDDDDDL", "SSYD", "O", "SLS", "SLS",
    /* 210 */ "O", "LS", "YLR", "SSS", "SLSSL", "OD", "LLLL", "OLL", "O", "SSSS",
    /* 220 */ "CS", "CSSS", "CSLL", "YS", "OL", "O", "LLSS", "CS", "OO", "OLL",
};

// Tells kinds apart by what was logged, so the colour must not be fully transparent: with a fill
// alpha of 0 a dot would read as C and a capsule as O. Capsules are recognised by their 14 points,
// two half circles of 7; any other filled path is F, such as the triangle of id 104 with 3 corners
// × 6 = 18 points. Y is not produced here, as it is a wildcard of the table.
char kind_letter(const IconShape& s) {
  switch (s.kind) {
    case IconShapeKind::Path:
      if (s.closed && s.fill.a != 0) return s.points.size() == 14 ? 'L' : 'F';
      return s.closed ? 'O' : 'S';
    case IconShapeKind::Circle: return s.fill.a != 0 ? 'D' : 'C';
    case IconShapeKind::Rect:
      if (s.fill.a != 0) return 'R';
      return s.stroke_inside ? 'B' : 'X';
  }
  // Reached for a kind outside the enum. No row holds this character, so such a shape shows up as
  // a mismatch.
  return '?';
}

// Draws in the translucent colour to keep end caps out of the string. In an opaque one id 2 would
// read SDD, its stroke and two cap dots, where its row says S.
std::string kinds_of(std::uint8_t id) {
  std::string out;
  for (const IconShape& s : icon_shapes(static_cast<Icon>(id), {{0, 0}, {20, 20}}, kHalf)) out += kind_letter(s);
  return out;
}

// The sizes are compared first, which makes indexing the second string by the first one's
// positions valid. A Y in the row accepts either stroked box: YSL matches both BSL and XSL, but
// not RSL.
bool kinds_match(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const bool box = want[i] == 'Y' && (got[i] == 'B' || got[i] == 'X');
    if (got[i] != want[i] && !box) return false;
  }
  return true;
}

// The names are the ids records keep: each of 0..229 is named once, in order, and a few names are checked
// against what their id depicts.
TEST(IconSet, EveryIdHasOneName) {
  // One counter per id. Together with the order check below, it finds a name listed twice as well
  // as an id left out.
  std::vector<int> seen(kIconCount, 0);
  for (const Icon icon : kIcons) {
    // An ASSERT, because the next line uses the id as an index; a value past the set would write
    // outside the counters.
    ASSERT_LT(icon_id(icon), kIconCount);
    ++seen[icon_id(icon)];
  }
  for (int id = 0; id < kIconCount; ++id) {
    EXPECT_EQ(seen[static_cast<std::size_t>(id)], 1) << id;
    EXPECT_EQ(icon_id(kIcons[static_cast<std::size_t>(id)]), id);
  }
  const struct {
    Icon icon;
    int id;
  } named[] = {{Icon::House, 0},   {Icon::Magnifier, 1}, {Icon::Cross, 76},   {Icon::Record, 107},
               {Icon::Check, 131}, {Icon::Command, 153}, {Icon::Gear, 195},   {Icon::LightBulb, 229},
               {Icon::None, 230},  {kNoIcon, 230}};
  // None and kNoIcon share 230, one past the last icon. They are not in kIcons, where the range
  // check above would refuse them.
  for (const auto& n : named) EXPECT_EQ(icon_id(n.icon), n.id);
}

TEST(IconSet, EveryIdDrawsTheShapeKindsOfItsRowInOrder) {
  for (int id = 0; id < kIconCount; ++id) {
    // The whole string is built before comparing, so a failure prints what was drawn next to its
    // row.
    const std::string got = kinds_of(static_cast<std::uint8_t>(id));
    EXPECT_TRUE(kinds_match(got, kTable1[id])) << "id " << id << ": drew " << got << ", row says " << kTable1[id];
  }
}

// Filled paths reach a toolkit that fills convex paths only; strokes, fills and dots stay finite and inside the
// icon square (a stroke may reach half its width past the grid).
TEST(IconSet, FilledPathsAreConvexAndEveryShapeStaysInItsSquare) {
  for (int id = 0; id < kIconCount; ++id) {
    // The opaque colour brings the end caps into the log, so they are held to the bounds along
    // with the strokes.
    for (const IconShape& s : icon_shapes(static_cast<Icon>(id), {{0, 0}, {20, 20}}, kOpaque)) {
      for (const Vec2& q : s.points) {
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << id;
        // Path points lie on the centre line of a stroke, so the margin of 0.5 limits how far that
        // line may leave the 20 × 20 grid, not the painted edge.
        EXPECT_TRUE(q.x >= -0.5f && q.x <= 20.5f && q.y >= -0.5f && q.y <= 20.5f)
            << "id " << id << " point " << q.x << ", " << q.y;
      }
      if (s.kind == IconShapeKind::Circle) {
        EXPECT_TRUE(s.centre.x - s.radius >= -0.5f && s.centre.x + s.radius <= 20.5f &&
                    s.centre.y - s.radius >= -0.5f && s.centre.y + s.radius <= 20.5f)
            << "id " << id;
      }
      // Stroked outlines skip the convexity check, since they may turn inwards, as the gear of id
      // 195 does between its teeth. Capsules are filled paths and do go through it.
      if (s.kind != IconShapeKind::Path || !s.closed || s.fill.a == 0) continue;
      int sign = 0;
      const std::size_t n = s.points.size();
      for (std::size_t i = 0; i < n; ++i) {
        // The indexes wrap round, so the two corners that include the closing edge are tested like
        // the rest.
        const Vec2 a = s.points[i], b = s.points[(i + 1) % n], c = s.points[(i + 2) % n];
        // The cross product of two successive edges gives the direction of the turn. For (0, 0),
        // (10, 0), (10, 10) it is 10 × 10 − 0 × 0 = 100, a positive turn; in a convex path every
        // turn has the same sign.
        const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Points in line, or nearly on top of each other, have no clear turn, and rounding could
        // give them either sign.
        if (std::fabs(cross) < 1e-6f) continue;
        const int here = cross > 0 ? 1 : -1;
        // The first clear turn sets the direction, so both windings are accepted.
        if (sign == 0) sign = here;
        EXPECT_EQ(here, sign) << "id " << id << " turns the other way at point " << i;
        // One report for each path is enough; after a wrong turn the remaining corners would
        // repeat it.
        if (here != sign) break;
      }
    }
  }
}

// [SECTION] Table 2: the exact geometry of the ids the system draws, at scale 1 (the 20 × 20 square at 0, 0).

struct Expect {
  // Filled in drawing order by the builders, since shapes are compared by position. Corner joins
  // and capsule points come from the library's own icon_path_join and icon_capsule_points, so a
  // row checks coordinates, radii, widths and order; arcs and cubics are worked out independently
  // here.
  std::vector<IconShape> shapes;
  Color colour = kOpaque;
  // Acts on stroke widths, circle radii and capsule radii, not on coordinates. The builders'
  // numbers are therefore valid as they stand for the 20 × 20 square at the origin, where s is 1.
  float s = 1.0f;  // scale
  float stroke() const { return 1.42f * s; }

  // Expected round ends of an open stroke: two filled circles of half the stroke width, 0.71 at
  // scale 1, the first point's before the last point's. They belong in the list because the rows
  // are drawn in an opaque colour.
  void caps(Vec2 first, Vec2 last) {
    for (Vec2 at : {first, last}) {
      IconShape c;
      c.kind = IconShapeKind::Circle;
      c.centre = at;
      c.radius = stroke() / 2;
      c.fill = colour;
      shapes.push_back(c);
    }
  }
  // One open stroke adds three shapes, the path and its two caps, so a row's shape count exceeds
  // the number of calls in it.
  void open(std::vector<Vec2> pts) {
    IconShape p;
    p.kind = IconShapeKind::Path;
    p.points = std::move(pts);
    p.stroke_width = stroke();
    shapes.push_back(p);
    // The end points are passed by value. That matters, as caps appends to the same vector, and a
    // reference into its last element could dangle once the storage grows.
    caps(shapes.back().points.front(), shapes.back().points.back());
  }
  // A closed path is either filled or stroked: the field not set keeps its default, which the
  // comparison also checks. Having no ends, it gets no caps.
  void closed(std::vector<Vec2> pts, bool fill) {
    IconShape p;
    p.kind = IconShapeKind::Path;
    p.points = std::move(pts);
    p.closed = true;
    if (fill) p.fill = colour; else p.stroke_width = stroke();
    shapes.push_back(p);
  }
  // A straight line is expected as a filled 14-point capsule rather than a stroke. The default
  // width gives a radius of 0.5 × 1.42 = 0.71; the floor of 0.45 would take over for widths below
  // 0.9 at scale 1.
  void line(float x1, float y1, float x2, float y2, float w = 1.42f) {
    const float rho = std::max(0.5f * w * s, 0.45f);
    const auto pts = icon_capsule_points({x1, y1}, {x2, y2}, rho);
    closed({pts.begin(), pts.end()}, true);
  }
  // The default radius of 0.38 barely softens the corners of chevrons and ticks; rows with larger
  // bends pass their own. The two ends stay sharp points, which the caps then round.
  void poly(std::vector<Vec2> pts, float r = 0.38f) { open(icon_path_join(pts, false, r)); }
  void outline(std::vector<Vec2> pts, float r) { closed(icon_path_join(pts, true, r), false); }
  void filled(std::vector<Vec2> pts, float r) { closed(icon_path_join(pts, true, r), true); }
  // The radius floor of 0.75 is for dots; a stroked ring takes its scaled radius as it is.
  void circle(float cx, float cy, float r, bool dot = false) {
    IconShape c;
    c.kind = IconShapeKind::Circle;
    c.centre = {cx, cy};
    c.radius = dot ? std::max(r * s, 0.75f) : r * s;
    if (dot) c.fill = colour; else c.stroke_width = stroke();
    shapes.push_back(c);
  }
  void dot(float cx, float cy, float k) { circle(cx, cy, k, true); }
  // The letters are those of the kind table: B strokes inside the edge, X centres the stroke on
  // it, R fills. The corner radius is given already rounded to whole points.
  void box(float x1, float y1, float x2, float y2, int radius, char how = 'B') {
    IconShape b;
    b.kind = IconShapeKind::Rect;
    b.rect = {{x1, y1}, {x2, y2}};
    b.corner = static_cast<std::uint8_t>(radius);
    // A filled box also carries true here, although it has no stroke, and the comparison looks at
    // this flag for every rectangle.
    b.stroke_inside = how != 'X';
    if (how == 'R') b.fill = colour; else b.stroke_width = stroke();
    shapes.push_back(b);
  }
  // Angles a0 + (a1 − a0)·i/n, i = 0..n, as the icon tables define an arc.
  void arc(float cx, float cy, float r, float a0, float a1, int n) {
    // Both ends are included, so n steps give n + 1 points. The sign of a1 − a0 sets the
    // direction: id 78 goes from −90° to −270° through −180° and bulges left, while id 77 goes
    // from −90° to 90° and bulges right.
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
      const double a = a0 + (a1 - a0) * double(i) / n;
      pts.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
    }
    open(pts);
  }
  // Evaluated in double and narrowed to float at the end. It is static so that a row can gather
  // points of its own without adding a stroke, as id 135 does.
  static Vec2 bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t) {
    const double u = 1 - t;
    return {float(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x),
            float(u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y)};
  }
  // Samples t = 0, 1/n, ..., 1, both ends included, and adds an open stroke with caps.
  void cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) pts.push_back(bezier(p0, p1, p2, p3, double(i) / n));
    open(pts);
  }
};

using Builder = void (*)(Expect&);

// Builder is a plain function pointer, so a row's lambda cannot capture anything; all it knows is
// the Expect it is given.
struct Table2Row {
  int id;
  Builder build;
};

// The order of calls within a row is part of the expectation, because shapes are matched by index.
// The order of the rows is free, as each one names its id.
const Table2Row kTable2[] = {
    {1, [](Expect& e) { e.circle(8.6f, 8.6f, 5.1f); e.line(12.3f, 12.3f, 17, 17); }},
    {2, [](Expect& e) { e.poly({{12.2f, 5}, {7.2f, 10}, {12.2f, 15}}); }},
    {3, [](Expect& e) { e.poly({{7.8f, 5}, {12.8f, 10}, {7.8f, 15}}); }},
    {4, [](Expect& e) { e.poly({{5, 12.2f}, {10, 7.2f}, {15, 12.2f}}); }},
    {5, [](Expect& e) { e.poly({{5, 7.8f}, {10, 12.8f}, {15, 7.8f}}); }},
    {10, [](Expect& e) { e.line(3.5f, 10, 16.2f, 10); e.poly({{11.4f, 5.2f}, {16.2f, 10}, {11.4f, 14.8f}}); }},
    {31, [](Expect& e) {
       e.box(2.4f, 3.2f, 17.6f, 16.8f, 2); e.line(7.4f, 3.2f, 7.4f, 16.8f); e.line(4.4f, 7, 5.6f, 7);
       e.line(4.4f, 9.8f, 5.6f, 9.8f); }},
    {32, [](Expect& e) {
       // The mirror image of id 31, with each x replaced by 20 − x: the divider moves from 7.4 to
       // 12.6 and the short lines from 4.4–5.6 to 14.4–15.6.
       e.box(2.4f, 3.2f, 17.6f, 16.8f, 2); e.line(12.6f, 3.2f, 12.6f, 16.8f); e.line(14.4f, 7, 15.6f, 7);
       e.line(14.4f, 9.8f, 15.6f, 9.8f); }},
    {43, [](Expect& e) {
       e.outline({{10, 3.2f}, {17, 7}, {10, 10.8f}, {3, 7}}, 0.45f); e.poly({{3, 10.4f}, {10, 14.2f}, {17, 10.4f}});
       e.poly({{3, 13.6f}, {10, 17.2f}, {17, 13.6f}}); }},
    {51, [](Expect& e) {
       // The last bend, at (15.8, 6.2), asks for a radius of 1.3 but has a leg of 8.6 − 6.2 = 2.4.
       // The tangent distance is therefore cut to 0.45 × 2.4 = 1.08, and the arc ends at y = 7.28.
       e.poly({{2.6f, 15.8f}, {2.6f, 4.4f}, {7.6f, 4.4f}, {9.4f, 6.2f}, {15.8f, 6.2f}, {15.8f, 8.6f}}, 1.3f);
       e.outline({{2.6f, 15.8f}, {5, 8.8f}, {17.6f, 8.8f}, {15.2f, 15.8f}}, 1.2f); }},
    {56, [](Expect& e) {
       e.outline({{4.5f, 2.8f}, {11.8f, 2.8f}, {15.5f, 6.5f}, {15.5f, 17.2f}, {4.5f, 17.2f}}, 1.3f);
       e.poly({{11.6f, 3}, {11.6f, 6.7f}, {15.3f, 6.7f}}, 0.8f); e.poly({{8.8f, 9.6f}, {6.8f, 11.8f}, {8.8f, 14}});
       e.poly({{11.2f, 9.6f}, {13.2f, 11.8f}, {11.2f, 14}}); }},
    {60, [](Expect& e) {
       e.outline({{4.5f, 2.8f}, {11.8f, 2.8f}, {15.5f, 6.5f}, {15.5f, 17.2f}, {4.5f, 17.2f}}, 1.3f);
       e.poly({{11.6f, 3}, {11.6f, 6.7f}, {15.3f, 6.7f}}, 0.8f); e.poly({{7.2f, 11.8f}, {9.2f, 13.8f}, {13, 9.8f}}); }},
    {63, [](Expect& e) {
       e.poly({{6.6f, 6.6f}, {6.6f, 2.8f}, {12.6f, 2.8f}, {16.4f, 6.6f}, {16.4f, 17.2f}, {6.6f, 17.2f}, {6.6f, 14.4f}}, 1.3f);
       e.poly({{12.5f, 3}, {12.5f, 6.7f}, {16.2f, 6.7f}}, 0.8f); e.line(2.4f, 10.5f, 12, 10.5f);
       e.poly({{9.2f, 7.8f}, {12, 10.5f}, {9.2f, 13.2f}}); }},
    {64, [](Expect& e) {
       e.poly({{13.4f, 14.4f}, {13.4f, 17.2f}, {3.6f, 17.2f}, {3.6f, 2.8f}, {10, 2.8f}, {13.4f, 6.2f}, {13.4f, 7}}, 1.3f);
       e.poly({{9.9f, 3}, {9.9f, 6.3f}, {13.2f, 6.3f}}, 0.8f); e.line(8, 10.7f, 17.6f, 10.7f);
       e.poly({{14.8f, 8}, {17.6f, 10.7f}, {14.8f, 13.4f}}); }},
    {65, [](Expect& e) {
       e.outline({{3.2f, 3.2f}, {14, 3.2f}, {16.8f, 6}, {16.8f, 16.8f}, {3.2f, 16.8f}}, 0.45f);
       // These boxes are stroked on their edge, not inside it, so their top and bottom sides fall
       // on the centre line of the outline at y = 3.2 and 16.8.
       e.box(6.2f, 3.2f, 12.8f, 7.8f, 1, 'X'); e.box(5.8f, 11.8f, 14.2f, 16.8f, 1, 'X'); }},
    {74, [](Expect& e) { e.line(10, 4, 10, 16); e.line(4, 10, 16, 10); }},
    {75, [](Expect& e) { e.line(4, 10, 16, 10); }},
    {76, [](Expect& e) { e.line(5, 5, 15, 15); e.line(15, 5, 5, 15); }},
    {77, [](Expect& e) {
       // The arc starts at (12, 8), where the first line ends, and finishes at (12, 16), the end
       // of the last line. Changing its centre or radius means moving both lines.
       e.poly({{7, 4.2f}, {3.2f, 8}, {7, 11.8f}}); e.line(3.2f, 8, 12, 8); e.arc(12, 12, 4, -kPiF / 2, kPiF / 2, 10);
       e.line(8.5f, 16, 12, 16); }},
    {78, [](Expect& e) {
       e.poly({{13, 4.2f}, {16.8f, 8}, {13, 11.8f}}); e.line(16.8f, 8, 8, 8);
       e.arc(8, 12, 4, -kPiF / 2, -4.712389f, 10); e.line(8, 16, 11.5f, 16); }},
    {81, [](Expect& e) {
       e.line(3.5f, 5.5f, 16.5f, 5.5f); e.poly({{7.5f, 5.5f}, {7.5f, 3.4f}, {12.5f, 3.4f}, {12.5f, 5.5f}});
       e.poly({{5.2f, 5.5f}, {6, 16.8f}, {14, 16.8f}, {14.8f, 5.5f}}); e.line(8.5f, 8.5f, 8.8f, 14);
       e.line(11.5f, 8.5f, 11.2f, 14); }},
    {82, [](Expect& e) {
       e.outline({{12.8f, 3.4f}, {16.6f, 7.2f}, {7.2f, 16.6f}, {3.4f, 16.6f}, {3.4f, 12.8f}}, 0.45f);
       e.line(10.8f, 5.4f, 14.6f, 9.2f); }},
    {91, [](Expect& e) {
       e.outline({{3, 4}, {17, 4}, {11.6f, 10.2f}, {11.6f, 16.2f}, {8.4f, 14.6f}, {8.4f, 10.2f}}, 0.45f); }},
    {92, [](Expect& e) {
       e.line(6.5f, 4, 6.5f, 16); e.poly({{3.8f, 6.8f}, {6.5f, 4}, {9.2f, 6.8f}}); e.line(13.5f, 4, 13.5f, 16);
       e.poly({{10.8f, 13.2f}, {13.5f, 16}, {16.2f, 13.2f}}); }},
    {93, [](Expect& e) { e.arc(10, 10, 6.4f, 0.52f, 5.66f, 20); e.poly({{15.3f, 2.7f}, {15.3f, 6.4f}, {11.6f, 6.4f}}); }},
    {100, [](Expect& e) {
       // Each of the three columns is line, line, box. The lines stop 0.1 short of the box, for
       // example at y = 5 above a box that starts at 5.1.
       e.line(5, 3, 5, 5); e.line(5, 9, 5, 17); e.box(3.1f, 5.1f, 6.9f, 8.9f, 1, 'X'); e.line(10, 3, 10, 11);
       e.line(10, 15, 10, 17); e.box(8.1f, 11.1f, 11.9f, 14.9f, 1, 'X'); e.line(15, 3, 15, 4.2f);
       e.line(15, 8.2f, 15, 17); e.box(13.1f, 4.3f, 16.9f, 8.1f, 1, 'X'); }},
    {104, [](Expect& e) { e.filled({{6, 3.9f}, {16.2f, 10}, {6, 16.1f}}, 1.15f); }},
    {106, [](Expect& e) { e.box(5, 5, 15, 15, 2, 'R'); }},
    {107, [](Expect& e) { e.dot(10, 10, 4.6f); e.circle(10, 10, 7.2f); }},
    {131, [](Expect& e) { e.poly({{4, 10.2f}, {8, 14.2f}, {16, 6}}); }},
    {132, [](Expect& e) { e.circle(10, 10, 7.2f); e.dot(10, 6.6f, 0.9f); e.line(10, 9.4f, 10, 14); }},
    {133, [](Expect& e) {
       e.outline({{10, 2.9f}, {17.5f, 16.3f}, {2.5f, 16.3f}}, 1.45f); e.line(10, 8.2f, 10, 12.1f);
       e.dot(10, 14.3f, 0.85f); }},
    {134, [](Expect& e) { e.circle(10, 10, 7.2f); e.line(10, 6.2f, 10, 11.2f); e.dot(10, 13.8f, 0.9f); }},
    {135, [](Expect& e) {
       // The two lids form one closed outline of 32 points. Each curve stops at t = 15/16, because
       // its end at t = 1 is the next curve's first point and a repeated point would leave a leg
       // of no length.
       std::vector<Vec2> lids;
       for (int i = 0; i < 16; ++i) lids.push_back(Expect::bezier({2.2f, 10}, {6, 3.8f}, {14, 3.8f}, {17.8f, 10}, i / 16.0));
       for (int i = 0; i < 16; ++i) lids.push_back(Expect::bezier({17.8f, 10}, {14, 16.2f}, {6, 16.2f}, {2.2f, 10}, i / 16.0));
       e.outline(lids, 0.45f); e.circle(10, 10, 2.35f); }},
    {136, [](Expect& e) {
       // Four cubics and an arc are open strokes with two caps each, so the row expects 5 × 3 + 1
       // = 16 shapes. The first cubic ends where the second begins, at (17.6, 10), and the third
       // and fourth meet at (2.4, 10).
       e.cubic({8, 5.4f}, {11.6f, 4.4f}, {15.4f, 6.2f}, {17.6f, 10}, 12);
       e.cubic({17.6f, 10}, {16.8f, 11.4f}, {15.8f, 12.5f}, {14.7f, 13.3f}, 8);
       e.cubic({5.3f, 6.7f}, {4.2f, 7.5f}, {3.2f, 8.6f}, {2.4f, 10}, 8);
       e.cubic({2.4f, 10}, {4.6f, 13.8f}, {8.4f, 15.6f}, {12, 14.6f}, 12);
       e.arc(10, 10, 2.35f, 0.425f * kPiF, 1.15f * kPiF, 8); e.line(3.4f, 3.4f, 16.6f, 16.6f); }},
    {139, [](Expect& e) { e.circle(10, 10, 7.2f); e.poly({{6.8f, 10.2f}, {9, 12.4f}, {13.4f, 7.8f}}); }},
    {153, [](Expect& e) {
       // The box has corner radius 0, and each of the four arcs spans three quarters of a turn
       // (3π/2) in ten steps. With caps the row comes to 1 + 4 × 3 + 8 = 21 shapes.
       e.box(7.2f, 7.2f, 12.8f, 12.8f, 0, 'X'); e.arc(5.4f, 5.4f, 1.8f, 0, 4.712389f, 10);
       e.arc(14.6f, 5.4f, 1.8f, -kPiF / 2, kPiF, 10); e.arc(5.4f, 14.6f, 1.8f, kPiF / 2, 2 * kPiF, 10);
       e.arc(14.6f, 14.6f, 1.8f, -kPiF, kPiF / 2, 10);
       e.line(5.4f, 7.2f, 7.2f, 7.2f); e.line(7.2f, 5.4f, 7.2f, 7.2f); e.line(12.8f, 7.2f, 14.6f, 7.2f);
       e.line(12.8f, 5.4f, 12.8f, 7.2f); e.line(5.4f, 12.8f, 7.2f, 12.8f); e.line(7.2f, 12.8f, 7.2f, 14.6f);
       e.line(12.8f, 12.8f, 14.6f, 12.8f); e.line(12.8f, 12.8f, 12.8f, 14.6f); }},
    {174, [](Expect& e) {
       // The order is box, stroke, line, stroke, line, box. Grouping the two boxes together would
       // draw the same picture but fail the comparison.
       e.box(4.2f, 3.6f, 7.8f, 9, 2, 'X'); e.poly({{11.6f, 4.6f}, {13.2f, 3.6f}, {13.2f, 9}});
       e.line(11.6f, 9, 14.8f, 9); e.poly({{4.6f, 12}, {6.2f, 11}, {6.2f, 16.4f}}); e.line(4.6f, 16.4f, 7.8f, 16.4f);
       e.box(11.6f, 11, 15.2f, 16.4f, 2, 'X'); }},
    {177, [](Expect& e) { e.poly({{2.5f, 10}, {6, 10}, {8.2f, 4.2f}, {11.8f, 15.8f}, {14, 10}, {17.5f, 10}}); }},
    {195, [](Expect& e) {
       // Eight teeth, 45° apart, with four corners each: out at radius 5.45, two at the tip radius
       // 7.35, back at 5.45. The tip spans ±0.145 radians and the foot ±0.215, so the flanks
       // slope. For the tooth at angle 0 the first two corners are about (15.32, 8.84) and (17.27,
       // 8.94).
       std::vector<Vec2> teeth;
       for (int k = 0; k < 8; ++k) {
         const double t = k * 3.14159265358979 / 4;
         const double a[4] = {t - 0.215, t - 0.145, t + 0.145, t + 0.215};
         const double r[4] = {5.45, 7.35, 7.35, 5.45};
         for (int j = 0; j < 4; ++j) teeth.push_back({float(10 + r[j] * std::cos(a[j])), float(10 + r[j] * std::sin(a[j]))});
       }
       e.outline(teeth, 0.42f); e.circle(10, 10, 2.4f); }},
    {197, [](Expect& e) { e.circle(10, 10, 7.2f); e.poly({{10, 5.8f}, {10, 10.2f}, {13.2f, 12}}); }},
    {200, [](Expect& e) {
       e.circle(10, 10, 3.6f);
       for (int k = 0; k < 8; ++k) {
         // Rays stand 45° apart and run from radius 5.4 to 7.4; the first goes from (15.4, 10) to
         // (17.4, 10).
         const double a = k * 3.14159265358979 / 4;
         e.line(float(10 + 5.4 * std::cos(a)), float(10 + 5.4 * std::sin(a)), float(10 + 7.4 * std::cos(a)),
                float(10 + 7.4 * std::sin(a)));
       } }},
    {201, [](Expect& e) { e.arc(10.2f, 10, 6.6f, 0.1619f, 4.5505f, 18); e.arc(13.4f, 6.8f, 5.4f, 0.9101f, 3.8023f, 14); }},
    {202, [](Expect& e) {
       e.box(2.4f, 3.4f, 17.6f, 13.6f, 2); e.line(10, 13.6f, 10, 16.8f); e.line(6.4f, 16.8f, 13.6f, 16.8f); }},
    {205, [](Expect& e) {
       e.box(2.2f, 5, 17.8f, 15.4f, 2);
       // The dots go column by column, upper before lower: (5.4, 8.2), (5.4, 10.6), (8.4, 8.2) and
       // so on. Looping over rows first would put them in another order and fail.
       for (float x : {5.4f, 8.4f, 11.6f, 14.6f}) { e.dot(x, 8.2f, 0.75f); e.dot(x, 10.6f, 0.75f); }
       e.line(6.8f, 13, 13.2f, 13); }},
};

// Compares every field, including those the kind does not use, such as the radius of a path. This
// works because both sides leave unused fields at their defaults. An ASSERT here leaves this
// helper alone, so the caller goes on to the next shape.
void expect_same(const IconShape& got, const IconShape& want, int id, std::size_t i) {
  SCOPED_TRACE("id " + std::to_string(id) + " shape " + std::to_string(i));
  // Room for float rounding: the expected arcs and cubics are computed in double and narrowed
  // once. Colours, flags, corner radii and counts are compared exactly.
  constexpr float tol = 2e-4f;
  ASSERT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.closed, want.closed);
  EXPECT_EQ(got.fill, want.fill);
  EXPECT_NEAR(got.stroke_width, want.stroke_width, tol);
  // Must be an ASSERT, as the loop below indexes both point lists by the size of the first.
  ASSERT_EQ(got.points.size(), want.points.size());
  for (std::size_t k = 0; k < got.points.size(); ++k) {
    EXPECT_NEAR(got.points[k].x, want.points[k].x, tol) << "point " << k;
    EXPECT_NEAR(got.points[k].y, want.points[k].y, tol) << "point " << k;
  }
  EXPECT_NEAR(got.centre.x, want.centre.x, tol);
  EXPECT_NEAR(got.centre.y, want.centre.y, tol);
  EXPECT_NEAR(got.radius, want.radius, tol);
  EXPECT_NEAR(got.rect.min.x, want.rect.min.x, tol);
  EXPECT_NEAR(got.rect.min.y, want.rect.min.y, tol);
  EXPECT_NEAR(got.rect.max.x, want.rect.max.x, tol);
  EXPECT_NEAR(got.rect.max.y, want.rect.max.y, tol);
  EXPECT_EQ(got.corner, want.corner);
  if (got.kind == IconShapeKind::Rect) {
    EXPECT_EQ(got.stroke_inside, want.stroke_inside);
  }
}

TEST(IconSet, ListedIdsDrawTheirExactGeometry) {
  for (const Table2Row& row : kTable2) {
    // A fresh Expect for each row, since the builders append to its list.
    Expect e;
    row.build(e);
    const auto got = icon_shapes(static_cast<Icon>(row.id), {{0, 0}, {20, 20}}, kOpaque);
    // Ends the test at the first row with a wrong count, because the loop below would otherwise
    // read past the shorter list. If an open stroke gains or loses its caps, it shows here.
    ASSERT_EQ(got.size(), e.shapes.size()) << "id " << row.id;
    for (std::size_t i = 0; i < got.size(); ++i) expect_same(got[i], e.shapes[i], row.id, i);
  }
}

TEST(IconSet, BoxRadiiAreWholePointsAtEverySize) {
  struct Case {
    int id;
    float side;
    std::vector<int> radii;  // of the icon's rectangles, in order
  };
  // A side of 20 is scale 1, 8 is 0.4, 16 is 0.8 and 60 is 3. The corners shrink in whole steps,
  // from 2 to 1 for id 31 and from 1 to 0 for id 100, while id 153 stays square even at three
  // times the size.
  const Case cases[] = {
      {31, 20, {2}}, {31, 8, {1}}, {100, 20, {1, 1, 1}}, {100, 8, {0, 0, 0}}, {106, 20, {2}}, {106, 8, {1}},
      {65, 8, {0, 0}}, {202, 16, {1}}, {153, 8, {0}}, {153, 60, {0}}, {174, 8, {1, 1}}, {205, 8, {1}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (const IconShape& s : icon_shapes(static_cast<Icon>(c.id), {{0, 0}, {c.side, c.side}}, kOpaque)) {
      if (s.kind == IconShapeKind::Rect) got.push_back(s.corner);
    }
    EXPECT_EQ(got, c.radii) << "id " << c.id << " at " << c.side;
  }
}

// [SECTION] The drawing rules and the dispatcher

TEST(IconSet, DotsAndCapsulesKeepTheirFloorsAtScalePointFour) {
  const Rect small{{0, 0}, {8, 8}};  // scale 0.4
  // The kind table lists nothing but dots for these ids, so every logged shape has a radius to
  // check.
  for (int id : {18, 19, 21, 22}) {
    for (const IconShape& s : icon_shapes(static_cast<Icon>(id), small, kOpaque)) {
      EXPECT_FLOAT_EQ(s.radius, 0.75f) << id;
    }
  }
  // id 132 at scale 0.5: the dot is 0.75, not 0.45.
  const auto info = icon_shapes(Icon::Info, {{0, 0}, {10, 10}}, kOpaque);
  // The row of this icon is ring, dot, line, which makes index 1 the dot. Neither a ring nor a
  // capsule gets caps, so the opaque colour adds no shapes.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_FLOAT_EQ(info[1].radius, 0.75f);
  // id 75's capsule: every point lies 0.45 from its end, not 0.284.
  const auto minus = icon_shapes(Icon::Minus, small, kOpaque);
  ASSERT_EQ(minus.size(), 1u);
  // The grid line from (4, 10) to (16, 10) at scale 0.4. All fourteen points sit on the two half
  // circles, with none along the straight sides, so the distance to the nearer end is the radius
  // for each.
  const Vec2 a{1.6f, 4}, b{6.4f, 4};
  for (const Vec2& q : minus[0].points) {
    const float d = std::min(std::hypot(q.x - a.x, q.y - a.y), std::hypot(q.x - b.x, q.y - b.y));
    EXPECT_NEAR(d, 0.45f, 1e-5f);
  }
}

TEST(IconSet, EndCapsOnlyInAnOpaqueColour) {
  struct Case {
    Color colour;
    std::size_t shapes;  // id 2: one stroked path, plus two caps when opaque
  };
  // Opaque, translucent and fully transparent: 3 shapes, then 1 and 1. The cut lies at full
  // opacity, so a half-transparent stroke has no caps that would darken where they overlap it.
  for (const Case& c : {Case{kOpaque, 3}, Case{kHalf, 1}, Case{kTransparent, 1}}) {
    const auto got = icon_shapes(Icon::ChevronLeft, {{0, 0}, {20, 20}}, c.colour);
    ASSERT_EQ(got.size(), c.shapes) << int(c.colour.a);
    EXPECT_EQ(got[0].kind, IconShapeKind::Path);
    EXPECT_FALSE(got[0].closed);
    if (c.shapes == 3) {
      // Exact equality: the caps sit on the stroke's own first and last points, not on recomputed
      // ones.
      EXPECT_EQ(got[1].centre, got[0].points.front());
      EXPECT_EQ(got[2].centre, got[0].points.back());
      EXPECT_FLOAT_EQ(got[1].radius, 0.71f);
      EXPECT_EQ(got[1].fill, kOpaque);
    }
  }
  // A colour of 0 still adds the shapes: the path without a stroke, fills and dots in the transparent colour.
  const auto clear = icon_shapes(Icon::Record, {{0, 0}, {20, 20}}, kTransparent);
  // A dot and a ring, the same count as in a visible colour, so transparency does not change which
  // shapes are added.
  ASSERT_EQ(clear.size(), 2u);
  EXPECT_EQ(icon_shapes(Icon::ChevronLeft, {{0, 0}, {20, 20}}, kTransparent)[0].stroke_width, 0.0f);
  // Capsules have round ends in any colour: a translucent plus is still two 14-point capsules.
  const auto plus = icon_shapes(Icon::Plus, {{0, 0}, {20, 20}}, kHalf);
  ASSERT_EQ(plus.size(), 2u);
  EXPECT_EQ(plus[0].points.size(), 14u);
}

TEST(IconSet, CentredInTheShorterSide) {
  struct Case {
    Rect rect;
    Rect square;  // where id 106's filled box (5, 5)–(15, 15) lands
  };
  // The third case has scale 10 / 20 = 0.5 and origin (100, 50), so the corner at 5 lands at 100 +
  // 2.5 = 102.5. All these values are exact in float, which allows comparing rectangles for
  // equality.
  const Case cases[] = {
      {{{0, 0}, {40, 20}}, {{15, 5}, {25, 15}}},
      {{{0, 0}, {20, 40}}, {{5, 15}, {15, 25}}},
      {{{100, 50}, {110, 60}}, {{102.5f, 52.5f}, {107.5f, 57.5f}}},
  };
  for (const Case& c : cases) {
    const auto got = icon_shapes(Icon::Stop, c.rect, kOpaque);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rect, c.square);
  }
}

TEST(IconSet, NothingForBadRectanglesAndIdsPastTheSet) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const Rect bad[] = {{{0, 0}, {0, 20}}, {{0, 0}, {-4, 20}}, {{0, 0}, {nan, nan}}, {{0, 0}, {inf, inf}},
                      {{nan, 0}, {20, 20}}};
  for (const Rect& r : bad) EXPECT_TRUE(icon_shapes(Icon::Magnifier, r, kOpaque).empty());
  EXPECT_FALSE(icon_shapes(Icon::Magnifier, {{0, 0}, {1e-3f, 1e-3f}}, kOpaque).empty());  // tiny but positive still draws
  // Runs through the rest of the 8-bit range, so no value an Icon's byte can hold past the set
  // draws anything. The next line is the counterpart: each valid id draws at least one shape.
  for (int id = 230; id < 256; ++id) EXPECT_TRUE(icon_shapes(static_cast<Icon>(id), {{0, 0}, {20, 20}}, kOpaque).empty()) << id;
  for (int id = 0; id < kIconCount; ++id) EXPECT_FALSE(icon_shapes(static_cast<Icon>(id), {{0, 0}, {20, 20}}, kOpaque).empty()) << id;
}

TEST(IconSet, RangePaintersTakeOnlyTheirIds) {
  using RangePainter = bool (*)(std::uint8_t, const IconPen&);
  struct Range {
    RangePainter paint;
    int first, last;
  };
  // Each painter with its first and last id, both included. The painter for 213 to 229 is tested
  // further down by what it draws, without an answer to check.
  const Range ranges[] = {
      {paint_icons_30_49, 30, 49},     {paint_icons_50_73, 50, 73},     {paint_icons_74_99, 74, 99},
      {paint_icons_100_130, 100, 130}, {paint_icons_131_152, 131, 152}, {paint_icons_153_176, 153, 176},
      {paint_icons_177_194, 177, 194}, {paint_icons_195_212, 195, 212},
  };
  for (const Range& r : ranges) {
    // The boundaries, both sides, and the ids past the set (29/30 and 130/131 among them).
    for (int id : {r.first - 1, r.first, r.last, r.last + 1, 230, 255}) {
      const bool mine = id >= r.first && id <= r.last;
      // Written from inside the lambda, so a single call yields both the painter's answer and the
      // number of shapes it drew.
      bool taken = false;
      const std::size_t drawn =
          zintutest::icon_shapes_of_range([&](const IconPen& pen) { taken = r.paint(static_cast<std::uint8_t>(id), pen); })
              .size();
      // The answer and the drawing must agree: an id of its own gives true and at least one shape,
      // a foreign one gives false and none. Checking just the answer would miss a painter that
      // draws before refusing.
      EXPECT_EQ(taken, mine) << r.first << ".." << r.last << " given " << id;
      EXPECT_EQ(drawn > 0, mine) << r.first << ".." << r.last << " given " << id;
    }
  }
  // 212 is the neighbour below the range, the other two lie past the set; 213 after the loop shows
  // that the lower bound itself is drawn.
  for (int id : {212, 230, 255}) {
    EXPECT_TRUE(zintutest::icon_shapes_of_range([&](const IconPen& pen) { paint_icons_213_229(static_cast<std::uint8_t>(id), pen); }).empty()) << id;
  }
  EXPECT_FALSE(zintutest::icon_shapes_of_range([](const IconPen& pen) { paint_icons_213_229(213, pen); }).empty());
}

// Curves with angles or radii that are not numbers, and icons far larger and smaller than the screen, reach the
// painter; what it hands to ImGui stays finite.
TEST(IconSet, NothingNonFiniteReachesTheDrawList) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  zintutest::HeadlessKit kit;
  kit.frame([&](Ui& ui) {
    IconPen pen;
    // The pen borrows the painter of this Ui by address, so it must not be used outside the frame
    // callback.
    pen.painter = &ui.painter;
    pen.stroke_width = 1.42f;
    pen.stroke_color = kOpaque;
    pen.color = kOpaque;
    // Each of these six calls has a bad value in a different argument: an angle, one radius, both
    // radii, control points, an end point, a centre.
    icon_arc(pen, 10, 10, 5, nan, 1, 8);
    icon_elliptic_arc(pen, 10, 10, inf, 2, 0, 1, 8);
    icon_ellipse(pen, 10, 10, nan, inf, 12);
    icon_cubic(pen, {nan, 0}, {1, 1}, {2, 2}, {inf, 3}, 8);
    icon_line(pen, nan, 0, 5, 5, 1.42f);
    icon_dot(pen, inf, 0, 1);
    for (int id = 0; id < kIconCount; ++id) {
      // The side is 2e7, which makes the scale 1e6: large, but every coordinate is still a finite
      // float.
      paint_icon(static_cast<Icon>(id), ui.painter, {{-1e7f, -1e7f}, {1e7f, 1e7f}}, kOpaque);
      // The scale is 5e-32, still positive, so the icons are drawn. Squares of such lengths
      // underflow to 0 in float, and dividing by one would give infinity or not-a-number.
      paint_icon(static_cast<Icon>(id), ui.painter, {{0, 0}, {1e-30f, 1e-30f}}, kOpaque);
    }
  });
  // GetDrawData reads from the current ImGui context, so the kit's own has to be current. The data
  // is that of the frame just finished and stays valid until the next one begins.
  ImGui::SetCurrentContext(kit.ctx().imgui);
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      // An ASSERT stops at the first bad vertex; the draw lists hold the shapes of 460 icon
      // drawings, and reporting each bad one would bury the cause.
      ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
  }
}

}  // namespace

}  // namespace icon_set_test
