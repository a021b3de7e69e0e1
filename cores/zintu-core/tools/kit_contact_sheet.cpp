// kit-contact-sheet: draws the kit's text samples (the three Inter weights, CJK, Cyrillic, an elided text, the
// arrows) and painting routines (focus ring, shadow, gradient) in the dark and the light theme through the
// offscreen render harness, and writes one PNG per theme for a person to look at; then the icon sheets of both
// themes (support/icon_grid.hpp), and the widget gallery of both themes (the five button variants in the four
// sizes, icon-button sizes, checkbox states, badges in five tones, cards at rest, hovered and emphasised, the
// empty state, and focus rings to check that they are not clipped and that the card halo lies outside the
// card); the gallery of menu rows, tab strips, key caps and palette rows (support/widget_gallery.hpp); and the
// table and modal sheets of both themes (a table with a sorted column, a selected and a hovered row and a badge
// column, an empty table; a modal dialog with its header and footer over its scrim, whose corners a person
// checks are rounded 10 px, with the close cross centred in its 34 × 34 button); and the fields sheet of both
// themes (text fields in the four statuses, unfocused and focused, in the three heights; a secret field masked
// and revealed; search fields with the key cap and with the clear button; framed and frameless code editors;
// chips selected, removable and read-only; key/value rows), where a person checks that rings sit outside the
// border and are not clipped, that texts are centred in the 24, 28 and 34 px fields and that masked text shows
// bullets; and the menu and palette sheets of both themes (a bar with File open: shortcuts, a separator, a
// disabled row and a nested menu with its triangle; the palette under its group headers, and with highlighted
// matches for a typed query); and the choice widgets of both themes (an open select with a disabled option and
// a cut label, segmented controls with an icon segment and a disabled one, a number field focused and at its
// limit); and the chrome sheets of both themes (the status bar in its five tones and with a cut message, the
// file-drop overlay, the window controls with and without colour). It fails (exit 1) when a sample or gallery
// cell has no ink, when the three weights draw the same ink width, when an icon grid fails its checks, when the
// table sheet has no ink or the scrim covers the window's corner, when the open menus or the palette show no ink,
// when a choice widget or a piece of the chrome sheet has no ink, or when the select's popup did not open.
//   kit-contact-sheet <output folder>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "components/badge.hpp"
#include "components/button.hpp"
#include "components/card.hpp"
#include "components/checkbox.hpp"
#include "components/chip.hpp"
#include "components/code_editor.hpp"
#include "components/key_value_row.hpp"
#include "components/search_field/search_field.hpp"
#include "components/text_field.hpp"
#include "components/data_table.hpp"
#include "components/drop_overlay.hpp"
#include "components/modal.hpp"
#include "components/number_field.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/select/popup_area.hpp"
#include "components/select/select.hpp"
#include "components/status_bar/status_bar.hpp"
#include "components/empty_state.hpp"
#include "components/label.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "primitives/window_chrome.hpp"
#include "support/icon_grid.hpp"
#include "support/render_harness.hpp"
#include "support/widget_gallery.hpp"
#include "components/command_palette/widget.hpp"
#include "menu/behavior_bar.hpp"
#include "menu/behavior_keyboard.hpp"
#include "menu/behavior_menu.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/style.hpp"
#include "support/headless_kit.hpp"
#include "primitives/layers.hpp"

namespace {

using namespace zintu;
using zintutest::PixelBox;
using zintutest::RenderedImage;
using zintutest::Rgb;

// The contact sheet is a grid of 300 × 64 px slots, three to a row. The eleven samples need four
// rows, so the image is 900 × 256 px and the twelfth slot stays bare. main reads the background
// colour from the bottom-right pixel, which lies in that bare slot, so a twelfth sample would have
// to leave its corner unpainted.
constexpr int kCellW = 300;
constexpr int kCellH = 64;
constexpr int kColumns = 3;

// One sample of the contact sheet. draw paints straight through a Painter into the given rect, in
// sheet pixels, without a Ui, and keeps no state between calls. name turns up in the message about
// a cell without ink, and as a bare pointer it has to outlive the list.
struct Cell {
  const char* name;
  std::function<void(const Painter&, KitContext&, const Theme&, Rect)> draw;
};

// Draws one text 12 px from the left edge of the cell and centred vertically by its measured
// height: a layout 22 px high in a 64 px cell starts 21 px below the top. The colour is given both
// to the run and as the shape's fallback.
void text_cell(const Painter& p, KitContext& ctx, const Theme& theme, Rect r, std::string_view text,
               const char* family, std::optional<float> elide = std::nullopt) {
  const TextRun run{text, theme.text};
  auto layout = layout_text_runs(ctx, std::span(&run, 1), {family, 18.0f}, {INFINITY, elide});
  TextShape shape;
  // The position needs the layout's height, so it is computed before the next line moves the
  // layout into the shape. Swapping the two lines would read through a pointer that has been moved
  // from.
  shape.pos = {r.min.x + 12, r.min.y + (r.height() - layout->height) * 0.5f};
  shape.layout = std::move(layout);
  shape.fallback_color = theme.text;
  painter_add_shape(p, std::move(shape));
}

// The order of the first three entries is a contract with main, which stores the ink widths of
// cells 0, 1 and 2 as the three weights and compares them. New samples belong after them.
std::vector<Cell> cells() {
  // Turns a text and a font family into a draw function. The closure copies the view and the
  // pointer, not the characters, and it runs long after this function has returned, so both
  // arguments must be string literals.
  const auto text = [](std::string_view sample, const char* family) {
    return [sample, family](const Painter& p, KitContext& c, const Theme& t, Rect r) { text_cell(p, c, t, r, sample, family); };
  };
  // All three weights draw this same text at the same size, so a difference in ink width can come
  // from the font family alone.
  const char* weights = "Tindral capture 0123";
  return {
      {"inter-400", text(weights, "proportional")},
      {"inter-500", text(weights, "zintu-button")},
      {"inter-600", text(weights, "zintu-emphasis")},
      {"cjk", text("简体中文 繁體中文 日本語 한국어", "proportional")},
      {"cyrillic", text("Русский интерфейс", "proportional")},
      {"ellipsis", [](const Painter& p, KitContext& c, const Theme& t, Rect r) {
         // The limit of 220 px is below the 288 px that remain between the text's left edge and
         // the cell's right edge, so the text is cut by the elide width and not by the cell.
         text_cell(p, c, t, r, "upstream-mirror-session-with-a-long-name.pcapng", "proportional", 220.0f);
       }},
      {"arrows", text("↑ ↓ ← →  − × ● …", "proportional")},
      {"monospace", text("0x0800 ff:ff 中文", "monospace")},
      {"focus-ring", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         // The box leaves 40 px at the sides and 16 px above and below, which makes it 220 × 32
         // px. The ring is painted after the fill and has that margin to spread into without
         // touching a neighbouring cell.
         const Rect box{{r.min.x + 40, r.min.y + 16}, {r.max.x - 40, r.max.y - 16}};
         RectShape fill{box, CornerRadius::same(8), t.surface_raised, {1, t.border}};
         painter_add_shape(p, fill);
         paint_focus_ring(p, box, CornerRadius::same(8), t.accent);
       }},
      {"shadow", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         const Rect box{{r.min.x + 60, r.min.y + 14}, {r.max.x - 60, r.max.y - 20}};
         // The shadow goes first, so the opaque-looking panel drawn next lies on top of it and the
         // eye sees the part that reaches beyond the box. The box keeps 14 px free above and 20 px
         // below for it.
         paint_shadow_rect(p, box, CornerRadius::same(10), Shadow{black_alpha(160), 0, 6, 16, 2});
         painter_add_shape(p, RectShape{box, CornerRadius::same(10), t.surface_raised, {}});
       }},
      {"gradient", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         const Rect box{{r.min.x + 30, r.min.y + 10}, {r.max.x - 30, r.max.y - 10}};
         // The four corner radii all differ, and one of them is 0, so a routine that mixes up its
         // corners gives a visibly different outline.
         rounded_path(p, box, {4, 12, 0, 20}, {t.accent, t.surface});
       }},
  };
}

// Cells fill the grid row by row: index 4 is column 1 of row 1, so its corner is at x = 300, y =
// 64. The painting code and the ink check both use this function and therefore agree on where a
// sample lies.
Rect cell_rect(std::size_t i) {
  const float x = static_cast<float>((i % kColumns) * kCellW);
  const float y = static_cast<float>((i / kColumns) * kCellH);
  return {{x, y}, {x + kCellW, y + kCellH}};
}

