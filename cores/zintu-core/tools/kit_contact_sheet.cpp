// kit-contact-sheet: draws the kit's text samples (the three Inter weights, CJK, Cyrillic, an elided text, the
// arrows) and painting routines (focus ring, shadow, gradient) in the dark and the light theme through the
// offscreen render harness, and writes one PNG per theme for a person to look at; then the icon sheets of both
// themes (support/icon_grid.hpp) and the widget gallery (support/widget_gallery.hpp). It fails (exit 1) when a
// sample cell has no ink, when the three weights draw the same ink width, or when an icon grid or a gallery
// cell fails its checks.
//   kit-contact-sheet <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "primitives/painting.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/icon_grid.hpp"
#include "support/render_harness.hpp"
#include "support/widget_gallery.hpp"

namespace {

using namespace zintu;
using zintutest::PixelBox;
using zintutest::RenderedImage;
using zintutest::Rgb;

constexpr int kCellW = 300;
constexpr int kCellH = 64;
constexpr int kColumns = 3;

struct Cell {
  const char* name;
  std::function<void(const Painter&, KitContext&, const Theme&, Rect)> draw;
};

void text_cell(const Painter& p, KitContext& ctx, const Theme& theme, Rect r, std::string_view text,
               const char* family, std::optional<float> elide = std::nullopt) {
  const TextRun run{text, theme.text};
  auto layout = layout_text_runs(ctx, std::span(&run, 1), {family, 18.0f}, {INFINITY, elide});
  TextShape shape;
  shape.pos = {r.min.x + 12, r.min.y + (r.height() - layout->height) * 0.5f};
  shape.layout = std::move(layout);
  shape.fallback_color = theme.text;
  painter_add_shape(p, std::move(shape));
}

std::vector<Cell> cells() {
  const auto text = [](std::string_view sample, const char* family) {
    return [sample, family](const Painter& p, KitContext& c, const Theme& t, Rect r) { text_cell(p, c, t, r, sample, family); };
  };
  const char* weights = "Tindral capture 0123";
  return {
      {"inter-400", text(weights, "proportional")},
      {"inter-500", text(weights, "zintu-button")},
      {"inter-600", text(weights, "zintu-emphasis")},
      {"cjk", text("简体中文 繁體中文 日本語 한국어", "proportional")},
      {"cyrillic", text("Русский интерфейс", "proportional")},
      {"ellipsis", [](const Painter& p, KitContext& c, const Theme& t, Rect r) {
         text_cell(p, c, t, r, "upstream-mirror-session-with-a-long-name.pcapng", "proportional", 220.0f);
       }},
      {"arrows", text("↑ ↓ ← →  − × ● …", "proportional")},
      {"monospace", text("0x0800 ff:ff 中文", "monospace")},
      {"focus-ring", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         const Rect box{{r.min.x + 40, r.min.y + 16}, {r.max.x - 40, r.max.y - 16}};
         RectShape fill{box, CornerRadius::same(8), t.surface_raised, {1, t.border}};
         painter_add_shape(p, fill);
         paint_focus_ring(p, box, CornerRadius::same(8), t.accent);
       }},
      {"shadow", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         const Rect box{{r.min.x + 60, r.min.y + 14}, {r.max.x - 60, r.max.y - 20}};
         paint_shadow_rect(p, box, CornerRadius::same(10), Shadow{black_alpha(160), 0, 6, 16, 2});
         painter_add_shape(p, RectShape{box, CornerRadius::same(10), t.surface_raised, {}});
       }},
      {"gradient", [](const Painter& p, KitContext&, const Theme& t, Rect r) {
         const Rect box{{r.min.x + 30, r.min.y + 10}, {r.max.x - 30, r.max.y - 10}};
         rounded_path(p, box, {4, 12, 0, 20}, {t.accent, t.surface});
       }},
  };
}

Rect cell_rect(std::size_t i) {
  const float x = static_cast<float>((i % kColumns) * kCellW);
  const float y = static_cast<float>((i / kColumns) * kCellH);
  return {{x, y}, {x + kCellW, y + kCellH}};
}

// The width of the inked columns' span inside the box.
int ink_width(const RenderedImage& image, Rgb bg, const PixelBox& box) {
  int first = -1;
  int last = -1;
  for (int x = box.x; x < box.x + box.width; ++x) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
      if (px[0] != bg.r || px[1] != bg.g || px[2] != bg.b) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit-contact-sheet <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  const std::vector<Cell> sheet = cells();
  const int rows = static_cast<int>((sheet.size() + kColumns - 1) / kColumns);

  KitContext kit;  // its font book is what the harness draws with
  load_kit_fonts(kit);
  auto harness = zintutest::RenderHarness::open(kColumns * kCellW, rows * kCellH);
  if (!harness) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", harness.error().text().c_str());
    return 1;
  }
  (*harness)->use_font_atlas(kit.font_book->atlas());
  bool ok = true;
  for (const bool dark : {true, false}) {
    const Theme theme = dark ? theme_dark() : theme_light();
    const auto draw = [&] {
      Painter p;
      p.draw_list = ImGui::GetForegroundDrawList();
      p.clip_rect = {{0, 0}, {static_cast<float>(kColumns * kCellW), static_cast<float>(rows * kCellH)}};
      p.ctx = &kit;
      for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i].draw(p, kit, theme, cell_rect(i));
    };
    const Color bg = theme.background;
    const ImVec4 clear(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    const RenderedImage image = (*harness)->render_frame(draw, clear);
    const std::filesystem::path png = out / (dark ? "kit-contact-sheet-dark.png" : "kit-contact-sheet-light.png");
    if (auto written = zintutest::write_png(image, png); !written) {
      std::fprintf(stderr, "kit-contact-sheet: %s\n", written.error().text().c_str());
      return 1;
    }
    // The clear colour comes back through GL's float path: read it from a corner no cell paints.
    const std::uint8_t* corner = image.rgba.data() + (static_cast<std::size_t>(image.height - 1) * image.width + image.width - 1) * 4;
    const Rgb background{corner[0], corner[1], corner[2]};
    int weights[3] = {};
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
    if (weights[0] == weights[1] || weights[1] == weights[2] || weights[0] == weights[2]) {
      std::fprintf(stderr, "kit-contact-sheet: the three weights draw %d, %d and %d pixels wide\n", weights[0],
                   weights[1], weights[2]);
      ok = false;
    }
    std::printf("%s: weights %d / %d / %d px wide\n", png.c_str(), weights[0], weights[1], weights[2]);
  }
  // The icon grids, on a harness of their own size.
  harness->reset();
  for (const std::string& fault : zintutest::write_icon_sheets(out)) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", fault.c_str());
    ok = false;
  }
  // The widget gallery: menu rows, tab strips, key caps and palette rows, drawn by the kit itself.
  for (const std::string& fault : zintutest::write_widget_gallery(out)) {
    std::fprintf(stderr, "kit-contact-sheet: %s\n", fault.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
