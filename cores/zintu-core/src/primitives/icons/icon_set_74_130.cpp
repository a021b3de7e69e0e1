// Icons 74 to 130: editing signs and tools, frames, filters and text alignment (74..99), sliders, meters,
// transport controls, sound and music devices and cameras (100..130). Each case lists the icon's shapes in
// drawing order.
#include "primitives/icons/icon_set_draw.hpp"

namespace zintu {

using namespace icon_set;

namespace {

// The back square spans 3 to 13 and the front one 7 to 17, so their corner overlap would show
// through a full outline. The back is therefore an open path that stops at (13, 5) and (5, 13), 2
// units short of the front edges. If the front box moves, these ends must move with it.
void duplicate(const IconPen& p) {
  box(p, 7, 7, 17, 17, 1.8f);
  poly(p, {{13, 5}, {13, 3}, {3, 3}, {3, 13}, {5, 13}});
}

// The cone is symmetric about y 10 and its mouth stands at x 10.5. Cases 116 and 117 centre their
// wave arcs on (10.5, 10), and 118 starts its cross 2 units to the right, so moving the mouth
// means changing all three.
void speaker(const IconPen& p) {
  outline(p, 0.45f, {{3, 7.5f}, {6.5f, 7.5f}, {10.5f, 4}, {10.5f, 16}, {6.5f, 12.5f}, {3, 12.5f}});
}

// Two arrows chasing round a loop (112, 113).
void repeat_loop(const IconPen& p) {
  // The second arrow is the first turned by half a circle about (10, 10): (4, 6) becomes (16, 14)
  // and the tip (15.5, 6) becomes (4.5, 14). Keep both in step. The band between y 6 and y 14
  // stays empty because case 113 puts its digit there.
  poly(p, {{4, 10}, {4, 6}, {15.5f, 6}});
  poly(p, 1.6f, {{13, 3.5f}, {15.5f, 6}, {13, 8.5f}});
  poly(p, {{16, 10}, {16, 14}, {4.5f, 14}});
  poly(p, 1.6f, {{7, 11.5f}, {4.5f, 14}, {7, 16.5f}});
}

}  // namespace

// Draws the icon and returns true for ids 74 to 99; for another id it draws nothing and returns
// false. Each case has to end in a break, otherwise the shapes of the next icon are drawn on top.
bool paint_icons_74_99(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 74:  // plus
      line(p, 10, 4, 10, 16);
      line(p, 4, 10, 16, 10);
      break;
    // Minus: the horizontal stroke of the plus alone, so the two icons line up when shown side by
    // side.
    case 75: line(p, 4, 10, 16, 10); break;
    case 76:  // cross
      line(p, 5, 5, 15, 15);
      line(p, 15, 5, 5, 15);
      break;
    case 77:  // undo
      poly(p, {{7, 4.2f}, {3.2f, 8}, {7, 11.8f}});
      line(p, 3.2f, 8, 12, 8);
      // Angles grow clockwise on screen because y points down. From -π/2 to π/2 the arc runs from
      // (12, 8) through (16, 12) to (12, 16), meeting the ends of the two straight strokes.
      arc(p, 12, 12, 4, -kHalfPi, kHalfPi, 10);
      line(p, 8.5f, 16, 12, 16);
      break;
    case 78:  // redo
      poly(p, {{13, 4.2f}, {16.8f, 8}, {13, 11.8f}});
      line(p, 16.8f, 8, 8, 8);
      // The end angle is below the start so that the arc sweeps through the left side: (8, 8), (4,
      // 12), (8, 16). Ending at +π/2 would give the same end point but bulge to the right.
      arc(p, 8, 12, 4, -kHalfPi, -kThreeHalfPi, 10);
      line(p, 8, 16, 11.5f, 16);
      break;
    case 79:  // duplicate: the front square lower right
      duplicate(p);
      break;
    case 80:  // duplicate with a plus
      duplicate(p);
      // The plus is centred on (12, 12), the middle of the front square rather than of the grid.
      line(p, 12, 9.5f, 12, 14.5f);
      line(p, 9.5f, 12, 14.5f, 12);
      break;
    case 81:  // trash can
      line(p, 3.5f, 5.5f, 16.5f, 5.5f);
      poly(p, {{7.5f, 5.5f}, {7.5f, 3.4f}, {12.5f, 3.4f}, {12.5f, 5.5f}});
      poly(p, {{5.2f, 5.5f}, {6, 16.8f}, {14, 16.8f}, {14.8f, 5.5f}});
      line(p, 8.5f, 8.5f, 8.8f, 14);
      line(p, 11.5f, 8.5f, 11.2f, 14);
      break;
    case 82:  // pencil
      outline(p, 0.45f, {{12.8f, 3.4f}, {16.6f, 7.2f}, {7.2f, 16.6f}, {3.4f, 16.6f}, {3.4f, 12.8f}});
      // The band is the pencil's end edge shifted by (-2, +2), which keeps both its ends on the
      // long sides: x + y is 16.2 on one and 23.8 on the other.
      line(p, 10.8f, 5.4f, 14.6f, 9.2f);
      break;
    case 83:  // scissors
      circle(p, 6, 14.5f, 2.4f);
      circle(p, 14, 14.5f, 2.4f);
      // Each blade starts about 2.4 units from the centre of its ring, so it begins on the rim and
      // does not enter the ring.
      line(p, 7.6f, 12.7f, 14.5f, 3);
      line(p, 12.4f, 12.7f, 5.5f, 3);
      break;
    case 84:  // eraser
      outline(p, 0.45f, {{11.8f, 3.4f}, {16.8f, 8.4f}, {9.2f, 16}, {6.2f, 16}, {3.4f, 13.2f}, {3.4f, 11.8f}});
      line(p, 7.6f, 7.6f, 12.6f, 12.6f);
      line(p, 9.2f, 16.8f, 16.8f, 16.8f);
      break;
    case 85:  // magic wand with three sparkles
      line(p, 3.2f, 16.8f, 11, 9);
      // This continues the same diagonal (x + y = 20) after a gap of 0.8 in each axis, which sets
      // the tip apart from the handle.
      line(p, 11.8f, 8.2f, 13.4f, 6.6f);
      line(p, 14.5f, 2.5f, 14.5f, 5.5f);
      line(p, 13, 4, 16, 4);
      line(p, 16.5f, 8.5f, 16.5f, 11.5f);
      line(p, 15, 10, 18, 10);
      line(p, 8, 2.5f, 8, 5.5f);
      line(p, 6.5f, 4, 9.5f, 4);
      break;
    case 86:  // die showing five
      box(p, 3, 3, 17, 17, 2.5f);
      dot(p, 6.8f, 6.8f, 1.15f);
      dot(p, 13.2f, 6.8f, 1.15f);
      dot(p, 10, 10, 1.15f);
      dot(p, 6.8f, 13.2f, 1.15f);
      dot(p, 13.2f, 13.2f, 1.15f);
      break;
    case 87:  // dashed centre line
      window_frame(p);
      line(p, 10, 5.2f, 10, 7.2f);
      line(p, 10, 9, 10, 11);
      line(p, 10, 12.8f, 10, 14.8f);
      break;
    case 88:  // split with arrows pointing at it
      window_frame(p);
      line(p, 10, 3.2f, 10, 16.8f);
      poly(p, {{5, 7.6f}, {7.4f, 10}, {5, 12.4f}});
      poly(p, {{15, 7.6f}, {12.6f, 10}, {15, 12.4f}});
      break;
    case 89:  // left column and a plus
      window_frame(p);
      line(p, 7.4f, 3.2f, 7.4f, 16.8f);
      // The right pane runs from 7.4 to 17.6, so its middle is x 12.5; the signs here and in case
      // 90 are centred there.
      line(p, 12.5f, 7.5f, 12.5f, 12.5f);
      line(p, 10, 10, 15, 10);
      break;
    case 90:  // left column and a minus
      window_frame(p);
      line(p, 7.4f, 3.2f, 7.4f, 16.8f);
      line(p, 10, 10, 15, 10);
      break;
    case 91:  // funnel
      outline(p, 0.45f, {{3, 4}, {17, 4}, {11.6f, 10.2f}, {11.6f, 16.2f}, {8.4f, 14.6f}, {8.4f, 10.2f}});
      break;
    case 92:  // sort
      line(p, 6.5f, 4, 6.5f, 16);
      poly(p, {{3.8f, 6.8f}, {6.5f, 4}, {9.2f, 6.8f}});
      line(p, 13.5f, 4, 13.5f, 16);
      poly(p, {{10.8f, 13.2f}, {13.5f, 16}, {16.2f, 13.2f}});
      break;
    case 93:  // refresh
      // Runs clockwise from about 30° through the bottom, left and top to about 324°, leaving a
      // gap on the right. It ends near (15.2, 6.3), which is why the arrow head has its corner at
      // (15.3, 6.4).
      arc(p, 10, 10, 6.4f, 0.52f, 5.66f, 20);
      poly(p, {{15.3f, 2.7f}, {15.3f, 6.4f}, {11.6f, 6.4f}});
      break;
    case 94:  // aligned left
      // Cases 94 to 96 share the same four rows, 10/3 apart, and the same line lengths of 14, 9,
      // 14 and 8. Only the start of the two short rows changes with the alignment.
      line(p, 3, 5, 17, 5);
      line(p, 3, 8.33f, 12, 8.33f);
      line(p, 3, 11.67f, 17, 11.67f);
      line(p, 3, 15, 11, 15);
      break;
    case 95:  // centred
      line(p, 3, 5, 17, 5);
      line(p, 5.5f, 8.33f, 14.5f, 8.33f);
      line(p, 3, 11.67f, 17, 11.67f);
      line(p, 6, 15, 14, 15);
      break;
    case 96:  // aligned right
      line(p, 3, 5, 17, 5);
      line(p, 8, 8.33f, 17, 8.33f);
      line(p, 3, 11.67f, 17, 11.67f);
      line(p, 9, 15, 17, 15);
      break;
    case 97:  // letter T
      poly(p, {{4, 6}, {4, 4}, {16, 4}, {16, 6}});
      line(p, 10, 4, 10, 16);
      line(p, 7.5f, 16, 12.5f, 16);
      break;
    // The braces give the point list its own scope; without them the later case labels would jump
    // past its initialisation, which C++ rejects.
    case 98: {  // painter's palette: a circle with a thumb notch at the lower right
      GridPoints g;
      // The sweep is a full turn less 1 radian, from about (13.6, 16.2) round to (17.2, 10.4). The
      // point added next lies about 4.2 from the centre, well inside the radius of 7.2, and so
      // pulls the gap inwards as the notch. It must follow the arc samples, since the outline
      // takes the points in order.
      g.arc(10, 10, 7.2f, 1.05f, 1.05f + kTwoPi - 1.0f, 20);
      g.add({12.9f, 13.1f});
      outline(p, 0.15f, g);
      dot(p, 6.6f, 8.4f, 1.1f);
      dot(p, 9.4f, 5.8f, 1.1f);
      dot(p, 13, 6.4f, 1.1f);
      dot(p, 6.9f, 12, 1.1f);
      break;
    }
    case 99: {  // drop: a point at the top, a round bottom
      GridPoints g;
      g.add({10, 2.8f});
      // Starts at about (14.2, 9.6), passes the bottom at y 17.1 and ends at (5.8, 9.6). Going
      // more than half a turn carries the round part above the centre before the straight sides
      // run to the tip.
      g.arc(10, 12.2f, 4.9f, -0.55f, kPi + 0.55f, 16);
      outline(p, 0.45f, g);
      break;
    }
    default: return false;
  }
  return true;
}