// The width of the inked columns' span inside the box.
int ink_width(const RenderedImage& image, Rgb bg, const PixelBox& box) {
  // Scans column by column and remembers the first and the last column with ink. Gaps between them
  // count as part of the span: ink in columns 10 and 40 alone gives 31. A box without ink leaves
  // first at -1 and gives 0.
  int first = -1;
  int last = -1;
  for (int x = box.x; x < box.x + box.width; ++x) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
      // The comparison is exact, so a faint antialiased edge pixel counts as ink too. That is why
      // the background has to be read back from the image and not taken from the theme.
      if (px[0] != bg.r || px[1] != bg.g || px[2] != bg.b) {
        if (first < 0) first = x;
        last = x;
        // One differing pixel settles the column, so the rest of it is skipped. The break leaves
        // the inner loop and the scan goes on with the next column.
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// A render harness of that size that draws with the kit's font atlas; null, with the reason on stderr, when
// it cannot be opened.
std::unique_ptr<zintutest::RenderHarness> open_sheet_harness(KitContext& kit, int width, int height) {
  // Opening can fail, for example where no render context is to be had. The callers treat null as
  // a failed sheet and need not print anything, since the reason has been written here.
  auto harness = zintutest::RenderHarness::open(width, height);
  if (!harness) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", harness.error().text().c_str());
    return nullptr;
  }
  (*harness)->use_font_atlas(kit.font_book->atlas());
  // Moves the pointer out of the result object, so the caller becomes the sole owner and the
  // harness closes when that pointer goes out of scope.
  return std::move(*harness);
}

// Writes a sheet of cells as a PNG and checks that every cell has ink against the background, read from the
// bottom-right pixel (a strip no cell paints). False, with the reason on stderr, when the PNG cannot be written
// or a cell is empty.
bool write_cell_sheet(const RenderedImage& image, const std::filesystem::path& png, std::size_t count,
                      const std::function<const char*(std::size_t)>& name, const std::function<Rect(std::size_t)>& rect,
                      const char* sheet) {
  // The PNG is written before the ink is checked, so a person can still look at the sheet when a
  // cell turns out to be empty.
  if (auto written = zintutest::write_png(image, png); !written) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
    return false;
  }
  // Callers add 8 px to the height of their grid, and this pixel lies in that strip. Without the
  // strip a full last row would put its own colours here, and every comparison below would be made
  // against the wrong background.
  const std::uint8_t* corner =
      image.rgba.data() + (static_cast<std::size_t>(image.height - 1) * image.width + image.width - 1) * 4;
  const Rgb background{corner[0], corner[1], corner[2]};
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    const Rect r = rect(i);
    // The grid functions return whole numbers, so these casts lose nothing and the boxes of
    // neighbouring cells neither overlap nor leave a gap.
    const PixelBox box{static_cast<int>(r.min.x), static_cast<int>(r.min.y), static_cast<int>(r.width()),
                       static_cast<int>(r.height())};
    const std::size_t ink = zintutest::ink_pixels(image, background, box);
    // Fewer than 30 differing pixels counts as empty, which tolerates a few stray ones. The loop
    // goes on after a fault, so one run names all the empty cells of the sheet.
    if (ink < 30) {
      std::fprintf(stderr, "kit-contact-sheet: the %s cell of the %s has no ink (%zu pixels)\n", name(i), sheet, ink);
      ok = false;
    }
  }
  std::printf("%s: %zu cells\n", png.c_str(), count);
  return ok;
}

// [SECTION] Widget gallery

constexpr int kGalleryW = 440;
// Fourteen gallery cells in three columns need five rows, so the image is 1320 px wide and 5 × 230
// + 8 = 1158 px high. The tallest cell content has to fit in one cell, because write_gallery clips
// it there.
constexpr int kGalleryH = 230;
constexpr int kGalleryColumns = 3;
// Widgets are laid out 16 px inside their cell, in 408 × 198 px, but are clipped at the cell's
// full edge. Rings and halos get those 16 px; with an equal layout and clip rect they would be cut
// off.
constexpr float kGalleryInset = 16.0f;

// One cell of the widget gallery. name does three jobs: it names the cell in messages, its hash is
// the id of the cell's child Ui, and write_gallery finds the cell under the pointer by it. Names
// must therefore be unique within the gallery.
struct GalleryCell {
  const char* name;
  std::function<void(Ui&)> draw;
};

// The same row-by-row layout as on the contact sheet, in gallery units: index 10 is column 1 of
// row 3, with its corner at x = 440, y = 690.
Rect gallery_rect(std::size_t i) {
  const float x = static_cast<float>((i % kGalleryColumns) * kGalleryW);
  const float y = static_cast<float>((i / kGalleryColumns) * kGalleryH);
  return {{x, y}, {x + kGalleryW, y + kGalleryH}};
}

// The widgets the gallery shows; `focus` collects the ids to give the keyboard focus before the last frame.
std::vector<GalleryCell> gallery_cells(std::vector<WidgetId>& focus, std::array<bool, 4>& switches) {
  // The closures built below keep references to focus and switches and run once per frame, so the
  // caller has to keep both alive for as long as it draws the cells.
  std::vector<GalleryCell> out;
  // The position in this list is cast to ButtonVariant further down, so the names must stay in the
  // order of that enum. Otherwise the sheet would show one variant under the name of another.
  static constexpr const char* kVariantNames[] = {"primary", "secondary", "ghost", "soft-danger", "danger"};
  for (int v = 0; v < 5; ++v) {
    // v is captured by value because the closure runs after the loop has ended; size is a local of
    // the closure itself.
    out.push_back({kVariantNames[v], [v](Ui& ui) {
                     for (int size = 0; size < 4; ++size) {
                       // The four sizes also carry the extras, so one column shows both: index 1
                       // has a dot, index 2 a leading icon and index 3 a shortcut, while index 0
                       // is a label alone. The index is cast to ButtonSize and has to follow its
                       // order.
                       Button b;
                       b.label = size == 0 ? "Auto size" : size == 1 ? "Small" : size == 2 ? "Medium" : "Large";
                       b.variant = static_cast<ButtonVariant>(v);
                       b.size = static_cast<ButtonSize>(size);
                       if (size == 2) b.leading_icon = Icon::Move;
                       if (size == 3) b.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::O};
                       if (size == 1) b.dot = Tone::Success;
                       button_show(ui, b);
                     }
                   }});
  }
  out.push_back({"button-states", [](Ui& ui) {
                   Button active;
                   active.label = "Active secondary";
                   active.active = true;
                   button_show(ui, active);
                   Button trailing;
                   trailing.label = "Full width with a trailing icon";
                   trailing.full_width = true;
                   trailing.trailing_icon = Icon::Tree;
                   trailing.shortcut = KeyboardShortcut{{.shift = true}, Key::F3};
                   button_show(ui, trailing);
                   // Both buttons are ordinary ones; the surrounding scope makes them disabled, so
                   // this cell also covers how the scope passes its state down to its children.
                   disabled_scope(ui, true, [](Ui& off) {
                     Button p;
                     p.label = "Disabled primary";
                     p.variant = ButtonVariant::Primary;
                     button_show(off, p);
                     Button s;
                     s.label = "Disabled secondary";
                     button_show(off, s);
                   });
                 }});
  out.push_back({"icon-buttons", [](Ui& ui) {
                   // The same row description serves three rows, so it is passed as it is and not
                   // moved; a move in the first round would leave the later rows without their
                   // layout.
                   ChildSpec row;
                   row.layout = Layout::left_to_right();
                   for (int variant = 0; variant < 3; ++variant) {
                     ui_child(ui, row, [&](Ui& r) {
                       for (int size = 0; size < 5; ++size) {
                         IconButton b;
                         // Takes the icons 30 to 34 of the table, one per size, so kIcons needs at
                         // least 35 entries. The picture has no meaning here beyond filling the
                         // button.
                         b.icon = kIcons[30 + size];
                         b.tooltip = "Icon";
                         b.variant = variant == 0 ? ButtonVariant::Ghost : variant == 1 ? ButtonVariant::Secondary
                                                                                           : ButtonVariant::SoftDanger;
                         b.size = static_cast<IconButtonSize>(size);
                         // One button of the fifteen is active, the ghost one at size index 2. The
                         // danger dot sits on size index 3 of all three variants.
                         b.active = variant == 0 && size == 2;
                         if (size == 3) b.dot = Tone::Danger;
                         icon_button_show(r, b);
                       }
                     });
                   }
                 }});
  out.push_back({"checkboxes", [&switches](Ui& ui) {
                   // The checkboxes work on the caller's array, so their state survives from one
                   // frame to the next and from the dark to the light theme. No click is sent to
                   // them, so they keep the values that write_gallery gave them.
                   checkbox_show(ui, {&switches[0], "Off with its label", true});
                   checkbox_show(ui, {&switches[1], "On with its label", true});
                   checkbox_show(ui, {&switches[2], "a bare switch", false});
                   disabled_scope(ui, true, [&](Ui& off) { checkbox_show(off, {&switches[3], "Disabled, on", true}); });
                 }});
  out.push_back({"badges", [](Ui& ui) {
                   ChildSpec row;
                   row.layout = Layout::left_to_right();
                   ui_child(ui, row, [](Ui& r) {
                     // Like the variant names, these are matched to the enum by position: entry t
                     // is shown in the tone with the value t.
                     static constexpr const char* kTones[] = {"neutral", "accent", "success", "warning", "danger"};
                     for (int t = 0; t < 5; ++t) badge_show(r, {kTones[t], static_cast<Tone>(t)});
                   });
                   toolbar_separator(ui);
                 }});
  // Builds the draw function for a card cell: a card with title, subtitle, icon and two badges,
  // and below it a plain one that shares only the width and the raised flag. The title is kept as
  // a pointer, so it must be a literal.
  const auto card_cell = [](const char* title, bool selected, bool raised) {
    return [=](Ui& ui) {
      CardOptions o;
      o.title = title;
      o.subtitle = "Conversation 10.0.0.1 → 10.0.0.2";
      o.icon = Icon::DocumentCheck;
      o.interactive = true;
      o.selected = selected;
      o.raised = raised;
      o.border_always = true;
      o.width = 360.0f;
      // The outline colour is set just for the selected card; the other two cells leave it unset
      // and show the border of a card without one.
      o.outline = selected ? std::optional<Color>(rgb_hex(0x4F5DF0)) : std::nullopt;
      card_show(ui, o, std::nullopt, [](Ui& body) {
        ChildSpec row;
        row.layout = Layout::left_to_right();
        ui_child(body, std::move(row), [](Ui& r) {
          badge_show(r, {"TCP", Tone::Accent});
          badge_show(r, {"412 packets", Tone::Neutral});
        });
      });
      CardOptions plain;
      plain.raised = raised;
      plain.width = 360.0f;
      card_show(ui, plain, std::nullopt, [&](Ui& body) {
        label(body, raised ? "A raised card without a header" : "A card without a header or border");
      });
    };
  };
  // This cell and the next have the same options. They differ on the sheet because write_gallery
  // rests the pointer on the cell named card-hovered, so renaming that cell would move the hover
  // to cell 0.
  out.push_back({"card-at-rest", card_cell("Card at rest", false, false)});
  out.push_back({"card-hovered", card_cell("Hovered card", false, false)});
  out.push_back({"card-emphasised", card_cell("Emphasised card", true, true)});
  out.push_back({"empty-state", [](Ui& ui) {
                   empty_state_show(ui, {"Ready for a capture", "Open a capture or drop a file on the window.", Icon::Pulse, false});
                 }});
  // Pushes exactly three ids in a fixed order: button, icon button, card. write_gallery checks for
  // the count of three and picks index 0 or 2, so a widget added here with a push changes which
  // one gets the focus.
  out.push_back({"focus-rings", [&focus](Ui& ui) {
                   Button b;
                   b.label = "Focused primary";
                   b.variant = ButtonVariant::Primary;
                   focus.push_back(button_show(ui, b).id);
                   IconButton i;
                   i.icon = Icon::ZoomIn;
                   i.tooltip = "Focused icon";
                   focus.push_back(icon_button_show(ui, i).id);
                   CardOptions o;
                   o.title = "Focused card";
                   o.interactive = true;
                   o.border_always = true;
                   o.width = 260.0f;
                   focus.push_back(card_show(ui, o, std::nullopt, [](Ui&) {}).id);
                 }});
  return out;
}

