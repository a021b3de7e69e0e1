// Icons 131 to 229: status and security signs (131..152), code, hardware, network and diagram signs
// (153..176), charts and money (177..194), devices, time, weather and power (195..212), and people, messages and
// marks (213..229). Each case lists the icon's shapes in drawing order.
#include "primitives/icons/icon_set_draw.hpp"

#include <cmath>

namespace zintu {

using namespace icon_set;

namespace {

// A line from radius r0 to r1 round (cx, cy) at angle a.
void ray(const IconPen& p, float cx, float cy, float r0, float r1, float a) {
  // With y growing downwards, a larger angle turns clockwise on screen: angle 0 points right and a
  // quarter turn points down. For radii 3.6 and 7 about (10, 10), angle 0 gives the line from
  // (13.6, 10) to (17, 10).
  const float c = std::cos(a);
  const float s = std::sin(a);
  line(p, cx + r0 * c, cy + r0 * s, cx + r1 * c, cy + r1 * s);
}

void wireless(const IconPen& p) {
  dot(p, 10, 15.5f, 1.2f);
  // The three arcs share the dot's centre and their radii grow by 3. Leaving out 0.75 at both ends
  // of the upper half circle gives a fan of about 94 degrees, centred on straight up.
  arc(p, 10, 15.5f, 3.2f, -kPi + 0.75f, -0.75f, 8);
  arc(p, 10, 15.5f, 6.2f, -kPi + 0.75f, -0.75f, 10);
  arc(p, 10, 15.5f, 9.2f, -kPi + 0.75f, -0.75f, 12);
}

// The shield of 145..147.
void shield(const IconPen& p) {
  // The shield is symmetrical about x 10. The marks of 146 and 147 are placed for this size and
  // would need to move with it.
  outline(p, 0.9f, {{10, 2.6f}, {16.2f, 5}, {15.6f, 10.8f}, {10, 17.4f}, {4.4f, 10.8f}, {3.8f, 5}});
}

}  // namespace

// Returns true for an id in 131..152 after drawing it, and false without drawing otherwise, so
// that paint_icon can go on to the next group.
bool paint_icons_131_152(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 131: poly(p, {{4, 10.2f}, {8, 14.2f}, {16, 6}}); break;
    case 132:  // information
      // The signs in a circle share this ring, which reaches from 2.8 to 17.2 on both axes. Here
      // the dot sits above the stem; case 134 has them the other way round.
      circle(p, 10, 10, 7.2f);
      dot(p, 10, 6.6f, 0.9f);
      line(p, 10, 9.4f, 10, 14);
      break;
    case 133:  // warning
      outline(p, 1.45f, {{10, 2.9f}, {17.5f, 16.3f}, {2.5f, 16.3f}});
      // The mark sits low in the triangle, from y 8.2 to the dot at 14.3, because the sides are
      // too close together near the tip.
      line(p, 10, 8.2f, 10, 12.1f);
      dot(p, 10, 14.3f, 0.85f);
      break;
    case 134:  // alert
      circle(p, 10, 10, 7.2f);
      line(p, 10, 6.2f, 10, 11.2f);
      dot(p, 10, 13.8f, 0.9f);
      break;
    case 135: {  // eye: the lids as one outline of two curves
      GridPoints g;
      // The upper lid runs left to right and the lower one back again, sharing the corners (17.8,
      // 10) and (2.2, 10). Keeping this direction makes the points go once round the eye;
      // reversing one curve would make the outline cross itself.
      g.cubic({2.2f, 10}, {6, 3.8f}, {14, 3.8f}, {17.8f, 10}, 16, 0, 15);
      g.cubic({17.8f, 10}, {14, 16.2f}, {6, 16.2f}, {2.2f, 10}, 16, 0, 15);
      outline(p, 0.45f, g);
      circle(p, 10, 10, 2.35f);
      break;
    }
    case 136:  // eye struck through
      // The lids are split into four curves to leave gaps for the stroke along y = x. It passes
      // between (8, 5.4) and (5.3, 6.7) at the top, and between (14.7, 13.3) and (12, 14.6) at the
      // bottom.
      cubic(p, {8, 5.4f}, {11.6f, 4.4f}, {15.4f, 6.2f}, {17.6f, 10}, 12);
      cubic(p, {17.6f, 10}, {16.8f, 11.4f}, {15.8f, 12.5f}, {14.7f, 13.3f}, 8);
      cubic(p, {5.3f, 6.7f}, {4.2f, 7.5f}, {3.2f, 8.6f}, {2.4f, 10}, 8);
      cubic(p, {2.4f, 10}, {4.6f, 13.8f}, {8.4f, 15.6f}, {12, 14.6f}, 12);
      // Only the lower left of the iris is drawn, from about 77 to 207 degrees. The stroke cuts
      // the iris at 45 and 225 degrees, so the arc stays on one side of it.
      arc(p, 10, 10, 2.35f, 0.425f * kPi, 1.15f * kPi, 8);
      line(p, 3.4f, 3.4f, 16.6f, 16.6f);
      break;
    case 137:  // closed padlock
      box(p, 4, 9, 16, 17.5f, 2);
      // The shackle's arc ends at x 10 - 3.6 = 6.4 and 10 + 3.6 = 13.6, where the two legs carry
      // on down to the body's top edge at y 9.
      arc(p, 10, 7, 3.6f, kPi, kTwoPi, 12);
      line(p, 6.4f, 7, 6.4f, 9);
      line(p, 13.6f, 7, 13.6f, 9);
      dot(p, 10, 13.2f, 1.2f);
      break;
    case 138:  // open padlock: the shackle swung up on its left leg
      box(p, 3, 9, 15, 17.5f, 2);
      // The left leg is at 12.6 - 3.6 = 9, the middle of the body, while the right end of the arc
      // hangs free at (16.2, 6). Changing the radius or the centre moves the leg.
      arc(p, 12.6f, 6, 3.6f, kPi, kTwoPi, 12);
      line(p, 9, 6, 9, 9);
      dot(p, 9, 13.2f, 1.2f);
      break;
    case 139:  // check mark in a circle
      circle(p, 10, 10, 7.2f);
      poly(p, {{6.8f, 10.2f}, {9, 12.4f}, {13.4f, 7.8f}});
      break;
    case 140:  // cross in a circle
      circle(p, 10, 10, 7.2f);
      line(p, 7.2f, 7.2f, 12.8f, 12.8f);
      line(p, 12.8f, 7.2f, 7.2f, 12.8f);
      break;
    case 141: {  // question mark in a circle
      circle(p, 10, 10, 7.2f);
      GridPoints g;
      // The hook and the tail are gathered into one list so that they are drawn as a single
      // stroke. They join at (12.6, 7.8), and the tail ends at x 10, straight above the dot.
      g.cubic({7.4f, 7.8f}, {7.4f, 4.6f}, {12.8f, 4.6f}, {12.6f, 7.8f}, 6, 0, 6);
      g.cubic({12.6f, 7.8f}, {12.4f, 9.6f}, {10, 9.4f}, {10, 11.6f}, 6, 1, 6);
      poly(p, 0.15f, g);
      dot(p, 10, 14.2f, 0.9f);
      break;
    }
    case 142:  // minus in a circle
      circle(p, 10, 10, 7.2f);
      // The bar reaches 3.6 either side of the centre, half the ring's radius. Case 143 uses the
      // same length for both of its strokes.
      line(p, 6.4f, 10, 13.6f, 10);
      break;
    case 143:  // plus in a circle
      circle(p, 10, 10, 7.2f);
      line(p, 10, 6.4f, 10, 13.6f);
      line(p, 6.4f, 10, 13.6f, 10);
      break;
    case 144:  // prohibited
      circle(p, 10, 10, 7.2f);
      // The ends lie on the ring: 5.1 along both axes is a distance of about 7.21, against a
      // radius of 7.2.
      line(p, 4.9f, 4.9f, 15.1f, 15.1f);
      break;
    case 145: shield(p); break;
    case 146:
      shield(p);
      poly(p, {{7, 10}, {9.2f, 12.2f}, {13.2f, 8}});
      break;
    case 147:
      shield(p);
      line(p, 10, 6.4f, 10, 10.8f);
      dot(p, 10, 13.6f, 0.9f);
      break;
    case 148:  // key: bow, shaft and two teeth
      circle(p, 6.5f, 13.5f, 3.2f);
      // The shaft begins about 3.25 from the bow's centre, just outside its radius of 3.2. Every
      // point of the shaft has x + y = 20, and so do the starts of both teeth, (14, 6) and (11.8,
      // 8.2), which keeps them attached.
      line(p, 8.8f, 11.2f, 16.5f, 3.5f);
      line(p, 14, 6, 16, 8);
      line(p, 11.8f, 8.2f, 13.4f, 9.8f);
      break;
    case 149: {  // fingerprint
      arc(p, 10, 10, 7, kPi + 0.4f, kTwoPi - 0.4f, 12);
      GridPoints outer;
      // Points are joined in the order they are added: left foot, arch, right foot. The arch has
      // radius 4.6 and so starts at x 5.4, the x of the foot, which makes the legs vertical. The
      // inner ridge works the same way with radius 2.2 and x 7.8.
      outer.add({5.4f, 15});
      outer.arc(10, 10, 4.6f, kPi, kTwoPi, 12);
      outer.add({14.6f, 15});
      poly(p, 0.15f, outer);
      GridPoints inner;
      inner.add({7.8f, 13});
      inner.arc(10, 10, 2.2f, kPi, kTwoPi, 8);
      inner.add({12.2f, 13});
      poly(p, 0.15f, inner);
      line(p, 10, 9, 10, 16);
      line(p, 3.2f, 10.5f, 3.6f, 14);
      break;
    }
    case 150: {  // rosette badge: a sixteen-point star and a check mark
      GridPoints g;
      // The 32 corners alternate between radii 7.6 and 6.4, two for each point of the star. The
      // start angle puts a point at the top.
      g.ring(10, 10, 7.6f, 6.4f, 32, -kHalfPi);
      outline(p, 0.3f, g);
      poly(p, {{6.9f, 10.2f}, {9, 12.3f}, {13.2f, 8}});
      break;
    }
    case 151:  // spinner
      // Eight spokes 45 degrees apart, starting from the right. At k = 2 the angle is a quarter
      // turn and the spoke runs down from (10, 13.6) to (10, 17).
      for (int k = 0; k < 8; ++k) ray(p, 10, 10, 3.6f, 7, static_cast<float>(k) * kPi / 4.0f);
      break;
    case 152:  // hourglass
      line(p, 4.5f, 3, 15.5f, 3);
      line(p, 4.5f, 17, 15.5f, 17);
      // Both sides pass through (10, 10), which makes the waist. The right side mirrors the left,
      // with x 6 becoming 14.
      poly(p, {{6, 3}, {6, 5.5f}, {10, 10}, {6, 14.5f}, {6, 17}});
      poly(p, {{14, 3}, {14, 5.5f}, {10, 10}, {14, 14.5f}, {14, 17}});
      break;
    default: return false;
  }
  return true;
}

