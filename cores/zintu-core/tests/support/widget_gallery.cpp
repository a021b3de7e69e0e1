/*
 * Renders one picture of the kit's widgets in the dark theme and one in the light theme, saves
 * both as PNG files and reports each cell that stayed almost blank. Each theme gets its own kit,
 * gallery and harness, and the same gallery is drawn for several frames. A draw records the first
 * menu row's id and the caution row's rectangle, which the frame loop then uses to aim the focus
 * and the pointer, so these work only after a first frame. The pixel check runs on the last
 * frame's image.
 */
#include "support/widget_gallery.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "components/command_palette/matching.hpp"
#include "components/key_caps.hpp"
#include "components/tabs/tabs.hpp"
#include "menu/behavior_state.hpp"
#include "menu/menu_rows.hpp"
#include "primitives/context.hpp"
#include "primitives/focus.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"
#include "support/render_harness.hpp"
#include "support/widget_helpers.hpp"

namespace zintutest {

namespace {

using namespace zintu;

// [SECTION] The gallery

constexpr float kWidth = 1040.0f;
constexpr float kHeight = 560.0f;

struct Cell {
  const char* name;
  Rect rect;
};

// Each rectangle is given as its min and max corners in window pixels. Gallery::draw picks cells
// by index (4 is the key caps, 6 the palette rows), so a reordering here must be matched there.
const Cell kCells[] = {
    {"menu rows", {{20, 20}, {320, 260}}},        {"contained tabs", {{360, 20}, {1020, 60}}},
    {"underline tabs", {{360, 80}, {1020, 124}}}, {"small tabs", {{360, 140}, {800, 172}}},
    {"key caps", {{360, 200}, {700, 240}}},       {"hint row", {{720, 200}, {1020, 240}}},
    {"palette rows", {{360, 270}, {860, 380}}},
};

MenuItem menu_row(std::string label, std::optional<KeyboardShortcut> shortcut, Icon icon = kNoIcon) {
  MenuItem item;
  item.label = std::move(label);
  item.shortcut = shortcut;
  item.icon = icon;
  return item;
}

struct Gallery {
  Theme theme;
  WidgetId menu = hash_id_str("gallery-menu");
  // This and caution_row hold nothing useful until draw has run once; each draw writes them again.
  WidgetId focused_row = 0;
  Rect caution_row;
  std::vector<MenuItem> rows;
  std::vector<TabItem> tabs;
  std::size_t contained = 1;
  std::size_t underline = 0;
  std::size_t small = 2;

  explicit Gallery(const Theme& t) : theme(t) {
    const Modifiers ctrl{.ctrl = true, .command = true};
    rows.push_back(menu_row("Open capture\xE2\x80\xA6", KeyboardShortcut{ctrl, Key::O}, Icon::DocumentCheck));
    rows.push_back(menu_row("Save recipe", KeyboardShortcut{ctrl, Key::S}, Icon::Download));
    // rows.back() is the row pushed just before, so a flag must be set before the next push.
    rows.back().enabled = false;
    rows.push_back(menu_row("Next packet", KeyboardShortcut{{}, Key::ArrowDown}));
    rows.push_back(menu_row("Dark theme", std::nullopt, Icon::ArrowDown));
    rows.back().checked = true;
    rows.push_back(
        menu_row("Delete all rules", KeyboardShortcut{{.ctrl = true, .shift = true, .command = true}, Key::Z}, Icon::Cross));
    rows.back().tone = 1;
    rows.push_back(menu_row("Stop live capture", std::nullopt, Icon::Warning));
    rows.back().attention = true;
    const auto tab = [](std::string label, std::optional<std::string> badge, Icon icon, bool enabled = true) {
      TabItem t;
      t.label = std::move(label);
      t.badge = std::move(badge);
      t.icon = icon;
      t.enabled = enabled;
      return t;
    };
    tabs.push_back(tab("Fields", std::nullopt, Icon::Magnifier));
    tabs.push_back(tab("\xE5\xAD\x97\xE6\xAE\xB5 Hex", std::string("12"), kNoIcon));  // 字段
    tabs.push_back(tab("Layers", std::string("3"), Icon::Move));
    tabs.push_back(tab("Disabled", std::nullopt, kNoIcon, false));
  }

