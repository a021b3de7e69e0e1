// paint_icon and icons 0 to 73: navigation chevrons and arrows, dots and handles, window layouts, lists,
// magnifiers and pins (0..49), folders, documents, transfers, clipboards and links (50..73). Each case lists
// the icon's shapes in drawing order.
#include <bit>

#include "primitives/icons/icon_set_draw.hpp"
#include "primitives/painter_internal.hpp"

namespace zintu {

using namespace icon_set;

namespace {

// Ids 0..29, drawn by paint_icon itself.
void paint_icons_0_29(std::uint8_t id, const IconPen& p) {
  // The grid's y axis grows downwards, so a smaller y is higher up. An id outside 0..29 reaches
  // default and draws nothing, and no result is returned, so the caller must test the range first.
  switch (id) {
    case 0:  // house: roof, walls with a door
      // The roof overhangs the walls. At x 5 the roof line is at about y 7.37, and the wall starts
      // just below it at y 7.8.
      poly(p, {{2.8f, 9.2f}, {10, 3.2f}, {17.2f, 9.2f}});
      poly(p, {{5, 7.8f}, {5, 16.8f}, {8.3f, 16.8f}, {8.3f, 12}, {11.7f, 12}, {11.7f, 16.8f}, {15, 16.8f}, {15, 7.8f}});
      break;
    case 1:  // magnifier
      // The handle starts about 5.23 from the lens centre, just outside the radius of 5.1, so it
      // touches the rim without entering the lens. Cases 44 and 45 repeat these two shapes, so a
      // change here belongs there too.
      circle(p, 8.6f, 8.6f, 5.1f);
      line(p, 12.3f, 12.3f, 17, 17);
      break;
    // Cases 2..5 are one chevron in four directions. Case 3 is case 2 with x replaced by 20 - x
    // (7.2 becomes 12.8), case 4 is case 2 with x and y swapped, and case 5 is case 4 with y
    // replaced by 20 - y.
    case 2: poly(p, {{12.2f, 5}, {7.2f, 10}, {12.2f, 15}}); break;
    case 3: poly(p, {{7.8f, 5}, {12.8f, 10}, {7.8f, 15}}); break;
    case 4: poly(p, {{5, 12.2f}, {10, 7.2f}, {15, 12.2f}}); break;
    case 5: poly(p, {{5, 7.8f}, {10, 12.8f}, {15, 7.8f}}); break;
    case 6:  // double chevron left
      // The second chevron is the first moved right by 4.8. Case 7 mirrors both with 20 - x.
      poly(p, {{10.6f, 5}, {5.6f, 10}, {10.6f, 15}});
      poly(p, {{15.4f, 5}, {10.4f, 10}, {15.4f, 15}});
      break;
    case 7:  // double chevron right
      poly(p, {{9.4f, 5}, {14.4f, 10}, {9.4f, 15}});
      poly(p, {{4.6f, 5}, {9.6f, 10}, {4.6f, 15}});
      break;
    case 8:  // chevron up above chevron down
      poly(p, {{6, 7.6f}, {10, 3.6f}, {14, 7.6f}});
      poly(p, {{6, 12.4f}, {10, 16.4f}, {14, 12.4f}});
      break;
    case 9:
      // The shaft ends exactly on the tip of the head, (3.8, 10), so the two strokes meet. Case 10
      // mirrors this arrow, and cases 11 and 12 are cases 9 and 10 with x and y swapped, so the
      // four should be changed together.
      line(p, 16.5f, 10, 3.8f, 10);
      poly(p, {{8.6f, 5.2f}, {3.8f, 10}, {8.6f, 14.8f}});
      break;
    case 10:
      line(p, 3.5f, 10, 16.2f, 10);
      poly(p, {{11.4f, 5.2f}, {16.2f, 10}, {11.4f, 14.8f}});
      break;
    case 11:
      line(p, 10, 16.5f, 10, 3.8f);
      poly(p, {{5.2f, 8.6f}, {10, 3.8f}, {14.8f, 8.6f}});
      break;
    case 12:
      line(p, 10, 3.5f, 10, 16.2f);
      poly(p, {{5.2f, 11.4f}, {10, 16.2f}, {14.8f, 11.4f}});
      break;
    case 13:  // up and right
      line(p, 4.5f, 15.5f, 15, 5);
      poly(p, {{8, 5}, {15, 5}, {15, 12}});
      break;
    case 14:  // down and left
      line(p, 15.5f, 4.5f, 5, 15);
      poly(p, {{5, 8}, {5, 15}, {12, 15}});
      break;
    case 15:  // elbow: down, then right
      // The last point of the elbow is also the tip of the head. Case 16 is this icon turned by
      // half a turn about (10, 10): (16, 12.5) becomes (4, 7.5).
      poly(p, {{5, 3.5f}, {5, 12.5f}, {16, 12.5f}});
      poly(p, {{12.5f, 9}, {16, 12.5f}, {12.5f, 16}});
      break;
    case 16:  // elbow: up, then left
      poly(p, {{15, 16.5f}, {15, 7.5f}, {4, 7.5f}});
      poly(p, {{7.5f, 4}, {4, 7.5f}, {7.5f, 11}});
      break;
    case 17:  // open box, arrow leaving at the top right
      // The frame is left open from (9, 3.8) round the corner to (16.2, 11), which keeps the arrow
      // clear of it.
      poly(p, 1.6f, {{9, 3.8f}, {3.8f, 3.8f}, {3.8f, 16.2f}, {16.2f, 16.2f}, {16.2f, 11}});
      poly(p, {{11.5f, 3.8f}, {16.2f, 3.8f}, {16.2f, 8.5f}});
      line(p, 16.2f, 3.8f, 9.5f, 10.5f);
      break;
    case 18:
      dot(p, 4.5f, 10, 1.25f);
      dot(p, 10, 10, 1.25f);
      dot(p, 15.5f, 10, 1.25f);
      break;
    case 19:
      dot(p, 10, 4.5f, 1.25f);
      dot(p, 10, 10, 1.25f);
      dot(p, 10, 15.5f, 1.25f);
      break;
    case 20:  // four-way move
      line(p, 10, 2.8f, 10, 17.2f);
      line(p, 2.8f, 10, 17.2f, 10);
      poly(p, {{7.6f, 5.2f}, {10, 2.8f}, {12.4f, 5.2f}});
      poly(p, {{7.6f, 14.8f}, {10, 17.2f}, {12.4f, 14.8f}});
      poly(p, {{5.2f, 7.6f}, {2.8f, 10}, {5.2f, 12.4f}});
      poly(p, {{14.8f, 7.6f}, {17.2f, 10}, {14.8f, 12.4f}});
      break;
    case 21:  // two columns of three dots
      // Rows and columns are both 5 apart, so the dots form an even grid. Case 22 is the same
      // pattern lying on its side.
      for (float y : {5.0f, 10.0f, 15.0f}) {
        dot(p, 7.5f, y, 1.05f);
        dot(p, 12.5f, y, 1.05f);
      }
      break;
    case 22:  // two rows of three dots
      for (float y : {7.5f, 12.5f}) {
        dot(p, 5, y, 1.05f);
        dot(p, 10, y, 1.05f);
        dot(p, 15, y, 1.05f);
      }
      break;
    case 23:  // expand
      // Cases 23 and 24 draw the same two diagonals. Only the end that carries the head differs:
      // (16.5, 3.5) on the outside here, (11.5, 8.5) on the inside for collapse.
      poly(p, {{11.5f, 3.5f}, {16.5f, 3.5f}, {16.5f, 8.5f}});
      line(p, 16.5f, 3.5f, 11.5f, 8.5f);
      poly(p, {{8.5f, 16.5f}, {3.5f, 16.5f}, {3.5f, 11.5f}});
      line(p, 3.5f, 16.5f, 8.5f, 11.5f);
      break;
    case 24:  // collapse
      poly(p, {{16.5f, 8.5f}, {11.5f, 8.5f}, {11.5f, 3.5f}});
      line(p, 11.5f, 8.5f, 16.5f, 3.5f);
      poly(p, {{3.5f, 11.5f}, {8.5f, 11.5f}, {8.5f, 16.5f}});
      line(p, 8.5f, 11.5f, 3.5f, 16.5f);
      break;
    case 25:  // full screen corners
      poly(p, {{3.5f, 7.5f}, {3.5f, 3.5f}, {7.5f, 3.5f}});
      poly(p, {{12.5f, 3.5f}, {16.5f, 3.5f}, {16.5f, 7.5f}});
      poly(p, {{16.5f, 12.5f}, {16.5f, 16.5f}, {12.5f, 16.5f}});
      poly(p, {{7.5f, 16.5f}, {3.5f, 16.5f}, {3.5f, 12.5f}});
      break;
    case 26:  // overlapping squares, the front one lower left
      box(p, 3, 7, 13, 17, 1.8f);
      // The back square is an open line because strokes do not hide one another. It stops at (7,
      // 5) and (15, 13), 2 units short of the front box's top and right edges, so it seems to pass
      // behind.
      poly(p, {{7, 5}, {7, 3}, {17, 3}, {17, 13}, {15, 13}});
      break;
    case 27:  // sign in
      // The frame opens to the left and the arrow runs into it. In case 28 the frame is mirrored
      // but the arrow still points right, so there it leaves through the opening.
      poly(p, {{11, 3.2f}, {16.8f, 3.2f}, {16.8f, 16.8f}, {11, 16.8f}});
      line(p, 3.2f, 10, 12.5f, 10);
      poly(p, {{9, 6.5f}, {12.5f, 10}, {9, 13.5f}});
      break;
    case 28:  // sign out
      poly(p, {{9, 3.2f}, {3.2f, 3.2f}, {3.2f, 16.8f}, {9, 16.8f}});
      line(p, 7.5f, 10, 16.8f, 10);
      poly(p, {{13.3f, 6.5f}, {16.8f, 10}, {13.3f, 13.5f}});
      break;
    case 29:  // compass
      circle(p, 10, 10, 7.2f);
      // The needle is a narrow diamond that maps onto itself after half a turn: (13.2, 6.8) and
      // (6.8, 13.2) are its far tips, (11.2, 11.2) and (8.8, 8.8) its waist.
      outline(p, 0.45f, {{13.2f, 6.8f}, {11.2f, 11.2f}, {6.8f, 13.2f}, {8.8f, 8.8f}});
      break;
    default: break;
  }
}

void push_pin(const IconPen& p) {
  // Cases 47 and 48 share this pin. The needle starts in the middle of the lower edge, y 11.5, so
  // it must move if that edge does.
  outline(p, 0.45f, {{7, 3}, {13, 3}, {12, 8}, {15, 11.5f}, {5, 11.5f}, {8, 8}});
  line(p, 10, 11.5f, 10, 17.5f);
}

}  // namespace

// Turns the icon into an id and the rectangle into an origin and a scale, sets up a pen from them,
// and hands painter_add_kept a drawing callback along with the key its triangles are kept under.
void paint_icon(Icon icon, Painter& painter, const Rect& rect, Color color) {
  const std::uint8_t id = icon_id(icon);
  const std::optional<IconPlacement> at = icon_placement(rect);
  // A rectangle that yields no placement paints nothing, and the optional must not be read past
  // this point without a value.
  if (!at) return;
  IconPen pen;
  pen.painter = &painter;
  pen.origin = at->origin;
  pen.scale = at->scale;
  // The stroke scales with the grid, so line weight keeps its proportion to the shape: at scale 2
  // it is twice as thick as at scale 1.
  pen.stroke_width = kIconStroke * at->scale;
  pen.stroke_color = color;
  pen.color = color;
  // The callback captures locals by reference, among them the pen and the id. It may only run
  // while this call is active and must not be stored for later.
  const auto draw = [&] {
    // This group returns nothing and so cannot join the chain of tests below. It needs its own
    // range check.
    if (id < 30) {
      paint_icons_0_29(id, pen);
      return;
    }
    // A group returns true once it has drawn the id, and || then skips the rest. Id 60 gets false
    // from paint_icons_30_49 and true from paint_icons_50_73, so no later group is called. A group
    // that drew and still returned false would let the search run on.
    if (paint_icons_30_49(id, pen) || paint_icons_50_73(id, pen) || paint_icons_74_99(id, pen) ||
        paint_icons_100_130(id, pen) || paint_icons_131_152(id, pen) || paint_icons_153_176(id, pen) ||
        paint_icons_177_194(id, pen) || paint_icons_195_212(id, pen)) {
      return;
    }
    paint_icons_213_229(id, pen);
  };
  // Ids at or beyond kIconCount stop here, before a key is built or painter_add_kept is called.
  if (id >= kIconCount) return;
  // An icon's shapes depend on its id, its scale and whether its colour is opaque (end caps); painted again at
  // the same size, its kept triangles are played back.
  const LoweringKey key{kKeptIcon, {id, std::bit_cast<std::uint32_t>(at->scale), color.a == 255 ? 1u : 0u}};
  // Origin and colour travel beside the key, so the same icon at another place or in another
  // opaque colour has the same key.
  painter_add_kept(painter, key, at->origin, color, draw);
}

// Returns true when the id is one of 30..49 and has been drawn, or false with nothing drawn. The
// chain in paint_icon relies on this, so a new case must end in break and not in an early return
// of false.
bool paint_icons_30_49(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 30:  // grid of four squares
      // Four squares of side 6 with a gap of 2 between them, placed evenly about (10, 10).
      box(p, 3, 3, 9, 9, 1.5f);
      box(p, 11, 3, 17, 9, 1.5f);
      box(p, 3, 11, 9, 17, 1.5f);
      box(p, 11, 11, 17, 17, 1.5f);
      break;
    case 31:  // left sidebar
      window_frame(p);
      // Dividers inside window_frame use fixed end points, y 3.2 to 16.8 or x 2.4 to 17.6. If the
      // frame's size changes, the dividers in the cases that call it must follow.
      line(p, 7.4f, 3.2f, 7.4f, 16.8f);
      line(p, 4.4f, 7, 5.6f, 7);
      line(p, 4.4f, 9.8f, 5.6f, 9.8f);
      break;
    case 32:  // right sidebar
      window_frame(p);
      line(p, 12.6f, 3.2f, 12.6f, 16.8f);
      line(p, 14.4f, 7, 15.6f, 7);
      line(p, 14.4f, 9.8f, 15.6f, 9.8f);
      break;
    case 33:  // top bar
      window_frame(p);
      line(p, 2.4f, 7.4f, 17.6f, 7.4f);
      break;
    case 34:  // bottom bar
      window_frame(p);
      line(p, 2.4f, 12.6f, 17.6f, 12.6f);
      break;
    case 35:  // two columns, arrows outwards
      window_frame(p);
      line(p, 10, 3.2f, 10, 16.8f);
      poly(p, {{6.8f, 7.6f}, {4.4f, 10}, {6.8f, 12.4f}});
      poly(p, {{13.2f, 7.6f}, {15.6f, 10}, {13.2f, 12.4f}});
      break;
    case 36:  // two rows, arrows outwards
      window_frame(p);
      line(p, 2.4f, 10, 17.6f, 10);
      poly(p, {{7.6f, 7.2f}, {10, 5}, {12.4f, 7.2f}});
      poly(p, {{7.6f, 12.8f}, {10, 15}, {12.4f, 12.8f}});
      break;
    case 37:  // three columns
      window_frame(p);
      // The columns are thirds of the width from 2.4 to 17.6: 15.2 / 3 is about 5.07, which gives
      // 7.47 and 12.53.
      line(p, 7.47f, 3.2f, 7.47f, 16.8f);
      line(p, 12.53f, 3.2f, 12.53f, 16.8f);
      break;
    case 38:  // three rows
      // This icon draws its own square box, 15.2 on each side, so the thirds 7.47 and 12.53 fit
      // its height as well.
      box(p, 2.4f, 2.4f, 17.6f, 17.6f, 2);
      line(p, 2.4f, 7.47f, 17.6f, 7.47f);
      line(p, 2.4f, 12.53f, 17.6f, 12.53f);
      break;
    case 39:  // bulleted list
      for (float y : {5.5f, 10.0f, 14.5f}) {
        dot(p, 4.2f, y, 1.1f);
        line(p, 7.5f, y, 16.5f, y);
      }
      break;
    case 40:  // tree: a heading with two indented branches
      line(p, 3.5f, 4.5f, 11, 4.5f);
      // The trunk leaves the heading's line at x 5.5 and turns into the lower branch. The upper
      // branch is a separate stroke that starts on the trunk at y 9.5.
      poly(p, {{5.5f, 4.5f}, {5.5f, 14.5f}, {8.5f, 14.5f}});
      line(p, 5.5f, 9.5f, 8.5f, 9.5f);
      line(p, 11, 9.5f, 16.5f, 9.5f);
      line(p, 11, 14.5f, 16.5f, 14.5f);
      break;
    case 41:  // board: bars of different lengths
      window_frame(p);
      line(p, 6, 7, 14, 7, 1.95f);
      line(p, 6, 10, 11, 10, 1.95f);
      line(p, 6, 13, 12.5f, 13, 1.95f);
      break;
    case 42:  // table
      window_frame(p);
      line(p, 2.4f, 7.4f, 17.6f, 7.4f);
      line(p, 2.4f, 12.1f, 17.6f, 12.1f);
      // The column line starts at the heading's lower edge, y 7.4, so the heading row stays
      // undivided. The two rows below it are both 4.7 high.
      line(p, 8, 7.4f, 8, 16.8f);
      break;
    case 43:  // layers
      outline(p, 0.45f, {{10, 3.2f}, {17, 7}, {10, 10.8f}, {3, 7}});
      poly(p, {{3, 10.4f}, {10, 14.2f}, {17, 10.4f}});
      poly(p, {{3, 13.6f}, {10, 17.2f}, {17, 13.6f}});
      break;
    case 44:  // zoom in
      circle(p, 8.6f, 8.6f, 5.1f);
      line(p, 12.3f, 12.3f, 17, 17);
      line(p, 8.6f, 6.4f, 8.6f, 10.8f);
      line(p, 6.4f, 8.6f, 10.8f, 8.6f);
      break;
    case 45:  // zoom out
      circle(p, 8.6f, 8.6f, 5.1f);
      line(p, 12.3f, 12.3f, 17, 17);
      line(p, 6.4f, 8.6f, 10.8f, 8.6f);
      break;
    case 46:  // target
      circle(p, 10, 10, 5.6f);
      // Each tick crosses the ring: this one runs from y 2.5 to 5.4, and the top of the ring is at
      // 10 - 5.6 = 4.4.
      line(p, 10, 2.5f, 10, 5.4f);
      line(p, 10, 14.6f, 10, 17.5f);
      line(p, 2.5f, 10, 5.4f, 10);
      line(p, 14.6f, 10, 17.5f, 10);
      break;
    case 47:  // push pin
      push_pin(p);
      break;
    case 48:  // push pin struck through
      push_pin(p);
      line(p, 3, 3, 17, 17);
      break;
    case 49:  // browser window
      window_frame(p);
      line(p, 2.4f, 7.4f, 17.6f, 7.4f);
      // The dots sit at y 5.3, halfway between the divider ends' frame top at 3.2 and the bar at
      // 7.4.
      dot(p, 4.9f, 5.3f, 0.8f);
      dot(p, 7.1f, 5.3f, 0.8f);
      dot(p, 9.3f, 5.3f, 0.8f);
      break;
    default: return false;
  }
  return true;
}