// Same contract as the group before it: true after drawing one of 153..176, false with nothing
// drawn for other ids.
bool paint_icons_153_176(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 153:  // place of interest sign
      boxc(p, 7.2f, 7.2f, 12.8f, 12.8f, 0);
      arc(p, 5.4f, 5.4f, 1.8f, 0, kThreeHalfPi, 10);
      arc(p, 14.6f, 5.4f, 1.8f, -kHalfPi, kPi, 10);
      arc(p, 5.4f, 14.6f, 1.8f, kHalfPi, kTwoPi, 10);
      arc(p, 14.6f, 14.6f, 1.8f, -kPi, kHalfPi, 10);
      line(p, 5.4f, 7.2f, 7.2f, 7.2f);
      line(p, 7.2f, 5.4f, 7.2f, 7.2f);
      line(p, 12.8f, 7.2f, 14.6f, 7.2f);
      line(p, 12.8f, 5.4f, 12.8f, 7.2f);
      line(p, 5.4f, 12.8f, 7.2f, 12.8f);
      line(p, 7.2f, 12.8f, 7.2f, 14.6f);
      line(p, 12.8f, 12.8f, 14.6f, 12.8f);
      line(p, 12.8f, 12.8f, 12.8f, 14.6f);
      break;
    case 154:  // terminal window
      window_frame(p);
      poly(p, {{5.6f, 7.4f}, {8.4f, 10}, {5.6f, 12.6f}});
      line(p, 10, 12.8f, 14, 12.8f);
      break;
    case 155:  // code sign
      poly(p, {{6.5f, 5.5f}, {2.5f, 10}, {6.5f, 14.5f}});
      poly(p, {{13.5f, 5.5f}, {17.5f, 10}, {13.5f, 14.5f}});
      // The slash has its middle at (10, 10), between the two brackets, which mirror each other
      // about x 10.
      line(p, 11.4f, 4, 8.6f, 16);
      break;
    case 156:  // curly braces
      // The second brace is the first with x replaced by 20 - x, for example 4.2 becoming 15.8, so
      // edit the two together.
      poly(p, {{8, 3}, {6.6f, 3}, {5.8f, 3.8f}, {5.8f, 8.6f}, {4.2f, 10}, {5.8f, 11.4f}, {5.8f, 16.2f}, {6.6f, 17}, {8, 17}});
      poly(p, {{12, 3}, {13.4f, 3}, {14.2f, 3.8f}, {14.2f, 8.6f}, {15.8f, 10}, {14.2f, 11.4f}, {14.2f, 16.2f}, {13.4f, 17}, {12, 17}});
      break;
    case 157:  // square brackets
      poly(p, {{8, 3}, {5, 3}, {5, 17}, {8, 17}});
      poly(p, {{12, 3}, {15, 3}, {15, 17}, {12, 17}});
      break;
    case 158:  // bug: head, feelers, body, a T across the body, six legs
      // The head is a half circle that rests on the body's top edge at y 6.5. The feelers start
      // about 2.5 from its centre, so they touch its rim of radius 2.6.
      arc(p, 10, 6.5f, 2.6f, kPi, kTwoPi, 10);
      line(p, 8.6f, 4.4f, 7, 2.6f);
      line(p, 11.4f, 4.4f, 13, 2.6f);
      box(p, 6, 6.5f, 14, 17, 3.5f);
      line(p, 6, 10, 14, 10);
      line(p, 10, 10, 10, 17);
      line(p, 6, 9, 3, 7.5f);
      line(p, 6, 12, 3, 12);
      line(p, 6, 15, 3, 16.5f);
      line(p, 14, 9, 17, 7.5f);
      line(p, 14, 12, 17, 12);
      line(p, 14, 15, 17, 16.5f);
      break;
    case 159:  // processor chip with pins
      box(p, 5, 5, 15, 15, 1.5f);
      box(p, 8, 8, 12, 12, 0.5f);
      // Every pin ends on the outer box, at 5 or 15, and lines up with an edge of the inner box,
      // at 8 or 12.
      line(p, 8, 2.5f, 8, 5);
      line(p, 12, 2.5f, 12, 5);
      line(p, 8, 15, 8, 17.5f);
      line(p, 12, 15, 12, 17.5f);
      line(p, 2.5f, 8, 5, 8);
      line(p, 2.5f, 12, 5, 12);
      line(p, 15, 8, 17.5f, 8);
      line(p, 15, 12, 17.5f, 12);
      break;
    case 160:  // memory module
      box(p, 2, 5, 18, 13, 1.2f);
      box(p, 4.5f, 7.2f, 8.5f, 10.8f, 0.5f);
      box(p, 11.5f, 7.2f, 15.5f, 10.8f, 0.5f);
      line(p, 5, 13, 5, 15.5f);
      line(p, 8.3f, 13, 8.3f, 15.5f);
      line(p, 11.7f, 13, 11.7f, 15.5f);
      line(p, 15, 13, 15, 15.5f);
      break;
    case 161:  // hard disk drive
      // The casing is open at the bottom because the front box's top edge, y 11, closes it.
      poly(p, {{3, 11}, {5.5f, 4}, {14.5f, 4}, {17, 11}});
      box(p, 3, 11, 17, 16.5f, 1.6f);
      dot(p, 13.5f, 13.75f, 0.9f);
      dot(p, 10.8f, 13.75f, 0.9f);
      break;
    case 162:  // database cylinder
      // Only the lid is a full ellipse. The two lower rims run from 0 to half a turn, which is the
      // lower and so the nearer half, as the back would be hidden. The sides stand at 10 - 6.5 and
      // 10 + 6.5, the ends of the rims.
      ellipse(p, 10, 5, 6.5f, 2.4f, 24);
      line(p, 3.5f, 5, 3.5f, 15);
      line(p, 16.5f, 5, 16.5f, 15);
      earc(p, 10, 10, 6.5f, 2.4f, 0, kPi, 12);
      earc(p, 10, 15, 6.5f, 2.4f, 0, kPi, 12);
      break;
    case 163:  // server with two units
      box(p, 3, 3, 17, 9.4f, 1.5f);
      box(p, 3, 10.6f, 17, 17, 1.5f);
      // The units are 6.4 high with a gap of 1.2, and each lamp and slot sits on its unit's middle
      // line: (3 + 9.4) / 2 = 6.2 and (10.6 + 17) / 2 = 13.8.
      dot(p, 6, 6.2f, 0.9f);
      dot(p, 6, 13.8f, 0.9f);
      line(p, 10, 6.2f, 14, 6.2f);
      line(p, 10, 13.8f, 14, 13.8f);
      break;
    case 164:  // universal serial bus trident
      circle(p, 10, 16, 1.6f);
      // The stem starts on the ring's top, 16 - 1.6 = 14.4, and runs slightly into the arrowhead,
      // whose base is at y 5.6, so no gap shows between them.
      line(p, 10, 14.4f, 10, 5.5f);
      filled(p, 0.3f, {{10, 2.4f}, {12, 5.6f}, {8, 5.6f}});
      poly(p, {{10, 12}, {6, 9.5f}, {6, 7.6f}});
      poly(p, {{10, 10.5f}, {14, 8}, {14, 6.8f}});
      dot(p, 6, 6.6f, 1.1f);
      fbox(p, 13, 4.6f, 15, 6.6f, 0);
      break;
    case 165:  // power plug
      line(p, 7.5f, 2.5f, 7.5f, 6);
      line(p, 12.5f, 2.5f, 12.5f, 6);
      line(p, 4.5f, 6, 15.5f, 6);
      line(p, 4.5f, 6, 4.5f, 9.5f);
      line(p, 15.5f, 6, 15.5f, 9.5f);
      line(p, 10, 15, 10, 18);
      // The lower half circle closes the plug's body. Its ends meet the sides at x 4.5 and 15.5,
      // and its lowest point, 9.5 + 5.5 = 15, is where the cord begins.
      arc(p, 10, 9.5f, 5.5f, 0, kPi, 12);
      break;
    case 166:  // route
      box(p, 2.5f, 2.5f, 6.5f, 6.5f, 1);
      box(p, 13.5f, 12.5f, 17.5f, 16.5f, 1);
      line(p, 6.5f, 4.5f, 13.5f, 4.5f);
      line(p, 13.5f, 9.5f, 6.5f, 9.5f);
      line(p, 6.5f, 14.5f, 13.5f, 14.5f);
      // The two turns link the three lines at y 4.5, 9.5 and 14.5. The first bulges right; the
      // second counts its angle downwards from -kHalfPi to -kThreeHalfPi, so it passes through the
      // left side. Angles counting up from the same start would bulge right again.
      arc(p, 13.5f, 7, 2.5f, -kHalfPi, kHalfPi, 10);
      arc(p, 6.5f, 12, 2.5f, -kHalfPi, -kThreeHalfPi, 10);
      break;
    case 167:  // wireless signal
      wireless(p);
      break;
    case 168:  // wireless signal struck through
      wireless(p);
      line(p, 3.5f, 3.5f, 16.5f, 16.5f);
      break;
    case 169:  // broadcast
      dot(p, 10, 10, 1.4f);
      // Each arc is 1.4 radians wide. Those on the right are centred on angle 0 and those on the
      // left on half a turn, so the waves face sideways.
      arc(p, 10, 10, 3.6f, kPi - 0.7f, kPi + 0.7f, 8);
      arc(p, 10, 10, 3.6f, -0.7f, 0.7f, 8);
      arc(p, 10, 10, 6.8f, kPi - 0.7f, kPi + 0.7f, 10);
      arc(p, 10, 10, 6.8f, -0.7f, 0.7f, 10);
      break;
    case 170:  // hierarchy
      box(p, 7.5f, 2.5f, 12.5f, 7, 1);
      box(p, 2.5f, 13, 7.5f, 17.5f, 1);
      box(p, 12.5f, 13, 17.5f, 17.5f, 1);
      // The trunk joins the parent's lower edge at y 7 to the bar at y 10. The bar's ends drop to
      // y 13 at x 5 and 15, the middles of the two lower boxes.
      line(p, 10, 7, 10, 10);
      poly(p, {{5, 13}, {5, 10}, {15, 10}, {15, 13}});
      break;
    case 171:  // branch diagram
      circle(p, 5, 4.5f, 2);
      circle(p, 5, 15.5f, 2);
      circle(p, 15, 6.5f, 2);
      // Lines between nodes end on the circles, not at their centres: 4.5 + 2 = 6.5 and 15.5 - 2 =
      // 13.5. The curve likewise starts at 6.5 + 2 = 8.5 under the right node. A new radius
      // changes all of these.
      line(p, 5, 6.5f, 5, 13.5f);
      cubic(p, {15, 8.5f}, {15, 12.5f}, {5.5f, 10.5f}, {5, 13.5f}, 12);
      break;
    case 172:  // commit diagram
      circle(p, 10, 10, 3);
      line(p, 2.5f, 10, 7, 10);
      line(p, 13, 10, 17.5f, 10);
      break;
    case 173:  // merge diagram
      circle(p, 5, 4.5f, 2);
      circle(p, 5, 15.5f, 2);
      circle(p, 15, 15.5f, 2);
      line(p, 5, 6.5f, 5, 13.5f);
      // The curve leaves the first node at the same point as the straight line, (5, 6.5), and ends
      // on top of the third node at (15, 13.5).
      cubic(p, {5, 6.5f}, {5, 12}, {15, 9}, {15, 13.5f}, 12);
      break;
    case 174:  // binary digits
      // The digits are drawn as shapes, 0 and 1 above 1 and 0. The lower row lies 7.4 below the
      // upper one, so y 3.6 becomes 11 and y 9 becomes 16.4.
      boxc(p, 4.2f, 3.6f, 7.8f, 9, 1.6f);
      poly(p, {{11.6f, 4.6f}, {13.2f, 3.6f}, {13.2f, 9}});
      line(p, 11.6f, 9, 14.8f, 9);
      poly(p, {{4.6f, 12}, {6.2f, 11}, {6.2f, 16.4f}});
      line(p, 4.6f, 16.4f, 7.8f, 16.4f);
      boxc(p, 11.6f, 11, 15.2f, 16.4f, 1.6f);
      break;
    case 175:  // matrix barcode
      box(p, 3, 3, 8, 8, 1);
      box(p, 12, 3, 17, 8, 1);
      box(p, 3, 12, 8, 17, 1);
      dot(p, 12.8f, 12.8f, 0.9f);
      dot(p, 16.2f, 12.8f, 0.9f);
      dot(p, 14.5f, 14.5f, 0.9f);
      dot(p, 12.8f, 16.2f, 0.9f);
      poly(p, {{14.5f, 17}, {17, 17}, {17, 15.5f}});
      break;
    case 176:  // three hooked loops in a triangle, each hooking into the centre
      for (int k = 0; k < 3; ++k) {
        // The loops' centres are 120 degrees apart at distance 4.6 from (10, 10.6), starting at
        // the top: k = 0 gives (10, 6).
        const float theta = -kHalfPi + static_cast<float>(k) * kTwoPi / 3.0f;
        const float cx = 10 + 4.6f * std::cos(theta);
        const float cy = 10.6f + 4.6f * std::sin(theta);
        GridPoints g;
        // The arc covers 0.8 of a half turn on either side of the outward direction, so its
        // opening faces the centre. The point added next draws the hook from the arc's last end,
        // and must therefore come after the arc.
        g.arc(cx, cy, 3, theta - 0.8f * kPi, theta + 0.8f * kPi, 12);
        g.add({10, 10.6f});
        poly(p, 0.15f, g);
      }
      break;
    default: return false;
  }
  return true;
}