// Draws the gallery in both themes and writes kit-gallery-dark.png and kit-gallery-light.png; false when a cell
// has no ink.
bool write_gallery(KitContext& kit, const std::filesystem::path& out) {
  // Animations run on this simulated time and not on the wall clock, so each run draws the same
  // state. The clock refers to a local of this function; the other sheet functions that draw with
  // the kit install their own before their first frame.
  double now = 0.0;
  kit.clock = [&now] { return now; };
  std::vector<WidgetId> focus;
  std::array<bool, 4> switches{false, true, true, true};
  const std::vector<GalleryCell> cells = gallery_cells(focus, switches);
  // Division rounded up: 14 cells in 3 columns give (14 + 2) / 3 = 5 rows.
  const int rows = static_cast<int>((cells.size() + kGalleryColumns - 1) / kGalleryColumns);
  const int width = kGalleryColumns * kGalleryW;
  const int height = rows * kGalleryH + 8;  // a strip at the bottom that no cell paints
  auto harness = open_sheet_harness(kit, width, height);
  if (!harness) return false;
  bool ok = true;
  for (const bool dark : {true, false}) {
    install_theme(dark ? theme_dark() : theme_light(), kit);
    // Falls back to cell 0 when no cell has the name, so the pointer is always over some cell.
    std::size_t hovered = 0;  // the pointer rests on the card of the card-hovered cell
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (std::string_view(cells[i].name) == "card-hovered") hovered = i;
    }
    const Rect hover_cell = gallery_rect(hovered);
    const auto draw = [&](Ui& root) {
      // The cells push their ids anew in each frame. Without the clear the list would hold six ids
      // after the second frame, and the test for exactly three would fail from then on.
      focus.clear();
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rect r = gallery_rect(i);
        ChildSpec spec;
        // The id comes from the name, so a widget keeps its identity, and with it hover and focus
        // state, from frame to frame.
        spec.id = hash_id_str(cells[i].name);
        spec.max_rect = Rect{{r.min.x + kGalleryInset, r.min.y + kGalleryInset}, {r.max.x - kGalleryInset, r.max.y - kGalleryInset}};
        spec.clip_rect = r;
        ui_child(root, std::move(spec), [&](Ui& cell) { cells[i].draw(cell); });
      }
    };
    RenderedImage image;
    // Six frames 0.5 s apart let hover and layout settle, and only the last image is kept. The
    // focus is requested after frame 4 because the ids exist once the cells have been drawn, and
    // frame 5 then shows the ring.
    for (int frame = 0; frame < 6; ++frame) {
      zintu::InputLog input;
      // The point is 120 px right and 40 px down from the cell's corner, which is 104 and 24 px
      // into the widget area and so over the first card. For cell 10 that is x = 560, y = 730. The
      // event is sent again in each frame.
      input.events.push_back(zintu::PointerMoveEvent{{hover_cell.min.x + 120.0f, hover_cell.min.y + 40.0f}});
      now += 0.5;
      image = harness->render_kit_frame(kit, std::move(input), draw);
      // One widget has the focus: the primary button in the dark gallery, the card in the light one.
      if (frame == 4 && focus.size() == 3) focus_request(kit, focus[dark ? 0 : 2]);
    }
    const std::filesystem::path png = out / (dark ? "kit-gallery-dark.png" : "kit-gallery-light.png");
    const bool written = write_cell_sheet(
        image, png, cells.size(), [&](std::size_t i) { return cells[i].name; }, gallery_rect,
        dark ? "dark gallery" : "light gallery");
    if (!written) ok = false;
  }
  return ok;
}

// [SECTION] Table and modal sheets

// A packet table of six rows (sorted by Time, descending; row 2 selected, row 4 under the pointer) and an empty
// table beside it.
void draw_tables(Ui& root, std::optional<Vec2> pointer) {
  // The fixed columns ask for 60 + 96 + 80 + 80 = 316 of the table's 820 px, which leaves 504 px
  // for Source, Destination and Info. The cells of a row are drawn by hand further down and must
  // follow this order.
  static const std::vector<TableColumn> columns = {
      {"No.", ColumnFixed{60}, true, CellAlign::Right},      {"Time", ColumnFixed{96}, true, CellAlign::Left},
      {"Source", ColumnFlex{1, 110}, true, CellAlign::Left}, {"Destination", ColumnFlex{1, 110}, true, CellAlign::Left},
      {"Protocol", ColumnFixed{80}, true, CellAlign::Left},  {"Mark", ColumnFixed{80}, false, CellAlign::Center},
      {"Info", ColumnFlex{2, 120}, false, CellAlign::Left}};
  struct Row {
    const char *no, *time, *src, *dst, *proto, *mark;
    Tone tone;
    const char* info;
  };
  // Nothing here sorts the rows: they are written in descending time so that they agree with the
  // sort mark the header gets from SortKey{1, true}, where 1 is the index of the Time column.
  static const Row rows[] = {
      {"6", "0.004512", "10.0.0.12", "93.184.216.34", "TLSv1.3", "keep", Tone::Success, "Application Data"},
      {"5", "0.003901", "93.184.216.34", "10.0.0.12", "TCP", "edited", Tone::Warning, "443 → 51544 [ACK] Seq=1 Ack=518"},
      {"4", "0.002877", "10.0.0.12", "10.0.0.1", "DNS", "drop", Tone::Danger, "Standard query 0x1f2e A checkout.example.com"},
      {"3", "0.001032", "10.0.0.1", "10.0.0.12", "DNS", "keep", Tone::Success, "Standard query response 0x1f2e A 93.184.216.34"},
      {"2", "0.000544", "10.0.0.12", "93.184.216.34", "TCP", "keep", Tone::Neutral, "51544 → 443 [SYN] Seq=0 Win=64240"},
      {"1", "0.000000", "fe80::1c2b:3aff:fe4d:5e6f", "ff02::1", "ICMPv6", "keep", Tone::Neutral, "Router Advertisement from 1c:2b:3a:4d:5e:6f"},
  };
  const Theme t = theme_for_ui(root);
  const WidgetId table = hash_id_str("pcap-packet-datatable");
  const float width = 820.0f;
  ChildSpec left;
  left.max_rect = Rect{{24, 24}, {24 + width, 600}};
  ui_child(root, std::move(left), [&](Ui& ui) {
    // Without the vertical spacing the rows touch the header and each other. The hover point in
    // write_table_and_modal is computed from bare heights of 30 and 28 px and would drift off its
    // row if a gap came in.
    ui_style_mut(ui).spacing.item_spacing.y = 0.0f;
    std::vector<float> widths = data_table_widths(ui.ctx->memory, table, columns, width);
    // The header reports a click on a column here. The sheet sends no clicks and its rows are
    // fixed, so the value is not looked at.
    std::optional<SortKey> request;
    data_table_header(ui, table, t, columns, widths, width, width, 30, SortKey{1, true}, request);
    std::vector<CellSpan> spans;
    // The spans are computed once from the cursor's x and the column widths, and all rows share
    // them. This works because allocating a row moves the cursor down and leaves its x alone.
    data_table_spans(ui.cursor.x, widths, columns, spans);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const Response r = allocate(ui, {width, 28}, Sense::hover());
      // Hover is decided from the passed pointer and not from the response, so the row keeps its
      // hovered look even under the modal's scrim, where it would not get the pointer.
      const bool hovered = pointer && r.rect.contains(*pointer);
      data_table_row_background(ui, r.rect, i, std::size(rows), i == 1, hovered, false, true, t);
      // Seven cell calls follow, one per column and in column order. Leaving one out would shift
      // the later cells of the row into the wrong columns.
      TableRow row{&ui, spans, 0, r.rect, t.text};
      data_table_cell_mono(row, rows[i].no);
      data_table_cell_mono(row, rows[i].time);
      data_table_cell_mono(row, rows[i].src);
      data_table_cell_mono(row, rows[i].dst);
      data_table_cell_text(row, rows[i].proto);
      data_table_cell_badge(row, rows[i].mark, rows[i].tone);
      data_table_cell_text(row, rows[i].info);
    }
  });
  ChildSpec right;
  // The empty table is 1336 - 880 = 456 px wide, the number handed to the width, header and body
  // calls below, and it ends 24 px before the window's right edge.
  right.max_rect = Rect{{880, 24}, {1336, 600}};
  ui_child(root, std::move(right), [&](Ui& ui) {
    ui_style_mut(ui).spacing.item_spacing.y = 0.0f;
    static const std::vector<TableColumn> few = {{"Rule", ColumnFlex{1, 100}, true}, {"Matches", ColumnFixed{90}, true, CellAlign::Right}};
    std::vector<float> widths = data_table_widths(ui.ctx->memory, hash_id_str("empty-table"), few, 456);
    std::optional<SortKey> request;
    data_table_header(ui, hash_id_str("empty-table"), t, few, widths, 456, 456, 30, std::nullopt, request);
    data_table_body_frame(ui, "No rules yet", "Add a rule from the composer to see its matches here.", t, 456);
  });
}