namespace {

// The document outline and its folded corner (53..60).
void document(const IconPen& p) {
  // The outline cuts the top right corner by 3.7 both ways, and the second stroke draws the fold
  // inside that cut. Marks added by the callers have to stay clear of the fold.
  outline(p, 1.3f, {{4.5f, 2.8f}, {11.8f, 2.8f}, {15.5f, 6.5f}, {15.5f, 17.2f}, {4.5f, 17.2f}});
  poly(p, 0.8f, {{11.6f, 3}, {11.6f, 6.7f}, {15.3f, 6.7f}});
}

void folder(const IconPen& p) {
  outline(p, 1.4f, {{2.6f, 4.4f}, {7.6f, 4.4f}, {9.4f, 6.2f}, {17.4f, 6.2f}, {17.4f, 15.8f}, {2.6f, 15.8f}});
}

void clipboard(const IconPen& p) {
  // The clip is open at the bottom and its legs reach y 5.5, across the board's top edge at y 4.
  boxc(p, 4.2f, 4, 15.8f, 17.5f, 1.8f);
  poly(p, {{7.5f, 5.5f}, {7.5f, 2.8f}, {12.5f, 2.8f}, {12.5f, 5.5f}});
}

// Download and upload share this tray. It is open at the top, and its rim at y 12.5 is about where
// the download arrow's tip ends.
void tray(const IconPen& p) { poly(p, {{3.5f, 12.5f}, {3.5f, 16.5f}, {16.5f, 16.5f}, {16.5f, 12.5f}}); }

}  // namespace