// Covers 177..194 and reports to paint_icon in the same way: true once drawn, false for an id that
// belongs elsewhere.
bool paint_icons_177_194(std::uint8_t id, const IconPen& p) {
  switch (id) {
    // The pulse starts and ends on the middle line y 10, and its peaks lie 5.8 above and below it.
    case 177: poly(p, {{2.5f, 10}, {6, 10}, {8.2f, 4.2f}, {11.8f, 15.8f}, {14, 10}, {17.5f, 10}}); break;
    case 178:  // rising trend
      // Case 179 is this icon turned upside down with 20 - y, so 15 becomes 5 and 6 becomes 14. In
      // both, the head's corner is the last point of the line.
      poly(p, {{2.5f, 15}, {7.5f, 10}, {11, 13}, {17, 6}});
      poly(p, {{12.5f, 6}, {17, 6}, {17, 10.5f}});
      break;
    case 179:  // falling trend
      poly(p, {{2.5f, 5}, {7.5f, 10}, {11, 7}, {17, 14}});
      poly(p, {{12.5f, 14}, {17, 14}, {17, 9.5f}});
      break;
    case 180:  // bar chart
      poly(p, {{3, 3}, {3, 17}, {17, 17}});
      // The bars share a foot at y 14.5, leaving room above the axis at y 17, and rise by 4.5, 8.5
      // and 6.
      line(p, 7, 14.5f, 7, 10, 1.95f);
      line(p, 11, 14.5f, 11, 6, 1.95f);
      line(p, 15, 14.5f, 15, 8.5f, 1.95f);
      break;
    case 181:  // line chart
      poly(p, {{3, 3}, {3, 17}, {17, 17}});
      poly(p, {{5.5f, 13}, {9, 9}, {12, 11.5f}, {16.5f, 5.5f}});
      break;
    case 182: {  // pie chart with the upper right slice pulled out
      GridPoints pie;
      // The centre comes first and the arc after it, so closing the outline adds both straight
      // edges. The pie's arc runs clockwise from the right to the top and leaves out the upper
      // right quarter.
      pie.add({9.2f, 10.8f});
      pie.arc(9.2f, 10.8f, 6.4f, 0, kThreeHalfPi, 18);
      outline(p, 0.3f, pie);
      GridPoints slice;
      slice.add({10.8f, 9.2f});
      // The slice fills the missing quarter with the same radius. Its centre is moved 1.6 right
      // and 1.6 up from the pie's, which makes the gap between them.
      slice.arc(10.8f, 9.2f, 6.4f, -kHalfPi, 0, 6);
      outline(p, 0.3f, slice);
      break;
    }
    case 183:  // gauge
      arc(p, 10, 12.5f, 7, kPi, kTwoPi, 16);
      dot(p, 10, 12.5f, 1.3f);
      line(p, 10, 12.5f, 13.8f, 7.4f);
      // The three ticks start on the dial, at its left end, top and right end, and run 1.8
      // inwards.
      line(p, 3, 12.5f, 4.8f, 12.5f);
      line(p, 10, 5.5f, 10, 7.3f);
      line(p, 17, 12.5f, 15.2f, 12.5f);
      break;
    case 184:  // percent
      line(p, 15, 4, 5, 16);
      circle(p, 6, 6, 2.1f);
      circle(p, 14, 14, 2.1f);
      break;
    case 185:  // dollar: the stem's ends, the tails and the two bows of the S
      line(p, 10, 2.6f, 10, 4.7f);
      line(p, 10, 16.3f, 10, 17.4f);
      line(p, 10, 4.7f, 13.4f, 4.7f);
      line(p, 6.6f, 16.3f, 10, 16.3f);
      // The upper bow goes from its top round the left, because the angle counts down, and the
      // lower bow goes round the right. They meet at (10, 10.5): 7.6 + 2.9 from above and 13.4 -
      // 2.9 from below.
      arc(p, 10, 7.6f, 2.9f, -kHalfPi, -kThreeHalfPi, 10);
      arc(p, 10, 13.4f, 2.9f, -kHalfPi, kHalfPi, 10);
      break;
    case 186:  // two stacks of coins
      ellipse(p, 6, 8.5f, 3.6f, 1.4f, 20);
      ellipse(p, 14, 4.5f, 3.6f, 1.4f, 20);
      line(p, 2.4f, 8.5f, 2.4f, 16);
      line(p, 9.6f, 8.5f, 9.6f, 16);
      line(p, 10.4f, 4.5f, 10.4f, 16);
      line(p, 17.6f, 4.5f, 17.6f, 16);
      // The rims divide the stacks into coins of equal height. The left one is halved at 12.25,
      // between 8.5 and 16; the right one is cut into thirds at 8.33 and 12.17, between 4.5 and
      // 16. Only the front half of each rim is drawn.
      earc(p, 6, 12.25f, 3.6f, 1.4f, 0, kPi, 10);
      earc(p, 6, 16, 3.6f, 1.4f, 0, kPi, 10);
      earc(p, 14, 8.33f, 3.6f, 1.4f, 0, kPi, 10);
      earc(p, 14, 12.17f, 3.6f, 1.4f, 0, kPi, 10);
      earc(p, 14, 16, 3.6f, 1.4f, 0, kPi, 10);
      break;
    case 187:  // bank card
      box(p, 2, 4.5f, 18, 15.5f, 2);
      line(p, 2, 8.2f, 18, 8.2f);
      line(p, 4.8f, 12.5f, 8.5f, 12.5f);
      line(p, 10.5f, 12.5f, 12.5f, 12.5f);
      break;
    case 188:  // receipt
      // The lower edge zigzags between y 17 and 15.6 in steps of 2 along x, which gives the torn
      // look. The eight steps from 16 to 4 must start and end at y 17 to leave even corners.
      outline(p, 0.3f, {{4, 2.8f}, {16, 2.8f}, {16, 17}, {14, 15.6f}, {12, 17}, {10, 15.6f}, {8, 17}, {6, 15.6f}, {4, 17}});
      line(p, 7, 6.5f, 13, 6.5f);
      line(p, 7, 9.5f, 13, 9.5f);
      line(p, 7, 12.5f, 11, 12.5f);
      break;
    case 189:  // wallet
      box(p, 2.5f, 5, 17, 16.5f, 2);
      // The clasp sticks out half a unit past the wallet's right edge, 17.5 against 17, and its
      // stud is at the clasp's middle height, 10.75.
      box(p, 11.5f, 8.5f, 17.5f, 13, 1.2f);
      poly(p, {{4, 5}, {13.5f, 2.6f}, {14.5f, 5}});
      dot(p, 14, 10.75f, 0.9f);
      break;
    case 190:  // calculator
      box(p, 4, 2.5f, 16, 17.5f, 2);
      box(p, 6.5f, 5, 13.5f, 8, 0.6f);
      for (float y : {11.0f, 14.3f}) {
        dot(p, 7.3f, y, 0.9f);
        dot(p, 10, y, 0.9f);
        dot(p, 12.7f, y, 0.9f);
      }
      break;
    case 191:  // balance scales
      line(p, 10, 3.5f, 10, 16.5f);
      line(p, 4, 5.5f, 16, 5.5f);
      line(p, 6.5f, 16.5f, 13.5f, 16.5f);
      outline(p, 0.3f, {{4, 5.5f}, {2, 11}, {6, 11}});
      outline(p, 0.3f, {{16, 5.5f}, {14, 11}, {18, 11}});
      // Each bowl hangs from a beam end at x 4 or 16. Its arc has radius 2.2, slightly wider than
      // the triangle's half base of 2.
      arc(p, 4, 11, 2.2f, 0, kPi, 8);
      arc(p, 16, 11, 2.2f, 0, kPi, 8);
      break;
    case 192:  // briefcase
      box(p, 2.5f, 6, 17.5f, 16.5f, 2);
      poly(p, {{7.5f, 6}, {7.5f, 3.5f}, {12.5f, 3.5f}, {12.5f, 6}});
      line(p, 2.5f, 10.5f, 17.5f, 10.5f);
      dot(p, 10, 10.5f, 1.1f);
      break;
    case 193:  // package box
      outline(p, 0.6f, {{10, 2.5f}, {16.8f, 6.25f}, {16.8f, 13.75f}, {10, 17.5f}, {3.2f, 13.75f}, {3.2f, 6.25f}});
      poly(p, {{3.2f, 6.25f}, {10, 10}, {16.8f, 6.25f}});
      line(p, 10, 10, 10, 17.5f);
      // The tape joins the middles of two opposite edges of the top face: (6.6, 4.375) and (13.4,
      // 8.125), rounded to one decimal.
      line(p, 6.6f, 4.4f, 13.4f, 8.1f);
      break;
    case 194:  // shopping bag
      outline(p, 0.6f, {{4, 6.5f}, {16, 6.5f}, {17, 17.2f}, {3, 17.2f}});
      arc(p, 10, 6.5f, 3, kPi, kTwoPi, 10);
      break;
    default: return false;
  }
  return true;
}