// Draws the table sheet and the modal sheet in both themes: kit-table-{dark,light}.png and
// kit-modal-{dark,light}.png. False when the table has no ink or the scrim reaches the window's corner pixel.
bool write_table_and_modal(KitContext& kit, const std::filesystem::path& out) {
  double now = 100.0;
  kit.clock = [&now] { return now; };
  const int width = 1360;  // the application window's inner size
  const int height = 860;
  auto harness = open_sheet_harness(kit, width, height);
  if (!harness) return false;
  bool ok = true;
  // The centre of the fourth row: 24 px margin, 30 px header, three rows of 28 px and half a row
  // give y = 152. x = 400 lies inside the table's 24 to 844 px.
  const Vec2 hover{400, 24 + 30 + 3 * 28 + 14};  // over row 4
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    install_theme(theme, kit);
    // The harness clears with floats from 0 to 1, while the theme holds bytes, hence the division
    // by 255. Alpha is fixed at 1 so that the sheet has a solid ground.
    const ImVec4 clear(theme.background.r / 255.0f, theme.background.g / 255.0f, theme.background.b / 255.0f, 1.0f);
    for (const bool modal : {false, true}) {
      ModalOptions o;
      o.id = hash_id_str("pcap-tindral-settings");
      o.title = "Preferences";
      o.subtitle = "Anonymisation, checksums and export verification";
      o.close_label = "Close";
      o.width = 480;
      const auto draw = [&](Ui& root) {
        draw_tables(root, hover);
        // The table is drawn in both sheets and the modal after it, so the modal sheet shows how
        // the scrim dims real content.
        if (!modal) return;
        modal_show(
            root, o,
            [](Ui& body) {
              label(body, "Anonymisation prefix: 10.99.0.0/16");
              label(body, "Repair checksums after every edit");
              label(body, "Verify the capture after export");
            },
            [](Ui& footer) {
              Button cancel;
              cancel.label = "Cancel";
              button_show(footer, cancel);
              Button save;
              save.label = "Save";
              save.variant = ButtonVariant::Primary;
              button_show(footer, save);
            });
      };
      RenderedImage image;
      for (int frame = 0; frame < 6; ++frame) {
        zintu::InputLog input;
        input.events.push_back(zintu::PointerMoveEvent{hover});
        now += 0.5;
        image = harness->render_kit_frame(kit, std::move(input), draw, clear);
      }
      const std::string name = std::string(modal ? "kit-modal-" : "kit-table-") + (dark ? "dark" : "light") + ".png";
      if (auto written = zintutest::write_png(image, out / name); !written) {
        std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
        // A PNG that cannot be written ends the function at once, while a failed ink or scrim
        // check just clears ok and lets the remaining sheets be drawn.
        return false;
      }
      const auto pixel = [&](int x, int y) {
        const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
        return Rgb{px[0], px[1], px[2]};
      };
      // Both tables end at y = 600 and x = 1336, so the bottom-right pixel shows the bare
      // background on the table sheet.
      const Rgb background = pixel(width - 1, height - 1);
      if (!modal) {
        // The box covers the header and six rows, 820 × 198 px. It needs 2000 differing pixels,
        // far more than a grid cell, because row backgrounds and text should fill much of it.
        const std::size_t ink = zintutest::ink_pixels(image, background, {24, 24, 820, 30 + 6 * 28});
        if (ink < 2000) {
          std::fprintf(stderr, "kit-contact-sheet: the %s table has no ink (%zu pixels)\n", dark ? "dark" : "light", ink);
          ok = false;
        }
      } else {
        // The scrim is rounded 10: it leaves the window's corner pixel as it was and darkens the background
        // near it.
        const Rgb corner = pixel(0, height - 1);
        // Compares brightness as the sum of the channels: with a corner of 20 + 20 + 24 = 64, the
        // inner pixel has to come to 63 or less. A scrim with square corners darkens both points
        // alike and a scrim that does not dim changes neither, so both cases fail here.
        const Rgb inside = pixel(40, height - 40);
        if (inside.r + inside.g + inside.b >= corner.r + corner.g + corner.b) {
          std::fprintf(stderr, "kit-contact-sheet: the %s scrim's corner is not rounded or it does not dim\n",
                       dark ? "dark" : "light");
          ok = false;
        }
      }
      std::printf("%s\n", (out / name).c_str());
    }
  }
  return ok;
}


// Builds the caption of a text field cell. ("error", true) gives "Text field, error, the 28 px one
// focused: 24, 28, 34 px".
std::string fmt_status_title(const char* status, bool focused) {
  return std::string("Text field, ") + status + (focused ? ", the 28 px one focused" : ", unfocused") +
         ": 24, 28, 34 px";
}

// [SECTION] Fields sheet

constexpr int kFieldsW = 450;
// Fourteen cells in three columns make five rows, so the fields sheet is 1350 px wide and 5 × 210
// + 8 = 1058 px high.
constexpr int kFieldsH = 210;
constexpr int kFieldsColumns = 3;

// One cell of the fields sheet. A cell with focused_shot has to push at least one id, and
// write_fields focuses the first one. The names text and text-focused occur four times each, so
// unlike in the gallery a name alone does not identify a cell.
struct FieldCell {
  const char* name;
  std::function<void(Ui&, std::vector<WidgetId>&)> draw;  // pushes the id the cell's focused shot focuses
  bool focused_shot = false;                              // taken from the frame in which its target has focus
};

// write_fields also copies the focused cells by this rect, so its edges must stay whole pixels.
Rect fields_rect(std::size_t i) {
  const float x = static_cast<float>((i % kFieldsColumns) * kFieldsW);
  const float y = static_cast<float>((i / kFieldsColumns) * kFieldsH);
  return {{x, y}, {x + kFieldsW, y + kFieldsH}};
}

// The texts the fields edit; they live for the whole sheet.
struct FieldTexts {
  // A text field uses slot status * 4 + size, with size running from 1 to 3. Status 3 and size 3
  // give 15, the last slot, so a fifth status or a fourth size needs a larger array.
  std::array<std::string, 16> text;
  std::string secret_masked = "correct horse battery";
  std::string secret_shown = "correct horse battery";
  std::string query_empty;
  std::string query = "tcp.port == 443";
  std::string code = "45 00 00 3c 1c 46 40 00\n40 06 b1 e6 ac 10 00 01\nac 10 00 02 00 50 c3 5e";
  std::string code_bad = "45 00 zz";
  std::string code_frameless = "GET /index.html HTTP/1.1\nHost: example.org";
  std::string code_warn = "ff ff ff ff ff ff";
};