  void draw(Ui& ui) {
    install_theme_and_refresh(theme, ui);
    // Painted first so that everything else lies on top. It has the same colour the ink check
    // compares against, so a cell where nothing is drawn counts 0.
    painter_add_shape(ui.painter, RectShape{{{0, 0}, {kWidth, kHeight}}, {}, theme.background, {}});
    // The menu: a raised panel with its rows; its navigation record started as the menu's behaviour does.
    painter_add_shape(ui.painter,
                      RectShape{kCells[0].rect, CornerRadius::same(8), theme.surface_raised, {1.0f, theme.border}});
    // The rows are inset by 6 at the left, top and right but not at the bottom: the panel from
    // (20, 20) to (320, 260) gives them (26, 26) to (314, 260).
    ChildSpec menu_spec;
    menu_spec.id = menu;
    menu_spec.max_rect =
        Rect{{kCells[0].rect.min.x + 6, kCells[0].rect.min.y + 6}, {kCells[0].rect.max.x - 6, kCells[0].rect.max.y}};
    // Has to come before ui_child, which takes the spec by move.
    begin_menu_pass(*ui.ctx, menu, menu_spec);
    ui_child(ui, std::move(menu_spec), [&](Ui& m) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Response r = menu_item_add(m, rows[i].enabled, rows[i]);
        if (i == 0) focused_row = r.id;
        if (rows[i].attention) caution_row = r.rect;
      }
    });

    const auto region = [&](const Rect& rect, const std::function<void(Ui&)>& content) {
      ChildSpec spec;
      spec.max_rect = rect;
      ui_child(ui, std::move(spec), content);
    };
    region(kCells[1].rect, [&](Ui& r) {
      // The three strips share one list of tabs, so each passes an id of its own to stay distinct
      // from the others.
      tabs_show(r, TabsOptions{tabs, hash_id_str("contained"), contained, 0, 1, false});
    });
    region(kCells[2].rect, [&](Ui& r) {
      tabs_show(r, TabsOptions{tabs, hash_id_str("underline"), underline, 0, 0, true});
    });
    region(kCells[3].rect, [&](Ui& r) { tabs_show(r, TabsOptions{tabs, hash_id_str("small"), small, 1, 1, false}); });

    const float cy = kCells[4].rect.center().y;
    // The caps are laid from right to left: the first ends at 700 - 10 = 690, and if paint_key_cap
    // returns 40 the next ends at 690 - 52 = 638. "Esc" is therefore the rightmost.
    float right = kCells[4].rect.max.x - 10.0f;
    for (const std::string_view key : {std::string_view("Esc"), std::string_view("Ctrl+Shift+H"),
                                       std::string_view("\xE2\x86\x93"), std::string_view("K")}) {
      right -= paint_key_cap(ui.painter, theme, key, right, cy) + 12.0f;
    }
    region(kCells[5].rect, [&](Ui& r) {
      ChildSpec row;
      row.layout = Layout::left_to_right();
      ui_child(r, std::move(row), [&](Ui& h) {
        const std::string_view arrows[] = {"\xE2\x86\x91\xE2\x86\x93"};
        const std::string_view keys[] = {"Ctrl", "K"};
        shortcut_hint_show(KeyHint{std::nullopt, arrows}, h);
        shortcut_hint_show(KeyHint{std::string_view("Enter"), {}}, h);
        shortcut_hint_show(KeyHint{std::nullopt, keys}, h);
      });
    });