// Draws 195..212 and returns true, or returns false and draws nothing, as the chain in paint_icon
// expects.
bool paint_icons_195_212(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 195: {  // gear: eight teeth
      GridPoints g;
      for (int k = 0; k < 8; ++k) {
        const float theta = static_cast<float>(k) * kPi / 4.0f;
        // A tooth has four corners in order of angle: root, tip, tip, root. Teeth are about 0.785
        // radians apart and take up 0.43 at the root, so a straight edge of about 0.355 is left
        // between neighbours. The arrays must stay in step and the angles must grow, or the
        // outline would cross itself.
        const float a[4] = {theta - 0.215f, theta - 0.145f, theta + 0.145f, theta + 0.215f};
        const float r[4] = {5.45f, 7.35f, 7.35f, 5.45f};
        for (int j = 0; j < 4; ++j) g.add({10 + r[j] * std::cos(a[j]), 10 + r[j] * std::sin(a[j])});
      }
      outline(p, 0.42f, g);
      circle(p, 10, 10, 2.4f);
      break;
    }
    case 196:  // globe
      circle(p, 10, 10, 7.2f);
      line(p, 2.8f, 10, 17.2f, 10);
      // The meridian is as tall as the globe, 7.2, so it touches the ring at the top and the
      // bottom.
      ellipse(p, 10, 10, 3.2f, 7.2f, 24);
      break;
    case 197:  // clock
      circle(p, 10, 10, 7.2f);
      // Both hands are one stroke that bends at (10, 10.2), so they have a shared joint.
      poly(p, {{10, 5.8f}, {10, 10.2f}, {13.2f, 12}});
      break;
    case 198:  // stopwatch
      line(p, 10, 1.8f, 10, 3.8f);
      line(p, 8, 1.8f, 12, 1.8f);
      line(p, 10, 11, 10, 7.6f);
      line(p, 15.2f, 5.2f, 16.4f, 4);
      circle(p, 10, 11, 6.4f);
      break;
    case 199:  // calendar
      box(p, 2.8f, 4, 17.2f, 17, 2);
      line(p, 2.8f, 8, 17.2f, 8);
      line(p, 6.5f, 2.4f, 6.5f, 5.4f);
      line(p, 13.5f, 2.4f, 13.5f, 5.4f);
      dot(p, 6.3f, 11, 0.8f);
      dot(p, 10, 11, 0.8f);
      dot(p, 13.7f, 11, 0.8f);
      dot(p, 6.3f, 14, 0.8f);
      dot(p, 10, 14, 0.8f);
      break;
    case 200:  // sun
      circle(p, 10, 10, 3.6f);
      // The rays start 1.8 outside the disc, at radius 5.4 against 3.6, which keeps them apart
      // from it.
      for (int k = 0; k < 8; ++k) ray(p, 10, 10, 5.4f, 7.4f, static_cast<float>(k) * kPi / 4.0f);
      break;
    case 201:  // crescent moon
      // The angles are worked out so that the two arcs meet at the horns. Both start at about
      // (16.71, 11.06) and end at about (9.14, 3.49). A change to either centre or radius means
      // finding all four angles again.
      arc(p, 10.2f, 10, 6.6f, 0.1619f, 4.5505f, 18);
      arc(p, 13.4f, 6.8f, 5.4f, 0.9101f, 3.8023f, 14);
      break;
    case 202:  // monitor on a stand
      box(p, 2.4f, 3.4f, 17.6f, 13.6f, 1.8f);
      line(p, 10, 13.6f, 10, 16.8f);
      line(p, 6.4f, 16.8f, 13.6f, 16.8f);
      break;
    case 203:  // laptop
      box(p, 4, 3.5f, 16, 12.5f, 1.5f);
      outline(p, 0.5f, {{2, 14.2f}, {18, 14.2f}, {17, 16.5f}, {3, 16.5f}});
      break;
    case 204:  // mobile phone
      box(p, 5.5f, 2, 14.5f, 18, 2);
      dot(p, 10, 15.4f, 0.9f);
      break;
    case 205:  // keyboard
      box(p, 2.2f, 5, 17.8f, 15.4f, 1.8f);
      for (float x : {5.4f, 8.4f, 11.6f, 14.6f}) {
        dot(p, x, 8.2f, 0.75f);
        dot(p, x, 10.6f, 0.75f);
      }
      line(p, 6.8f, 13, 13.2f, 13);
      break;
    case 206:  // printer
      // The paper is two open lines, one above and one below. Each is open on the side of the
      // printer's body, so no paper edge is drawn across it.
      poly(p, {{6, 7}, {6, 2.8f}, {14, 2.8f}, {14, 7}});
      poly(p, {{6, 13}, {6, 17.2f}, {14, 17.2f}, {14, 13}});
      box(p, 2.5f, 7, 17.5f, 14, 1.8f);
      dot(p, 14.6f, 9.6f, 0.8f);
      break;
    case 207: icon_cloud_path(p, false, 12); break;
    case 208:  // cloud with an up arrow
      icon_cloud_path(p, true, 11);
      // Cases 208 and 209 use the same shaft, between y 10 and 18. Only the head changes ends.
      line(p, 10, 18, 10, 10);
      poly(p, {{7.6f, 12.4f}, {10, 10}, {12.4f, 12.4f}});
      break;
    case 209:  // cloud with a down arrow
      icon_cloud_path(p, true, 11);
      line(p, 10, 10, 10, 18);
      poly(p, {{7.6f, 15.6f}, {10, 18}, {12.4f, 15.6f}});
      break;
    case 210:  // lightning bolt
      // The bolt maps onto itself after half a turn about (10, 10): (11.5, 2) becomes (8.5, 18),
      // and (9.6, 11.2) becomes (10.4, 8.8). Move corners in such pairs to keep it balanced.
      outline(p, 0.4f, {{11.5f, 2}, {4.5f, 11.2f}, {9.6f, 11.2f}, {8.5f, 18}, {15.5f, 8.8f}, {10.4f, 8.8f}});
      break;
    case 211:  // power symbol
      line(p, 10, 2.5f, 10, 9.5f);
      // The ring leaves out 0.6 radians on either side of the top, and the bar passes through that
      // gap. Without it the bar would cross the ring at y 4.
      arc(p, 10, 10.5f, 6.5f, -kHalfPi + 0.6f, kThreeHalfPi - 0.6f, 20);
      break;
    case 212:  // battery
      box(p, 2, 6, 16, 14, 1.5f);
      line(p, 17.4f, 8.6f, 17.4f, 11.4f, 1.6f);
      // The charge is inset by 2 from the left, top and bottom of the case and ends at x 10, so
      // the battery looks partly full.
      fbox(p, 4, 8, 10, 12, 0.5f);
      break;
    default: return false;
  }
  return true;
}