// Same contract as paint_icons_74_99, for ids 100 to 130.
bool paint_icons_100_130(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 100:  // three vertical sliders
      // Each track is cut in two around its knob: here it stops at 5 and resumes at 9 while the
      // knob fills 5.1 to 8.9, so no line runs through it. Moving a knob means changing both track
      // pieces as well. Case 101 is this icon with x and y swapped.
      line(p, 5, 3, 5, 5);
      line(p, 5, 9, 5, 17);
      boxc(p, 3.1f, 5.1f, 6.9f, 8.9f, 0.9f);
      line(p, 10, 3, 10, 11);
      line(p, 10, 15, 10, 17);
      boxc(p, 8.1f, 11.1f, 11.9f, 14.9f, 0.9f);
      line(p, 15, 3, 15, 4.2f);
      line(p, 15, 8.2f, 15, 17);
      boxc(p, 13.1f, 4.3f, 16.9f, 8.1f, 0.9f);
      break;
    case 101:  // three horizontal sliders
      line(p, 3, 5, 5, 5);
      line(p, 9, 5, 17, 5);
      boxc(p, 5.1f, 3.1f, 8.9f, 6.9f, 0.9f);
      line(p, 3, 10, 11, 10);
      line(p, 15, 10, 17, 10);
      boxc(p, 11.1f, 8.1f, 14.9f, 11.9f, 0.9f);
      line(p, 3, 15, 4.2f, 15);
      line(p, 8.2f, 15, 17, 15);
      boxc(p, 4.3f, 13.1f, 8.1f, 16.9f, 0.9f);
      break;
    case 102:  // waveform
      line(p, 4, 8.5f, 4, 11.5f);
      line(p, 7, 6, 7, 14);
      line(p, 10, 3.5f, 10, 16.5f);
      line(p, 13, 6.5f, 13, 13.5f);
      line(p, 16, 8.5f, 16, 11.5f);
      break;
    case 103:  // level meter
      line(p, 4, 16.5f, 4, 13.5f, 1.75f);
      line(p, 7, 16.5f, 7, 11.5f, 1.75f);
      line(p, 10, 16.5f, 10, 9.5f, 1.75f);
      line(p, 13, 16.5f, 13, 7, 1.75f);
      line(p, 16, 16.5f, 16, 4.5f, 1.75f);
      break;
    // Play: a filled triangle pointing right.
    case 104: filled(p, 1.15f, {{6, 3.9f}, {16.2f, 10}, {6, 16.1f}}); break;
    case 105:  // pause
      fbox(p, 5.5f, 4, 8.5f, 16, 1.2f);
      fbox(p, 11.5f, 4, 14.5f, 16, 1.2f);
      break;
    // Stop: a filled square of 10 units, centred on the grid.
    case 106: fbox(p, 5, 5, 15, 15, 2.2f); break;
    case 107:  // record
      dot(p, 10, 10, 4.6f);
      circle(p, 10, 10, 7.2f);
      break;
    case 108:  // skip back
      line(p, 5, 4.5f, 5, 15.5f, 1.6f);
      // Case 109 mirrors this icon about x 10, as 111 mirrors 110; change them in pairs.
      outline(p, 0.85f, {{15.5f, 4.5f}, {15.5f, 15.5f}, {7.5f, 10}});
      break;
    case 109:  // skip forward
      outline(p, 0.85f, {{4.5f, 4.5f}, {12.5f, 10}, {4.5f, 15.5f}});
      line(p, 15, 4.5f, 15, 15.5f, 1.6f);
      break;
    case 110:  // rewind
      outline(p, 0.8f, {{9.5f, 5}, {9.5f, 15}, {2.5f, 10}});
      outline(p, 0.8f, {{17.5f, 5}, {17.5f, 15}, {10.5f, 10}});
      break;
    case 111:  // fast forward
      outline(p, 0.8f, {{2.5f, 5}, {9.5f, 10}, {2.5f, 15}});
      outline(p, 0.8f, {{10.5f, 5}, {17.5f, 10}, {10.5f, 15}});
      break;
    case 112:  // repeat
      repeat_loop(p);
      break;
    case 113:  // repeat once
      repeat_loop(p);
      poly(p, {{9.2f, 8.8f}, {10.3f, 8}, {10.3f, 12}});
      break;
    case 114:  // shuffle
      poly(p, {{3, 6}, {6.5f, 6}, {13.5f, 14}, {16.5f, 14}});
      poly(p, {{14.5f, 12}, {16.8f, 14}, {14.5f, 16}});
      // This strand is broken where it would cross the first one at (10, 10). Both pieces lie on
      // the line from (6.5, 14) to (13.5, 6), so the strand reads as passing underneath.
      poly(p, {{3, 14}, {6.5f, 14}, {8.6f, 11.6f}});
      poly(p, {{11.4f, 8.4f}, {13.5f, 6}, {16.5f, 6}});
      poly(p, {{14.5f, 4}, {16.8f, 6}, {14.5f, 8}});
      break;
    case 115:  // two beamed notes
      poly(p, {{7, 14}, {7, 5}, {15, 3.5f}, {15, 12.5f}});
      line(p, 7, 8, 15, 6.5f);
      dot(p, 5.4f, 14, 1.7f);
      dot(p, 13.4f, 12.5f, 1.7f);
      break;
    case 116:  // speaker, two waves
      speaker(p);
      arc(p, 10.5f, 10, 3, -0.8f, 0.8f, 8);
      arc(p, 10.5f, 10, 5.8f, -0.85f, 0.85f, 10);
      break;
    case 117:  // speaker, one wave
      speaker(p);
      arc(p, 10.5f, 10, 3.6f, -0.85f, 0.85f, 8);
      break;
    case 118:  // speaker, muted
      speaker(p);
      line(p, 12.5f, 7.5f, 17, 12.5f);
      line(p, 17, 7.5f, 12.5f, 12.5f);
      break;
    case 119:  // microphone on a stand
      boxc(p, 7.4f, 2.8f, 12.6f, 12, 2.6f);
      // The half circle below the capsule has its lowest point at y 9.2 + 5 = 14.2, where the stem
      // begins.
      arc(p, 10, 9.2f, 5, 0, kPi, 12);
      line(p, 10, 14.2f, 10, 17);
      line(p, 7, 17, 13, 17);
      break;
    case 120:  // microphone struck through
      // The capsule is built from pieces so that its right side and lower right quarter can be
      // left out, and the holder arc starts at 0.6 instead of 0. That leaves room for the slash.
      arc(p, 10, 5.4f, 2.6f, kPi, kTwoPi, 8);
      line(p, 7.4f, 5.4f, 7.4f, 9.6f);
      arc(p, 10, 9.6f, 2.6f, kHalfPi, kPi, 6);
      arc(p, 10, 9.2f, 5, 0.6f, kPi, 10);
      line(p, 10, 14.2f, 10, 17);
      line(p, 7, 17, 13, 17);
      line(p, 3.5f, 3.5f, 16.5f, 16.5f);
      break;
    case 121:  // headphones
      arc(p, 10, 11, 6.5f, kPi, kTwoPi, 16);
      line(p, 3.5f, 11, 3.5f, 12.5f);
      line(p, 16.5f, 11, 16.5f, 12.5f);
      boxc(p, 2.6f, 11.8f, 6.2f, 17, 1.4f);
      boxc(p, 13.8f, 11.8f, 17.4f, 17, 1.4f);
      break;
    case 122:  // loudspeaker cabinet
      box(p, 4, 2.5f, 16, 17.5f, 2);
      dot(p, 10, 5.8f, 0.9f);
      circle(p, 10, 12, 3.6f);
      dot(p, 10, 12, 1.2f);
      break;
    case 123:  // piano keys
      box(p, 2.8f, 3.5f, 17.2f, 16.5f, 1.5f);
      // The dividers split the width of 14.4 into four keys of 3.6. They start at y 11, where the
      // black keys end, and each black key is centred on its divider.
      line(p, 6.4f, 11, 6.4f, 16.5f);
      line(p, 10, 11, 10, 16.5f);
      line(p, 13.6f, 11, 13.6f, 16.5f);
      fbox(p, 5.2f, 3.5f, 7.6f, 11, 0.5f);
      fbox(p, 8.8f, 3.5f, 11.2f, 11, 0.5f);
      fbox(p, 12.4f, 3.5f, 14.8f, 11, 0.5f);
      break;
    case 124:  // metronome
      outline(p, 0.45f, {{7.5f, 3}, {12.5f, 3}, {16, 17}, {4, 17}});
      line(p, 4.8f, 13.8f, 15.2f, 13.8f);
      line(p, 10, 13.8f, 14, 5.5f);
      // The weight lies on the pendulum: at x 12.6 the rod from (10, 13.8) to (14, 5.5) is at y
      // 8.4.
      dot(p, 12.6f, 8.4f, 1.1f);
      break;
    case 125:  // region corner, an entering arrow and a plus
      poly(p, 1.8f, {{3, 11}, {3, 3}, {11, 3}});
      // The path returns to (6.2, 6.2) after drawing the head, so one polyline makes both head and
      // shaft.
      poly(p, {{6.2f, 10.2f}, {6.2f, 6.2f}, {10.2f, 6.2f}, {6.2f, 6.2f}, {11.5f, 11.5f}});
      line(p, 14.5f, 12, 14.5f, 17);
      line(p, 12, 14.5f, 17, 14.5f);
      break;
    case 126:  // tuning fork
      line(p, 7, 3, 7, 10);
      line(p, 13, 3, 13, 10);
      // Joins the prongs at (13, 10) and (7, 10) through (10, 13), where the handle starts.
      arc(p, 10, 10, 3, 0, kPi, 10);
      line(p, 10, 13, 10, 17.2f);
      dot(p, 10, 17.2f, 1.1f);
      break;
    case 127:  // round five-pin connector
      circle(p, 10, 10, 7.2f);
      dot(p, 10, 6.2f, 0.9f);
      dot(p, 6.4f, 8.8f, 0.9f);
      dot(p, 13.6f, 8.8f, 0.9f);
      dot(p, 7.8f, 13, 0.9f);
      dot(p, 12.2f, 13, 0.9f);
      boxc(p, 8.8f, 1.6f, 11.2f, 3.6f, 0.4f);
      break;
    case 128:  // cable with a plug
      line(p, 3, 17, 7.5f, 12.5f);
      outline(p, 0.45f, {{6, 10.5f}, {9.5f, 7}, {13, 10.5f}, {9.5f, 14}});
      line(p, 11.3f, 5.2f, 13.4f, 3.1f, 1.8f);
      line(p, 14.8f, 8.7f, 16.9f, 6.6f);
      break;
    case 129:  // video camera
      box(p, 2.5f, 5.5f, 13, 14.5f, 2);
      outline(p, 0.45f, {{13, 8.5f}, {17.5f, 6}, {17.5f, 14}, {13, 11.5f}});
      break;
    case 130:  // photo camera
      outline(p, 0.45f, {{2.5f, 6.5f}, {6.5f, 6.5f}, {8, 4}, {12, 4}, {13.5f, 6.5f}, {17.5f, 6.5f}, {17.5f, 16}, {2.5f, 16}});
      circle(p, 10, 11, 3.2f);
      break;
    default: return false;
  }
  return true;
}

}  // namespace zintu