// The cells keep pointers to the strings inside t and edit them in place, so t must neither move
// nor go away while the returned cells are in use.
std::vector<FieldCell> field_cells(FieldTexts& t) {
  std::vector<FieldCell> out;
  static constexpr const char* kStatus[] = {"none", "success", "warning", "error"};
  for (int status = 0; status < 4; ++status) {
    // Each status comes twice, first without and then with focus, so the text cells take the
    // indices 0 to 7 and the focused ones are 1, 3, 5 and 7.
    for (const bool focused : {false, true}) {
      out.push_back({focused ? "text-focused" : "text", [&t, status, focused](Ui& ui, std::vector<WidgetId>& focus) {
                       label(ui, fmt_status_title(kStatus[status], focused));
                       // Starts at 1 because the value is cast to ControlSize and the three
                       // heights of the caption are the values 1 to 3. The prefix goes to the 28
                       // px field and the icon to the 34 px one, so the plain form stays visible
                       // in the first.
                       for (int size = 1; size <= 3; ++size) {
                         TextField f;
                         f.id = static_cast<WidgetId>(size);
                         f.text = &t.text[static_cast<std::size_t>(status * 4 + size)];
                         f.hint = "10.0.0.0/8";
                         f.size = static_cast<ControlSize>(size);
                         f.width = 300.0f;
                         if (status == 1) f.status.kind = FieldStatus::Kind::Success;
                         if (status == 2) f.status = {FieldStatus::Kind::Warning, "A private address"};
                         if (status == 3) f.status = {FieldStatus::Kind::Error, "Not an IPv4 prefix"};
                         if (size == 2) f.prefix = "ip ";
                         if (size == 3) f.icon = Icon::Magnifier;
                         const Response r = text_field_show(ui, f);
                         // The focused shot focuses the 28 px field; the message line shows under each.
                         if (focused && size == 2) focus.push_back(r.id);
                       }
                     },
                     focused});
    }
  }
  out.push_back({"secret", [&t](Ui& ui, std::vector<WidgetId>&) {
                   label(ui, "Secret: masked, then revealed");
                   for (const bool shown : {false, true}) {
                     TextField f;
                     f.id = shown ? 21 : 20;
                     f.text = shown ? &t.secret_shown : &t.secret_masked;
                     f.hint = "API token";
                     f.secret = true;
                     f.reveal_label = "Show token";
                     f.hide_label = "Hide token";
                     f.width = 300.0f;
                     // Puts the reveal state into the kit's memory before the field is drawn, as
                     // if its button had been pressed. The id is derived from the field's own id
                     // and this salt, so a change to either on the field's side must be followed
                     // here, or the text stays masked.
                     if (shown) ui.ctx->memory.write<bool>(salted_id(text_field_id(ui, f.id), "reveal-secret"), true);
                     text_field_show(ui, f);
                   }
                 }});
  out.push_back({"search", [&t](Ui& ui, std::vector<WidgetId>&) {
                   label(ui, "Search: key cap, clear button, small");
                   SearchField s;
                   // One object describes all three fields, so what is set for one carries over to
                   // the next. The key hint is reset before the second, and the third keeps the
                   // second's text and label while it takes a new id, size and width.
                   s.id = 30;
                   s.text = &t.query_empty;
                   s.hint = "Filter packets";
                   s.clear_label = "Clear search";
                   s.key_hint = "Ctrl+F";
                   search_field_show(ui, s);
                   s.id = 31;
                   s.text = &t.query;
                   s.key_hint.reset();
                   search_field_show(ui, s);
                   s.id = 32;
                   s.size = ControlSize::Small;
                   s.width = 200.0f;
                   search_field_show(ui, s);
                 }});
  out.push_back({"code-framed", [&t](Ui& ui, std::vector<WidgetId>&) {
                   label(ui, "Code editor: framed, framed with an error");
                   // The second editor inherits hint, monospace and width from the first and
                   // changes id, text, rows and status. Each needs its own id, or the two would
                   // share cursor and focus.
                   CodeEditor e;
                   e.id = 40;
                   e.text = &t.code;
                   e.hint = "Raw bytes";
                   e.monospace = true;
                   e.width = 400.0f;
                   code_editor_show(ui, e);
                   e.id = 41;
                   e.text = &t.code_bad;
                   e.rows = 1;
                   e.status = {FieldStatus::Kind::Error, "Odd hex digit count"};
                   code_editor_show(ui, e);
                 }});
  out.push_back({"code-frameless", [&t](Ui& ui, std::vector<WidgetId>& focus) {
                   label(ui, "Code editor: frameless focused, frameless warning");
                   CodeEditor e;
                   e.id = 50;
                   e.text = &t.code_frameless;
                   e.hint = "Payload";
                   e.frameless = true;
                   e.rows = 2;
                   e.width = 400.0f;
                   // Only the first editor hands out its id, so the focused shot shows it with the
                   // focus while the warning editor below, which inherits the frameless look,
                   // stays at rest.
                   focus.push_back(code_editor_show(ui, e).id);
                   e.id = 51;
                   e.text = &t.code_warn;
                   e.rows = 1;
                   e.status = {FieldStatus::Kind::Warning, "Broadcast address"};
                   code_editor_show(ui, e);
                 },
                 true});
  out.push_back({"chips", [](Ui& ui, std::vector<WidgetId>&) {
                   label(ui, "Chips: plain, selected, removable, read-only, dot, icon");
                   ChildSpec row;
                   row.layout = Layout::left_to_right();
                   ui_child(ui, row, [](Ui& r) {
                     // The chip is reused from call to call, so a flag has to be cleared again
                     // before the next chip: selected is switched off before the removable one,
                     // and in the second row read_only and dot are reset in the same way.
                     Chip c;
                     c.label = "SYN";
                     chip_show(r, c);
                     c.label = "ACK";
                     c.selected = true;
                     chip_show(r, c);
                     c.label = "10.0.0.1";
                     c.selected = false;
                     c.removable = true;
                     c.remove_label = "Remove";
                     chip_show(r, c);
                   });
                   ui_child(ui, row, [](Ui& r) {
                     Chip c;
                     c.label = "Read-only";
                     c.read_only = true;
                     chip_show(r, c);
                     c.read_only = false;
                     c.label = "Live";
                     c.dot = rgb_hex(0x2FB171);
                     chip_show(r, c);
                     c.dot.reset();
                     c.label = "2×";
                     c.icon = Icon::Move;
                     c.selected = true;
                     c.size = ControlSize::Large;
                     chip_show(r, c);
                   });
                 }});
  out.push_back({"key-value", [](Ui& ui, std::vector<WidgetId>&) {
                   label(ui, "Key/value rows");
                   key_value_row_show(ui, "Source", "10.0.0.1", false, true);
                   key_value_row_show(ui, "Checksum", "0xb1e6", true, true);
                   key_value_row_show(ui, "Flags", "", false, false);
                 }});
  return out;
}

// Draws the fields sheet in both themes and writes kit-fields-dark.png and kit-fields-light.png. A cell with a
// focused shot comes from a frame in which its target holds the keyboard focus; the others from a frame with
// no focus. False when a cell has no ink.
bool write_fields(KitContext& kit, const std::filesystem::path& out) {
  double now = 200.0;
  kit.clock = [&now] { return now; };
  FieldTexts texts;
  // The slots with i % 4 == 1 belong to the 24 px fields and stay empty, so these show their hint;
  // the others show a value. Slot 9, for instance, is status 2 at size 1 and is empty.
  for (std::size_t i = 0; i < texts.text.size(); ++i) texts.text[i] = i % 4 == 1 ? "" : "192.168.10.0/24";
  const std::vector<FieldCell> cells = field_cells(texts);
  const int rows = static_cast<int>((cells.size() + kFieldsColumns - 1) / kFieldsColumns);
  const int width = kFieldsColumns * kFieldsW;
  const int height = rows * kFieldsH + 8;
  auto harness = open_sheet_harness(kit, width, height);
  if (!harness) return false;
  bool ok = true;
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    install_theme(theme, kit);
    const ImVec4 clear(theme.background.r / 255.0f, theme.background.g / 255.0f, theme.background.b / 255.0f, 1.0f);
    // One list of focus targets per cell, refilled in each frame by draw. Cells that push nothing
    // keep an empty list, which the request below tests for.
    std::vector<std::vector<WidgetId>> targets(cells.size());
    const auto draw = [&](Ui& root) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rect r = fields_rect(i);
        ChildSpec spec;
        // The index goes into the id because the names repeat. With the name alone, the four text
        // cells would have one id and their fields would share state.
        spec.id = id_of_text_and_index(cells[i].name, i);
        spec.max_rect = Rect{{r.min.x + 16, r.min.y + 12}, {r.max.x - 16, r.max.y - 12}};
        spec.clip_rect = r;
        targets[i].clear();
        ui_child(root, std::move(spec), [&](Ui& cell) { cells[i].draw(cell, targets[i]); });
      }
    };
    // Shot 0 has no focus; shot k focuses the target of the k-th cell with a focused shot.
    std::vector<std::size_t> focused_cells;
    // Collects the cells 1, 3, 5, 7 and 11. Together with the shot without focus this makes six
    // shots of eight frames, 48 frames for each theme.
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].focused_shot) focused_cells.push_back(i);
    }
    RenderedImage sheet;
    // The keyboard focus is in one place at a time, so five focused cells cannot come from a
    // single image. Shot 0 gives the whole sheet, and each later shot replaces one cell of it.
    for (std::size_t shot = 0; shot <= focused_cells.size(); ++shot) {
      RenderedImage image;
      // Clears the focus left by the shot before, also across the change of theme. Without it,
      // shot 0 of the light sheet would still show the last focus of the dark one.
      focus_drop(kit);
      // The request comes after frame 3, when draw has filled the targets, and frames 4 to 7 give
      // the ring and the cursor time to settle. Only the image of the last frame is used.
      for (int frame = 0; frame < 8; ++frame) {
        now += 0.25;
        image = harness->render_kit_frame(kit, zintu::InputLog{}, draw, clear);
        // The 0 for shot 0 is just a valid index; the test for shot > 0 keeps it from being used
        // as a target.
        const std::size_t cell = shot == 0 ? 0 : focused_cells[shot - 1];
        if (frame == 3 && shot > 0 && !targets[cell].empty()) focus_request(kit, targets[cell].front());
      }
      if (shot == 0) {
        // Copied and not moved into place as a view, since the following shots write their cells
        // into this sheet while their own images come and go.
        sheet = image;
        continue;
      }
      const Rect r = fields_rect(focused_cells[shot - 1]);
      for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
        // The byte offset of the row's first pixel at four bytes per pixel: cell 1 starts at x =
        // 450, so for y = 0 it is 1800. One harness drew both images, so they have the same size
        // and the offset holds for source and target.
        const std::size_t row = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(r.min.x)) * 4;
        std::copy_n(image.rgba.begin() + static_cast<std::ptrdiff_t>(row), kFieldsW * 4,
                    sheet.rgba.begin() + static_cast<std::ptrdiff_t>(row));
      }
    }
    const std::filesystem::path png = out / (dark ? "kit-fields-dark.png" : "kit-fields-light.png");
    // The ink check runs on the assembled sheet, so a focused cell is judged by the pixels pasted
    // from its own shot.
    const bool written = write_cell_sheet(
        sheet, png, cells.size(), [&](std::size_t i) { return cells[i].name; }, fields_rect,
        dark ? "dark fields sheet" : "light fields sheet");
    if (!written) ok = false;
  }
  return ok;
}

// [SECTION] Menu and palette sheets

// A bar of five menus with File open: rows with shortcuts and icons, a separator, a disabled row and a nested
// "Export As" menu, opened by the keyboard so that its triangle and its rows show too.
struct MenuSheet {
  // draw fills in both ids, and they stay 0 until their button has been drawn once. The nested
  // button exists only while its parent menu is open, so its id is known later than that of File.
  WidgetId file_button = 0;
  WidgetId nested_button = 0;
  // A request for one opening: the caller sets it, and draw carries it out and clears it as soon
  // as the id of the File button is known. Left set, it would open the menu again in each frame
  // and Escape could not close it.
  bool open_file = false;
  // The rects are updated while their menu is shown and keep their last value afterwards. Until a
  // menu has been shown its rect is empty, which the checks in write_menus_and_palette take as a
  // menu that did not open.
  Rect file_popup;
  Rect nested_popup;

  static void separator_row(Ui& menu) {
    const Response r = allocate(menu, {available_size(menu).x, 9.0f}, Sense::hover());
    // The 9 px have been allocated by now, so a separator scrolled out of view still takes up its
    // space and the rows below it stay where they are.
    if (!r.visible) return;
    const float y = r.rect.center().y;
    painter_add_shape(menu.painter, LineSegmentShape{{r.rect.min.x + 8, y}, {r.rect.max.x - 8, y}, {1.0f, theme_for_ui(menu).border}});
  }