// The last group in the chain, so it has no one to pass an id on to and returns nothing. An id
// without a case here leaves the icon blank.
void paint_icons_213_229(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 213:  // bell
      arc(p, 10, 8.5f, 5, kPi, kTwoPi, 12);
      // The body starts and ends where the dome's arc does, at (5, 8.5) and (15, 8.5), and widens
      // to the rim at y 15, from which the clapper hangs.
      poly(p, {{5, 8.5f}, {5, 12.5f}, {3, 15}, {17, 15}, {15, 12.5f}, {15, 8.5f}});
      arc(p, 10, 15, 2, 0, kPi, 8);
      break;
    case 214:  // bell struck through
      arc(p, 10, 8.5f, 5, kPi, kTwoPi, 12);
      // The knob ends on the top of the dome, 8.5 - 5 = 3.5. Case 213 has the same bell without
      // it, so the two icons do not differ by the stroke alone.
      line(p, 10, 2, 10, 3.5f);
      poly(p, {{5, 8.5f}, {5, 12.5f}, {3, 15}, {17, 15}, {15, 12.5f}, {15, 8.5f}});
      arc(p, 10, 15, 2, 0, kPi, 8);
      line(p, 3, 3, 17, 17);
      break;
    case 215:  // price tag
      outline(p, 0.6f, {{2.8f, 2.8f}, {10, 2.8f}, {17.2f, 10}, {10, 17.2f}, {2.8f, 10}});
      dot(p, 6.6f, 6.6f, 1.2f);
      break;
    case 216:  // hash sign
      line(p, 8, 3, 6.5f, 17);
      line(p, 13.5f, 3, 12, 17);
      line(p, 3.5f, 7.5f, 17, 7.5f);
      line(p, 3, 12.5f, 16.5f, 12.5f);
      break;
    case 217:  // sparkle and a small plus
      // Long and short corners alternate about (8.5, 9.5): the tips are 7 away along the axes, the
      // inner corners 1.5 away on both axes.
      outline(p, 0.3f, {{8.5f, 2.5f}, {10, 8}, {15.5f, 9.5f}, {10, 11}, {8.5f, 16.5f}, {7, 11}, {1.5f, 9.5f}, {7, 8}});
      line(p, 15, 2.5f, 15, 6.5f);
      line(p, 13, 4.5f, 17, 4.5f);
      break;
    case 218: {  // five-point star
      GridPoints g;
      // Ten corners alternate between the two radii, starting with a tip at the top. The centre is
      // at 10.6 because the lower tips reach only about 6.15 down while the top one reaches 7.6
      // up. The star then spans y 3 to about 16.75 and looks centred.
      g.ring(10, 10.6f, 7.6f, 3.3f, 10, -kHalfPi);
      outline(p, 0.4f, g);
      break;
    }
    case 219:  // heart
      // Each half is two curves, from the notch (10, 6.2) over the side to the point (10, 17). The
      // right half mirrors the left with 20 - x, so control points have to be changed in pairs.
      cubic(p, {10, 6.2f}, {8.6f, 3.2f}, {3, 3.6f}, {3, 8}, 10);
      cubic(p, {3, 8}, {3, 11.6f}, {7, 14}, {10, 17}, 10);
      cubic(p, {10, 6.2f}, {11.4f, 3.2f}, {17, 3.6f}, {17, 8}, 10);
      cubic(p, {17, 8}, {17, 11.6f}, {13, 14}, {10, 17}, 10);
      break;
    case 220:  // person
      circle(p, 10, 6.5f, 3.4f);
      // The shoulders' top is at 18 - 6.5 = 11.5, which leaves a gap of 1.6 below the head, whose
      // lowest point is at y 9.9.
      arc(p, 10, 18, 6.5f, kPi, kTwoPi, 14);
      break;
    case 221:  // two persons, the second behind the first
      circle(p, 7.5f, 6.5f, 3);
      arc(p, 7.5f, 17.5f, 5.5f, kPi, kTwoPi, 12);
      // The second head leaves out the part of its circle that faces the first person, and the
      // second pair of shoulders is only the right-hand quarter. This makes the figure look partly
      // hidden.
      arc(p, 13.5f, 6.8f, 2.6f, -1.9f, 1.9f, 10);
      arc(p, 13.5f, 17.5f, 4.8f, -kHalfPi, 0, 8);
      break;
    case 222:  // person with a plus
      circle(p, 8, 6.5f, 3.2f);
      arc(p, 8, 18, 6, kPi, kTwoPi, 12);
      line(p, 15.5f, 6, 15.5f, 11);
      line(p, 13, 8.5f, 18, 8.5f);
      break;
    case 223:  // envelope
      box(p, 2.5f, 4.5f, 17.5f, 15.5f, 1.8f);
      poly(p, {{3, 5.2f}, {10, 11}, {17, 5.2f}});
      break;
    case 224:  // paper plane
      outline(p, 0.4f, {{2.5f, 9.2f}, {17.5f, 2.5f}, {12.5f, 17.5f}, {9.5f, 11}});
      // The fold joins the notch (9.5, 11) to the nose (17.5, 2.5). Both are corners of the
      // outline and must move with it.
      line(p, 9.5f, 11, 17.5f, 2.5f);
      break;
    case 225:  // speech bubble
      // The tail is part of the same outline: it leaves the lower edge at x 9, comes to its tip at
      // (5.5, 17) and goes straight back up.
      outline(p, 1.2f, {{3, 3.5f}, {17, 3.5f}, {17, 13.5f}, {9, 13.5f}, {5.5f, 17}, {5.5f, 13.5f}, {3, 13.5f}});
      break;
    case 226:  // flag
      line(p, 4, 2.5f, 4, 17.5f);
      line(p, 16, 3.5f, 16, 11);
      cubic(p, {4, 3.5f}, {8, 1.5f}, {12, 5.5f}, {16, 3.5f}, 12);
      // The lower edge is the upper one moved down by 7.5, point for point, which keeps the cloth
      // the same height along the wave.
      cubic(p, {4, 11}, {8, 9}, {12, 13}, {16, 11}, 12);
      break;
    case 227:  // rosette award with ribbons
      circle(p, 10, 7.5f, 4.8f);
      // The ribbons start and end about 4.9 from the medal's centre, just outside its radius of
      // 4.8. The line is left open so that no edge crosses the medal.
      poly(p, 0.6f, {{6.8f, 11.2f}, {5.4f, 17.6f}, {7.8f, 16.2f}, {10, 17.8f}, {12.2f, 16.2f}, {14.6f, 17.6f}, {13.2f, 11.2f}});
      break;
    case 228:  // flame, with an inner flame
      outline(p, 1, {{10, 2.2f}, {13.5f, 6.5f}, {15.5f, 10.5f}, {15.2f, 14}, {12.8f, 17}, {10, 17.8f}, {7.2f, 17}, {4.8f, 14}, {4.6f, 10.5f}, {6.5f, 7.5f}, {8, 10}});
      outline(p, 0.6f, {{10, 10.2f}, {12, 13}, {11.8f, 15.2f}, {10, 16.4f}, {8.2f, 15.2f}, {8, 13}});
      break;
    case 229: {  // light bulb
      GridPoints g;
      g.add({7.6f, 14.2f});
      // The end angle has a full turn added to make it larger than the start, so the arc goes from
      // the lower left over the top to the lower right. The ends match on both sides, as half a
      // turn less 2.3 is about 0.84. The points added before and after form the neck.
      g.arc(10, 8, 5.6f, 2.3f, kTwoPi + 0.84f, 20);
      g.add({12.4f, 14.2f});
      outline(p, 0.45f, g);
      line(p, 7.6f, 16, 12.4f, 16);
      line(p, 8.6f, 18, 11.4f, 18);
      break;
    }
    default: break;
  }
}

}  // namespace zintu