    // Palette rows: matched characters highlighted, one cut with "…", a shortcut cap at the right.
    const Rect p = kCells[6].rect;
    painter_add_shape(ui.painter, RectShape{p, CornerRadius::same(8), theme.surface_raised, {1.0f, theme.border}});
    const PaletteCommand commands[] = {
        {"Open Capture (.pcap / .pcapng)\xE2\x80\xA6", {}, {}, "", "Ctrl+O", kNoIcon, true},
        {"Replay Packets to Target\xE2\x80\xA6", {}, {}, "", std::nullopt, kNoIcon, true},
        {"Export the verified capture with its SHA-256 audit manifest and the review report",
         {},
         {},
         "",
         "Ctrl+E",
         kNoIcon,
         true},
    };
    // queries[i] belongs to commands[i] and the loop runs over commands, so a new command needs a
    // query at the same place.
    const char* queries[] = {"oc", "rpt", "export"};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      // With the cell's top at 270 the rows start at 280, 312 and 344; title and cap are both
      // centred 14 below that.
      const float y = p.min.y + 10.0f + 32.0f * static_cast<float>(i);
      const std::optional<MatchScore> m = fuzzy_score(commands[i], queries[i]);
      const float keys = commands[i].shortcut ? key_cap_measure(*ui.ctx, *commands[i].shortcut).width + 20.0f : 10.0f;
      // The cell leaves 848 - 372 = 476 between its side margins. A row without a shortcut gives
      // up 10 and has 466 for its title; a cap 50 wide takes 70 and leaves 406. The floor of 30
      // keeps the width positive however wide the cap is.
      const float max_width = std::max(p.max.x - 12.0f - (p.min.x + 12.0f) - keys, 30.0f);
      // A query that does not match passes an empty span, so the title is still drawn, without
      // highlights. The span views m's positions, so m must live until the layout is built.
      auto title = palette_row_title_layout(*ui.ctx, commands[i].title,
                                            m ? std::span(m->positions) : std::span<const std::uint32_t>{}, theme.text,
                                            max_width, theme.accent_strong);
      TextShape shape;
      // Reads the title's height, so it must stay ahead of the move into shape.layout.
      shape.pos = {p.min.x + 12.0f, y + 14.0f - title->height * 0.5f};
      shape.fallback_color = theme.text;
      shape.layout = std::move(title);
      painter_add_shape(ui.painter, std::move(shape));
      if (commands[i].shortcut) paint_key_cap(ui.painter, theme, *commands[i].shortcut, p.max.x - 12.0f, y + 14.0f);
    }
  }
};

}  // namespace

std::vector<std::string> write_widget_gallery(const std::filesystem::path& out) {
  std::vector<std::string> faults;
  for (const bool dark : {true, false}) {
    const std::string name = dark ? "kit-widgets-dark" : "kit-widgets-light";
    // Declared before the harness so that it is destroyed after it: the harness draws with this
    // kit's atlas and needs it to the end.
    HeadlessKit kit;  // its clock; its font book is what the harness draws with
    load_kit_fonts(kit.ctx());
    Gallery gallery(dark ? theme_dark() : theme_light());
    auto harness = RenderHarness::open(static_cast<int>(kWidth), static_cast<int>(kHeight));
    if (!harness) return {harness.error().text()};
    (*harness)->use_font_atlas(kit.ctx().font_book->atlas());
    const Color bg = gallery.theme.background;
    // Dividing by 255 lets the 8-bit framebuffer round back to the same bytes, so a cleared pixel
    // equals the background exactly in the check below.
    const ImVec4 clear(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    RenderedImage image;
    // Frames until the atlas holds every glyph and size, the first row has the focus and the pointer rests on
    // the caution row (its highlight eased in).
    for (int frame = 0; frame < 6; ++frame) {
      // The targets come from earlier draws: frame 0 only records them, the pointer moves from
      // frame 1 on and the focus is requested once, in frame 2. Six steps of 0.5 s give the kit 3
      // s for its animations.
      if (frame == 2) focus_request(kit.ctx(), gallery.focused_row);
      if (frame >= 1) kit.input().pointer_move(gallery.caution_row.center());
      kit.advance(0.5);
      image = (*harness)->render_kit_frame(kit.ctx(), kit.input().take(), [&](Ui& ui) { gallery.draw(ui); }, clear);
    }
    // A failed write is only noted; the cells are still checked, since the check uses the image in
    // memory.
    if (auto written = write_png(image, out / (name + ".png")); !written) faults.push_back(written.error().text());
    const Rgb background{bg.r, bg.g, bg.b};
    for (const Cell& cell : kCells) {
      // The cell coordinates are whole numbers, so the casts lose nothing: "small tabs" becomes x
      // 360, y 140, width 440, height 32.
      const PixelBox box{static_cast<int>(cell.rect.min.x), static_cast<int>(cell.rect.min.y),
                         static_cast<int>(cell.rect.width()), static_cast<int>(cell.rect.height())};
      // A panel's fill counts as ink as well as text does; 29 differing pixels are reported, 30
      // pass.
      if (ink_pixels(image, background, box) < 30) faults.push_back(name + ": the " + cell.name + " cell has no ink");
    }
  }
  return faults;
}

}  // namespace zintutest