  static void body(Ui& menu, const MenuArgs& args, FnRef<void(Ui&)> rows) {
    // Starts the menu's used area with the width from menu_nav_width and no height, before any row
    // is laid out, so the menu counts as that wide from the start. has_used marks the rect as
    // valid.
    menu.used = Rect{menu.cursor, {menu.cursor.x + menu_nav_width(*menu.ctx, args.menu_id), menu.cursor.y}};
    menu.has_used = true;
    menu_keyboard_show(menu, args, rows);
  }

  void draw(Ui& root) {
    // The popup's id is derived from the button's id, which only an earlier frame can supply. In
    // the first frame the request therefore stays pending and nothing opens.
    if (open_file && file_button != 0) {
      menu_popup_open(*root.ctx, menu_popup_id(file_button));
      open_file = false;
    }
    ChildSpec top;
    top.max_rect = Rect{{24, 24}, {900, 60}};
    ui_child(root, std::move(top), [&](Ui& area) {
      menu_bar_show(area, hash_id_str("sheet-bar"), [](KitStyle& st) { st.spacing.interact_size.y = 26.0f; }, [&](Ui& bar) {
        // The five titles share one set of rows. The sheet opens File alone, so the rows show
        // once, and the flag file keeps the other buttons from overwriting the id and the rect.
        for (const char* title : {"File", "Edit", "Capture", "View", "Help"}) {
          const bool file = std::string_view(title) == "File";
          const MenuButtonResult r = menu_button_show(bar, title, [&](Ui& menu, const MenuArgs& args) {
            body(menu, args, [&](Ui& rows) {
              MenuItem open;
              open.label = "Open Capture…";
              open.icon = Icon::FolderOpen;
              open.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::O};
              menu_item_add(rows, true, open);
              MenuItem recent;
              recent.label = "Recent Captures…";
              recent.icon = Icon::Clock;
              menu_item_add(rows, true, recent);
              separator_row(rows);
              const MenuButtonResult nested = menu_button_show(rows, "Export As", [&](Ui& sub, const MenuArgs& sub_args) {
                body(sub, sub_args, [&](Ui& subrows) {
                  for (const char* l : {"Verified PCAP…", "Verified PCAPNG…", "SHA-256 Manifest…"}) {
                    MenuItem item;
                    item.label = l;
                    item.icon = Icon::Export;
                    menu_item_add(subrows, true, item);
                  }
                });
              });
              // Set while the rows of the open menu are drawn. The caller needs it to focus the
              // row before it sends the Right key.
              nested_button = nested.button.id;
              if (nested.menu_shown) nested_popup = layer_last_rect(*rows.ctx, nested.args.menu_id).value_or(Rect{});
              MenuItem undo;
              undo.label = "Undo";
              undo.icon = Icon::Undo;
              // The disabled state is given twice, in the item and as the argument of
              // menu_item_add, and the two have to agree.
              undo.enabled = false;
              undo.shortcut = KeyboardShortcut{{.ctrl = true, .command = true}, Key::Z};
              menu_item_add(rows, false, undo);
              MenuItem reset;
              reset.label = "Reset All Rules";
              reset.icon = Icon::Trash;
              reset.tone = 1;
              reset.shortcut = KeyboardShortcut{{.ctrl = true, .shift = true, .command = true}, Key::R};
              menu_item_add(rows, true, reset);
            });
          });
          if (file) {
            file_button = r.button.id;
            if (r.menu_shown) file_popup = layer_last_rect(*bar.ctx, r.args.menu_id).value_or(Rect{});
          }
        }
      });
    });
  }
};

std::vector<PaletteCommand> sheet_commands() {
  // A null shortcut or detail leaves the field at its default. The tests are needed because a
  // string must not be built from a null pointer.
  const auto make = [](const char* title, const char* group, Icon icon, const char* shortcut,
                       const char* detail, bool enabled) {
    PaletteCommand c;
    c.title = title;
    c.group = group;
    c.icon = icon;
    if (shortcut) c.shortcut = shortcut;
    if (detail) c.detail = detail;
    c.enabled = enabled;
    return c;
  };
  // The commands of a group stand together: four for File, two for Navigate, one for View. One of
  // them is disabled, and three titles contain "Export", so the query "exp" has matches to
  // highlight in two groups.
  return {make("Open Capture (.pcap / .pcapng)…", "File", Icon::FolderOpen, "Ctrl+O", nullptr, true),
          make("Load Example Capture", "File", Icon::DocumentCode, nullptr, "checkout-incident.pcap", true),
          make("Export Verified PCAP…", "File", Icon::Export, "Ctrl+E", nullptr, true),
          make("Export SHA-256 Manifest…", "File", Icon::DocumentCheck, nullptr, nullptr, false),
          make("Find in Packets…", "Navigate", Icon::Magnifier, "Ctrl+F", nullptr, true),
          make("Replay & Export", "Navigate", Icon::Play, nullptr, "Switch to the replay workspace", true),
          make("Toggle Packet Inspector", "View", Icon::SidebarRight, nullptr, nullptr, true)};
}

// kit-menus-{dark,light}.png, kit-palette-{dark,light}.png (empty query: group headers) and
// kit-palette-query-{dark,light}.png ("exp" typed: highlighted matches). False when the open menus or the
// palette show no ink.
bool write_menus_and_palette(KitContext& kit, const std::filesystem::path& out) {
  double now = 200.0;
  kit.clock = [&now] { return now; };
  const int width = 1360;
  const int height = 860;
  auto harness = open_sheet_harness(kit, width, height);
  if (!harness) return false;
  bool ok = true;
  // Writes one image and checks the ink inside area. A failed write returns early and clears ok,
  // but the following sheets are still drawn.
  const auto write = [&](const RenderedImage& image, const std::string& name, const Rect& area, const char* what) {
    if (auto written = zintutest::write_png(image, out / name); !written) {
      std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
      ok = false;
      return;
    }
    const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(height - 1) * image.width + width - 1) * 4;
    const Rgb background{px[0], px[1], px[2]};
    // At least 1 px each way, so that an empty area still gives a valid box.
    const PixelBox box{static_cast<int>(area.min.x), static_cast<int>(area.min.y), std::max(1, static_cast<int>(area.width())),
                       std::max(1, static_cast<int>(area.height()))};
    // An area not wider than 1 px means that the menu or palette never reported a rect. It counts
    // as no ink, so it fails below without reading the image.
    const std::size_t ink = area.width() > 1.0f ? zintutest::ink_pixels(image, background, box) : 0;
    if (ink < 500) {
      std::fprintf(stderr, "kit-contact-sheet: %s has no ink in %s (%zu pixels)\n", what, name.c_str(), ink);
      ok = false;
    }
    std::printf("%s\n", (out / name).c_str());
  };
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    install_theme(theme, kit);
    const ImVec4 clear(theme.background.r / 255.0f, theme.background.g / 255.0f, theme.background.b / 255.0f, 1.0f);
    const std::string mode = dark ? "dark" : "light";

    // Menus: a frame to lay the bar out, File opened, the nested button focused and opened with Right.
    MenuSheet menus;
    const auto draw_menus = [&](Ui& root) { menus.draw(root); };
    // This frame exists to draw the bar once, which gives menus.file_button its id. The opening
    // request set on the next line depends on it.
    RenderedImage image = harness->render_kit_frame(kit, {}, draw_menus, clear);
    menus.open_file = true;
    for (int frame = 0; frame < 3; ++frame) {
      now += 0.5;
      image = harness->render_kit_frame(kit, {}, draw_menus, clear);
    }
    // nested_button was set when the rows of the open File menu were drawn in the three frames
    // before. The focus has to be on that row when the Right key arrives, so one frame passes
    // between the request and the key.
    focus_request(kit, menus.nested_button);
    now += 0.5;
    image = harness->render_kit_frame(kit, {}, draw_menus, clear);
    // The nested menu is opened with the keyboard, so the path through menu_keyboard_show is
    // covered too. take hands the scripted events to a single frame.
    zintutest::InputScript right;
    right.key(Key::ArrowRight);
    now += 0.5;
    image = harness->render_kit_frame(kit, right.take(), draw_menus, clear);
    // Four frames without input let the nested popup be placed and report its rect, which draw
    // reads back as the last rect of its layer.
    for (int frame = 0; frame < 4; ++frame) {
      now += 0.5;
      image = harness->render_kit_frame(kit, {}, draw_menus, clear);
    }
    write(image, "kit-menus-" + mode + ".png", menus.file_popup, "the File menu");
    // The ink check above looks at the File menu alone, so the nested menu needs this test of its
    // own. Its rect stays empty if the Right key did not open it.
    if (menus.nested_popup.width() <= 1.0f) {
      std::fprintf(stderr, "kit-contact-sheet: the nested menu did not open in the %s sheet\n", mode.c_str());
      ok = false;
    }
    // Close what is open, so the palette sheets start clean.
    zintutest::InputScript escape;
    // Two levels are open, so Escape is sent twice, each time in a frame of its own. The images of
    // these frames are dropped.
    escape.key(Key::Escape);
    harness->render_kit_frame(kit, escape.take(), draw_menus, clear);
    escape.key(Key::Escape);
    harness->render_kit_frame(kit, escape.take(), draw_menus, clear);

    // The palette, with an empty query and with "exp" typed.
    const std::vector<PaletteCommand> commands = sheet_commands();
    for (const bool typed : {false, true}) {
      // The palette gets a pointer to this string, so it is declared before the options and lives
      // through the frames below. The text is set in advance, and no typing is simulated.
      std::string query = typed ? "exp" : "";
      bool open = true;
      PaletteOptions o;
      // The two runs have different ids, so selection and scroll state of the empty palette cannot
      // carry over to the one with a query.
      o.id = hash_id_str(typed ? "sheet-palette-query" : "sheet-palette");
      o.query = &query;
      o.placeholder = "Type a command or search…";
      o.empty_text = "No matching commands";
      o.navigate_label = "Navigate";
      o.run_label = "Run";
      Rect panel;
      const auto draw = [&](Ui& root) {
        command_palette_show(root, o, open, commands);
        // Reads back where the palette's layer was drawn, so it has to come after the palette is
        // shown. The salt must match the one the palette uses for its layer; otherwise panel stays
        // empty and the ink check fails.
        panel = layer_last_rect(*root.ctx, salted_id(o.id, "palette")).value_or(Rect{});
      };
      for (int frame = 0; frame < 4; ++frame) {
        now += 0.5;
        image = harness->render_kit_frame(kit, {}, draw, clear);
      }
      write(image, std::string(typed ? "kit-palette-query-" : "kit-palette-") + mode + ".png", panel, "the palette");
    }
  }
  return ok;
}
// [SECTION] Choice widgets