bool paint_icons_50_73(std::uint8_t id, const IconPen& p) {
  switch (id) {
    case 50: folder(p); break;
    case 51:  // open folder
      // The back of the folder is an open line that stops at (15.8, 8.6), just above the front
      // flap's top edge at y 8.8, so the flap appears to cover the rest.
      poly(p, 1.3f, {{2.6f, 15.8f}, {2.6f, 4.4f}, {7.6f, 4.4f}, {9.4f, 6.2f}, {15.8f, 6.2f}, {15.8f, 8.6f}});
      outline(p, 1.2f, {{2.6f, 15.8f}, {5, 8.8f}, {17.6f, 8.8f}, {15.2f, 15.8f}});
      break;
    case 52:  // folder with a plus
      folder(p);
      line(p, 10, 8.6f, 10, 13.4f);
      line(p, 7.6f, 11, 12.4f, 11);
      break;
    case 53: document(p); break;
    case 54:  // lines of text
      document(p);
      line(p, 7.2f, 9.5f, 12.8f, 9.5f);
      line(p, 7.2f, 12, 12.8f, 12);
      line(p, 7.2f, 14.5f, 11, 14.5f);
      break;
    case 55:  // plus
      document(p);
      line(p, 10, 9.2f, 10, 14.6f);
      line(p, 7.3f, 11.9f, 12.7f, 11.9f);
      break;
    case 56:  // code
      document(p);
      poly(p, {{8.8f, 9.6f}, {6.8f, 11.8f}, {8.8f, 14}});
      poly(p, {{11.2f, 9.6f}, {13.2f, 11.8f}, {11.2f, 14}});
      break;
    case 57:  // music note
      document(p);
      // The stem stands at x 11.6, the right edge of the note head: 10 + 1.6.
      poly(p, {{11.6f, 14}, {11.6f, 8.4f}, {13.6f, 9.6f}});
      dot(p, 10, 14, 1.6f);
      break;
    case 58:  // picture: sun and hills
      document(p);
      dot(p, 8, 9.2f, 1.1f);
      poly(p, {{6.4f, 15}, {9, 12.4f}, {10.6f, 13.8f}, {12.4f, 11.6f}, {14, 13.4f}});
      break;
    case 59:  // zipper
      document(p);
      // The teeth alternate on either side of x 9.6, one every 2 units down, and the pull below is
      // centred on the same x. The right-hand teeth end at x 11, left of the fold.
      line(p, 8.2f, 4.8f, 9.6f, 4.8f);
      line(p, 9.6f, 6.8f, 11, 6.8f);
      line(p, 8.2f, 8.8f, 9.6f, 8.8f);
      line(p, 9.6f, 10.8f, 11, 10.8f);
      boxc(p, 8.4f, 12.6f, 10.8f, 15.6f, 0.6f);
      break;
    case 60:  // check mark
      document(p);
      poly(p, {{7.2f, 11.8f}, {9.2f, 13.8f}, {13, 9.8f}});
      break;
    case 61:  // download
      line(p, 10, 3, 10, 12.5f);
      poly(p, {{6.4f, 9}, {10, 12.6f}, {13.6f, 9}});
      tray(p);
      break;
    case 62:  // upload
      line(p, 10, 13, 10, 3.5f);
      poly(p, {{6.4f, 7}, {10, 3.4f}, {13.6f, 7}});
      tray(p);
      break;
    case 63:  // import
      // The left side is open between y 6.6 and 14.4, and the arrow enters at the middle of that
      // gap, y 10.5. Case 64 does the same on the right: open from 7 to 14.4, arrow at 10.7.
      poly(p, 1.3f, {{6.6f, 6.6f}, {6.6f, 2.8f}, {12.6f, 2.8f}, {16.4f, 6.6f}, {16.4f, 17.2f}, {6.6f, 17.2f}, {6.6f, 14.4f}});
      poly(p, 0.8f, {{12.5f, 3}, {12.5f, 6.7f}, {16.2f, 6.7f}});
      line(p, 2.4f, 10.5f, 12, 10.5f);
      poly(p, {{9.2f, 7.8f}, {12, 10.5f}, {9.2f, 13.2f}});
      break;
    case 64:  // export
      poly(p, 1.3f, {{13.4f, 14.4f}, {13.4f, 17.2f}, {3.6f, 17.2f}, {3.6f, 2.8f}, {10, 2.8f}, {13.4f, 6.2f}, {13.4f, 7}});
      poly(p, 0.8f, {{9.9f, 3}, {9.9f, 6.3f}, {13.2f, 6.3f}});
      line(p, 8, 10.7f, 17.6f, 10.7f);
      poly(p, {{14.8f, 8}, {17.6f, 10.7f}, {14.8f, 13.4f}});
      break;
    case 65:  // floppy disk
      outline(p, 0.45f, {{3.2f, 3.2f}, {14, 3.2f}, {16.8f, 6}, {16.8f, 16.8f}, {3.2f, 16.8f}});
      boxc(p, 6.2f, 3.2f, 12.8f, 7.8f, 0.5f);
      boxc(p, 5.8f, 11.8f, 14.2f, 16.8f, 0.5f);
      break;
    case 66:  // archive box with a lid
      box(p, 2.8f, 3.2f, 17.2f, 7.4f, 1.2f);
      poly(p, {{4, 7.4f}, {4, 16.8f}, {16, 16.8f}, {16, 7.4f}});
      line(p, 8, 10.5f, 12, 10.5f);
      break;
    case 67:  // inbox tray
      outline(p, 0.45f, {{2.8f, 11}, {5.4f, 3.6f}, {14.6f, 3.6f}, {17.2f, 11}, {17.2f, 16.4f}, {2.8f, 16.4f}});
      poly(p, {{2.8f, 11}, {7, 11}, {8, 13}, {12, 13}, {13, 11}, {17.2f, 11}});
      break;
    case 68:  // clipboard
      clipboard(p);
      break;
    case 69:  // clipboard with a check mark
      clipboard(p);
      poly(p, {{7, 11}, {9, 13}, {13, 9}});
      break;
    case 70:  // paper clip: three straight runs joined by round ends
      // The bends are points worked out beforehand. The first lies on a circle of radius 2 about
      // (10, 13.5) in steps of 45 degrees, so 10 - 1.4142 = 8.5858. The others have radius 3 about
      // (9, 5) and radius 4 about (10, 14.5), in steps of 22.5 degrees. Moving a straight run
      // means working out its bends again.
      poly(p, 0.2f,
           {{8, 7},           {8, 13.5f},        {8.5858f, 14.9142f}, {10, 15.5f},       {11.4142f, 14.9142f},
            {12, 13.5f},      {12, 5},           {11.7716f, 3.8519f}, {11.1213f, 2.8787f}, {10.1481f, 2.2284f},
            {9, 2},           {7.8519f, 2.2284f}, {6.8787f, 2.8787f}, {6.2284f, 3.8519f}, {6, 5},
            {6, 14.5f},       {6.3045f, 16.0307f}, {7.1716f, 17.3284f}, {8.4693f, 18.1955f}, {10, 18.5f},
            {11.5307f, 18.1955f}, {12.8284f, 17.3284f}, {13.6955f, 16.0307f}, {14, 14.5f}, {14, 10}, {14, 6.5f}});
      break;
    case 71:  // link: two links joined by a bar
      // The half circle runs from the bottom (6, 13) round the left to the top (6, 7), where the
      // two straight lines take over.
      arc(p, 6, 10, 3, kHalfPi, kThreeHalfPi, 10);
      line(p, 6, 7, 9, 7);
      line(p, 6, 13, 9, 13);
      arc(p, 14, 10, 3, -kHalfPi, kHalfPi, 10);
      line(p, 11, 7, 14, 7);
      line(p, 11, 13, 14, 13);
      line(p, 7.5f, 10, 12.5f, 10);
      break;
    case 72:  // unlink: the link ends without their bar, struck through
      arc(p, 6, 10, 3, kHalfPi, kThreeHalfPi, 10);
      // The straight parts end at x 8 and 12, not 9 and 11 as in case 71, which widens the gap
      // between the links from 2 to 4.
      line(p, 6, 7, 8, 7);
      line(p, 6, 13, 8, 13);
      arc(p, 14, 10, 3, -kHalfPi, kHalfPi, 10);
      line(p, 12, 7, 14, 7);
      line(p, 12, 13, 14, 13);
      line(p, 4, 4, 16, 16);
      break;
    case 73:  // bookmark
      outline(p, 1, {{5, 2.8f}, {15, 2.8f}, {15, 17.2f}, {10, 13.2f}, {5, 17.2f}});
      break;
    default: return false;
  }
  return true;
}

}  // namespace zintu