// Draws an open select with a disabled option, a segmented control with an icon segment, and a number field
// focused and at its limit, in both themes: kit-choices-{dark,light}.png. False when a widget's part of the
// sheet has no ink or the select's popup did not open.
bool write_choice_widgets(KitContext& kit, const std::filesystem::path& out) {
  double now = 200.0;
  kit.clock = [&now] { return now; };
  const int width = 760;
  const int height = 420;
  auto harness = open_sheet_harness(kit, width, height);
  if (!harness) return false;
  bool ok = true;
  // A lambda called on the spot fills the list, so options itself can be const. The five entries
  // cover an icon, a second line, a disabled entry, a plain label and a label too long for the
  // popup.
  const std::vector<SelectOption> options = [] {
    std::vector<SelectOption> o(5);
    o[0].label = "Drop packets";
    o[0].icon = Icon::Cross;
    o[1].label = "Rewrite IPv4 addresses";
    o[1].secondary = "Source and destination, by prefix";
    o[2].label = "Anonymise MAC addresses (needs a capture)";
    o[2].enabled = false;
    o[3].label = "Scrub HTTP secrets";
    o[4].label = "A kind whose name is far too long for the popup's width to show it whole";
    return o;
  }();
  const std::vector<Segment> segments{{"Filter", Icon::Magnifier, true}, {"Text", kNoIcon, true}, {"Hex", kNoIcon, true},
                                      {"Regex", kNoIcon, false}};
  // The three areas do not overlap, so each ink check sees its own widget. The select's area is
  // 372 px high because the open popup has to fit below the select.
  const Rect select_cell{{24, 24}, {344, 396}};
  const Rect segment_cell{{380, 24}, {736, 84}};
  const Rect number_cell{{380, 120}, {736, 180}};
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    install_theme(theme, kit);
    const ImVec4 clear(theme.background.r / 255.0f, theme.background.g / 255.0f, theme.background.b / 255.0f, 1.0f);
    // The values live outside draw, so they persist over the frames, and inside the theme loop, so
    // both sheets start alike. Index 1 preselects the option with the second line.
    std::optional<std::size_t> selected = 1;
    std::size_t segment = 0;
    // Equal to the field's maximum of 8, so the sheet shows how the field looks when it cannot go
    // any higher.
    std::int32_t loops = 8;
    WidgetId sid = 0;
    WidgetId number_value = 0;
    bool open_now = true;
    const auto draw = [&](Ui& root) {
      install_theme_and_refresh(theme, root);
      ChildSpec left;
      left.id = hash_id_str("choices-select");
      left.max_rect = select_cell;
      ui_child(root, std::move(left), [&](Ui& cell) {
        SelectConfig config;
        config.id = hash_id_str("pcap-rule-kind");
        config.width = 260.0f;
        // The id depends on the cell's Ui, so it can be worked out only in here. The popup is
        // opened before select_show runs, and just in the first frame: if a later frame closed it,
        // the test after the loop would notice.
        sid = select_id(cell, config.id);
        if (open_now) select_popup_open(kit, sid);
        open_now = false;
        select_show(cell, config, selected, options);
      });
      ChildSpec right;
      right.id = hash_id_str("choices-segments");
      right.max_rect = segment_cell;
      ui_child(root, std::move(right), [&](Ui& cell) {
        segmented_control_show(cell, SegmentedControl{std::nullopt, hash_id_str("pcap-find-mode"), true,
                                                      ButtonSize::Auto},
                               segment, segments);
        // The second control has 150 px for the same four segments, which shows how they behave
        // when space is short. Both work on the same selected index but have their own ids.
        segmented_control_show(cell, SegmentedControl{150.0f, hash_id_str("pcap-find-mode-narrow"), true,
                                                      ButtonSize::Large},
                               segment, segments);
      });
      ChildSpec field;
      field.id = hash_id_str("choices-number");
      field.max_rect = number_cell;
      ui_child(root, std::move(field), [&](Ui& cell) {
        const NumberField nf{.decimals = std::nullopt, .id = hash_id_str("pcap-replay-loops"), .value = loops,
                             .suffix = "\xC3\x97", .prefix = {}, .step = 1.0, .labels = {}, .hint = {}, .min = 1,
                             .max = 8, .width = 140.0f, .update_while_typing = false, .size = ButtonSize::Auto};
        // The field is made of several parts with their own ids, and the focus goes to the part
        // that holds the value. The id is taken inside the cell because it depends on the cell's
        // Ui.
        number_value = number_field_part(number_field_id(cell, nf.id), "value");
        number_field_show(cell, nf);
      });
    };
    RenderedImage image;
    // The number field gets the focus after frame 4 and has three more frames to show it. The
    // popup has to stay open meanwhile, although the focus moves to another widget.
    for (int frame = 0; frame < 8; ++frame) {
      zintu::InputLog input;
      // The pointer is parked below the right-hand widgets, which end at y = 180, and right of the
      // select's area, which ends at x = 344, so nothing on the sheet looks hovered.
      input.events.push_back(zintu::PointerMoveEvent{{600, 400}});
      now += 0.5;
      image = harness->render_kit_frame(kit, std::move(input), draw, clear);
      if (frame == 4) focus_request(kit, number_value);
    }
    if (!select_popup_is_open(kit, sid)) {
      std::fprintf(stderr, "kit-contact-sheet: the %s select's popup did not open\n", dark ? "dark" : "light");
      ok = false;
    }
    // Closed after the test and not before it. The light sheet uses the same id and has to start
    // with a closed popup, or its own opening would prove nothing.
    select_popup_close(kit, sid);
    const std::string name = std::string("kit-choices-") + (dark ? "dark" : "light") + ".png";
    if (auto written = zintutest::write_png(image, out / name); !written) {
      std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
      return false;
    }
    const std::uint8_t* corner = image.rgba.data() + (static_cast<std::size_t>(image.height - 1) * image.width + image.width - 1) * 4;
    const Rgb background{corner[0], corner[1], corner[2]};
    // Each part has its own minimum, since an open popup covers far more pixels than a number
    // field. The popup's box starts 36 px below the top of the select's area, so it looks at the
    // list more than at the select itself.
    const struct {
      const char* name;
      Rect rect;
      std::size_t least;
    } parts[] = {{"select popup", {{24, 60}, {344, 300}}, 2000}, {"segmented control", segment_cell, 300},
                 {"number field", number_cell, 200}};
    for (const auto& part : parts) {
      const PixelBox box{static_cast<int>(part.rect.min.x), static_cast<int>(part.rect.min.y),
                         static_cast<int>(part.rect.width()), static_cast<int>(part.rect.height())};
      const std::size_t ink = zintutest::ink_pixels(image, background, box);
      if (ink < part.least) {
        std::fprintf(stderr, "kit-contact-sheet: the %s %s has no ink (%zu pixels)\n", dark ? "dark" : "light",
                     part.name, ink);
        ok = false;
      }
    }
    std::printf("%s\n", (out / name).c_str());
  }
  return ok;
}

// [SECTION] Chrome sheet

constexpr int kChromeW = 1360;
// Six bars down to y = 273 and the window controls at y = 340 to 366 fit on the left, the overlay
// down to y = 330 on the right. The bottom-right pixel stays bare for the background.
constexpr int kChromeH = 470;

// The status bar in its five tones and with a cut message, the drop overlay over some text, and the window
// controls with colour (hovered, so their glyphs show), with colour at rest and without colour.
struct ChromeLayout {
  static constexpr float kBarsX = 24.0f;
  static constexpr float kBarsW = 620.0f;
  static constexpr Rect overlay{{680, 24}, {1336, 330}};
  // Bars are 29 px high at steps of 44 px, so 15 px of background lie between two of them. Bar 5
  // covers y = 244 to 273. The drawing and the ink check share this function.
  static Rect bar(int i) {
    const float y = 24.0f + 44.0f * static_cast<float>(i);
    return {{kBarsX, y}, {kBarsX + kBarsW, y + 29.0f}};
  }
  // Three sets side by side at steps of 90 px, at x = 24, 114 and 204.
  static Vec2 controls(int i) { return {24.0f + 90.0f * static_cast<float>(i), 340.0f}; }
};

void draw_chrome(Ui& root) {
  static constexpr const char* kMessages[] = {
      "Ready: open a capture or drop a file on the window", "Indexing checkout-incident.pcap…",
      "Verified capture exported", "2 packets exceed the snap length", "The capture engine stopped unexpectedly"};
  for (int i = 0; i < 6; ++i) {
    StatusBar bar;
    bar.id = id_of_text_and_index("sheet-status-bar", static_cast<std::uint64_t>(i));
    // The first five bars take the tones 0 to 4, and kMessages has to follow the same order. The
    // sixth shows the danger tone again, with the text that gets cut.
    bar.tone = i < 5 ? static_cast<Tone>(i) : Tone::Danger;
    bar.message = i < 5 ? kMessages[i]
                        : "Export failed: the folder /home/engineer/captures/2026/checkout-incident/outputs is not "
                          "writable by this user";
    bar.trailing = i == 5 ? std::optional<std::string>("1,204 / 1,204 packets · 3 rules") : std::nullopt;
    // The first five bars show their trailing text in segments, with an empty one in the middle to
    // show how the bar treats it. The sixth uses the single trailing text instead.
    if (i < 5) bar.trailing_segments = {"1,204 packets", "", "3 rules"};
    bar.round_bottom = true;
    const Rect r = ChromeLayout::bar(i);
    ChildSpec spec;
    spec.id = bar.id;
    // The sixth bar gets 420 of the 620 px, too little for its message and the trailing text
    // together, so the message has to give way.
    spec.max_rect = i == 5 ? Rect{r.min, {r.min.x + 420.0f, r.max.y}} : r;
    ui_child(root, std::move(spec), [&](Ui& ui) { status_bar_show(ui, bar); });
  }
  ChildSpec under;
  // The ten lines are laid out before the overlay is painted, so the overlay covers them and one
  // can judge how much of them still shows through.
  under.max_rect = Rect{{ChromeLayout::overlay.min.x + 16, ChromeLayout::overlay.min.y + 12}, ChromeLayout::overlay.max};
  ui_child(root, std::move(under), [](Ui& ui) {
    for (int i = 0; i < 10; ++i) label(ui, "No.  Time      Source        Destination   Protocol  Info");
  });
  const Theme t = theme_for_ui(root);
  paint_drop_overlay(root.painter, ChromeLayout::overlay, CornerRadius::same(10), t.dark, t.accent,
                     "Drop “checkout-incident.pcap” to open it");
  for (int i = 0; i < 3; ++i) {
    ChildSpec spec;
    spec.id = id_of_text_and_index("sheet-window-controls", static_cast<std::uint64_t>(i));
    spec.max_rect = Rect{ChromeLayout::controls(i), ChromeLayout::controls(i) + Vec2{80.0f, 26.0f}};
    ui_child(root, std::move(spec), [&](Ui& ui) {
      // The sets differ by these two flags: set 1 is the only one with the first flag, and set 2
      // the only one without the second. Set 0 gets its different look from the pointer that
      // write_chrome_sheet rests on it.
      window_controls_show(ui, window_control_colors(*ui.ctx), i == 1, i < 2, window_control_label(Language::en));
    });
  }
}

// Draws the chrome sheet in both themes: kit-chrome-{dark,light}.png. False when a status bar, the overlay or
// a set of window controls has no ink.
bool write_chrome_sheet(KitContext& kit, const std::filesystem::path& out) {
  double now = 200.0;
  kit.clock = [&now] { return now; };
  auto harness = open_sheet_harness(kit, kChromeW, kChromeH);
  if (!harness) return false;
  bool ok = true;
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    install_theme(theme, kit);
    const ImVec4 clear(theme.background.r / 255.0f, theme.background.g / 255.0f, theme.background.b / 255.0f, 1.0f);
    RenderedImage image;
    // The point is x = 51, y = 353, inside the first set of controls, which spans 24 to 104 and
    // 340 to 366. It keeps clear of the status bars and the other two sets.
    const Vec2 hover = ChromeLayout::controls(0) + Vec2{27.0f, 13.0f};
    for (int frame = 0; frame < 6; ++frame) {
      zintu::InputLog input;
      input.events.push_back(zintu::PointerMoveEvent{hover});
      now += 0.1;
      image = harness->render_kit_frame(kit, std::move(input), draw_chrome, clear);
    }
    const std::string name = std::string("kit-chrome-") + (dark ? "dark" : "light") + ".png";
    if (auto written = zintutest::write_png(image, out / name); !written) {
      std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
      return false;
    }
    const std::uint8_t* corner =
        image.rgba.data() + (static_cast<std::size_t>(image.height - 1) * image.width + image.width - 1) * 4;
    const Rgb background{corner[0], corner[1], corner[2]};
    // Counts the pixels in r that differ from the background and clears ok when there are fewer
    // than least. The message names the kind of piece but not its index, so for the bars and
    // controls the PNG has to tell which one it was.
    const auto check = [&](const char* what, Rect r, std::size_t least) {
      const PixelBox box{static_cast<int>(r.min.x), static_cast<int>(r.min.y), static_cast<int>(r.width()),
                         static_cast<int>(r.height())};
      const std::size_t ink = zintutest::ink_pixels(image, background, box);
      if (ink < least) {
        std::fprintf(stderr, "kit-contact-sheet: the %s of the %s chrome sheet has no ink (%zu pixels)\n", what,
                     dark ? "dark" : "light", ink);
        ok = false;
      }
    };
    for (int i = 0; i < 6; ++i) check("status bar", ChromeLayout::bar(i), 400);
    // The overlay covers 656 × 306 = 200736 px, so the minimum asks for about a tenth of it to
    // differ from the background.
    check("drop overlay", ChromeLayout::overlay, 20000);
    for (int i = 0; i < 3; ++i) {
      const Vec2 at = ChromeLayout::controls(i);
      // Looks at the first 55 of the 80 px that each set was given, so the box ends well before
      // the next set begins.
      check("window controls", {at, at + Vec2{55.0f, 26.0f}}, 150);
    }
    std::printf("%s\n", (out / name).c_str());
  }
  return ok;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when a sheet failed and 0 otherwise. After the contact sheet, the
// steps run one after the other whatever the earlier ones returned, so one run reports as many
// faults as it can.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit-contact-sheet <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // Existing folders are fine. If a folder cannot be created, this overload throws, and since
  // nothing catches it the tool ends there.
  std::filesystem::create_directories(out);
  const std::vector<Cell> sheet = cells();
  const int rows = static_cast<int>((sheet.size() + kColumns - 1) / kColumns);

  KitContext kit;  // its font book is what the harness draws with
  // Has to come before the first harness is opened, because open_sheet_harness takes the atlas
  // from the font book.
  load_kit_fonts(kit);
  auto harness = open_sheet_harness(kit, kColumns * kCellW, rows * kCellH);
  if (!harness) return 1;
  bool ok = true;
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    // This sheet bypasses the Ui: each frame builds a Painter by hand and passes the theme along.
    // The draw list is fetched inside the lambda because ImGui provides it for the frame being
    // drawn.
    const auto draw = [&] {
      Painter p;
      p.draw_list = ImGui::GetForegroundDrawList();
      p.clip_rect = {{0, 0}, {static_cast<float>(kColumns * kCellW), static_cast<float>(rows * kCellH)}};
      p.ctx = &kit;
      for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i].draw(p, kit, theme, cell_rect(i));
    };
    const Color bg = theme.background;
    const ImVec4 clear(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    // One frame is enough here, unlike on the widget sheets, since the samples have no hover,
    // focus or animation that needs time to settle.
    const RenderedImage image = harness->render_frame(draw, clear);
    const std::filesystem::path png = out / (dark ? "kit-contact-sheet-dark.png" : "kit-contact-sheet-light.png");
    if (auto written = zintutest::write_png(image, png); !written) {
      std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
      return 1;
    }
    // The clear colour comes back through GL's float path: read it from a corner no cell paints.
    const std::uint8_t* corner = image.rgba.data() + (static_cast<std::size_t>(image.height - 1) * image.width + image.width - 1) * 4;
    const Rgb background{corner[0], corner[1], corner[2]};
    int weights[3] = {};
    // A cell without ink is reported and the loop goes on. The first three cells are also measured
    // for their width, which relies on the order set in cells().
    for (std::size_t i = 0; i < sheet.size(); ++i) {
      const Rect r = cell_rect(i);
      const PixelBox box{static_cast<int>(r.min.x), static_cast<int>(r.min.y), kCellW, kCellH};
      const std::size_t ink = zintutest::ink_pixels(image, background, box);
      if (ink < 30) {
        std::fprintf(stderr, "kit-contact-sheet: the %s cell of the %s sheet has no ink (%zu pixels)\n", sheet[i].name,
                     dark ? "dark" : "light", ink);
        ok = false;
      }
      if (i < 3) weights[i] = ink_width(image, background, box);
    }
    // Compares all three pairs. Two equal widths mean that two families drew the same glyphs, for
    // instance because a weight was not loaded and another font stood in for it.
    if (weights[0] == weights[1] || weights[1] == weights[2] || weights[0] == weights[2]) {
      std::fprintf(stderr, "kit-contact-sheet: the three weights draw %d, %d and %d pixels wide\n", weights[0],
                   weights[1], weights[2]);
      ok = false;
    }
    std::printf("%s: weights %d / %d / %d px wide\n", png.c_str(), weights[0], weights[1], weights[2]);
  }
  // Closes this harness before the write functions open theirs, each with its own size, so no two
  // of them are open at the same time.
  harness.reset();
  // The result goes into ok and not into an early return, so a faulty gallery does not keep the
  // later sheets from being written.
  if (!write_gallery(kit, out)) ok = false;
  if (!write_table_and_modal(kit, out)) ok = false;
  if (!write_fields(kit, out)) ok = false;
  if (!write_menus_and_palette(kit, out)) ok = false;
  if (!write_choice_widgets(kit, out)) ok = false;
  if (!write_chrome_sheet(kit, out)) ok = false;
  // The icon grids, on a harness of their own size.
  for (const std::string& fault : zintutest::write_icon_sheets(out)) {
    // write_icon_sheets returns its faults as texts, and an empty list means success, so any entry
    // makes the run fail.
    std::fprintf(stderr, "kit-contact-sheet: %s\n", fault.c_str());
    ok = false;
  }
  // The widget gallery: menu rows, tab strips, key caps and palette rows, drawn by the kit itself.
  for (const std::string& fault : zintutest::write_widget_gallery(out)) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", fault.c_str());
    ok = false;
  }
  // ok collects the faults of both themes and all sheets, so a single empty cell is enough for
  // exit code 1, even though the PNGs have been written.
  return ok ? 0 : 1;
}
