// The select's list helpers: the filter, the navigation list, the scoped theme of the list and the empty line.
#include <gtest/gtest.h>

#include <vector>

#include "components/command_palette/matching.hpp"
#include "components/select/select_list.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/headless_kit.hpp"

namespace select_list_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;

SelectOption option(std::string label, std::optional<std::string> secondary = std::nullopt, bool enabled = true) {
  SelectOption o;
  o.label = std::move(label);
  o.secondary = std::move(secondary);
  o.enabled = enabled;
  return o;
}

std::vector<std::size_t> indices(const std::vector<FilteredOption>& filtered) {
  std::vector<std::size_t> out;
  for (const FilteredOption& f : filtered) out.push_back(f.index);
  return out;
}

TEST(SelectFilter, LabelThenSecondaryWithFullListIndices) {
  const std::vector<SelectOption> options = {
      option("English"),
      option("Deutsch"),
      option("Fran\xC3\xA7"
             "ais",
             std::string("fr-FR")),
      option("Portugu\xC3\xAAs", std::string("pt-de-facto"), false),
      option("\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"),  // Русский
  };
  struct Case {
    const char* typed;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {"de", {1, 3}},            // the label lower-cased, then the secondary text
      {"  DE  ", {1, 3}},        // the search body trims and lower-cases before filtering
      {"   ", {0, 1, 2, 3, 4}},  // only spaces: empty
      {"", {0, 1, 2, 3, 4}},
      {"\xC3\xA7"
       "a",
       {2}},                              // ça
      {"\xD1\x80\xD1\x83\xD1\x81", {4}},  // рус finds Русский
      {"zz", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(indices(select_filter_options(options, normalize_query(c.typed))), c.expected) << c.typed;
  }
  // Without the normalising step an upper-case query never matches.
  EXPECT_TRUE(select_filter_options(options, "DE").empty());

  const std::vector<FilteredOption> filtered = select_filter_options(options, "de");
  ASSERT_EQ(filtered.size(), 2u);
  EXPECT_EQ(filtered[0].option, &options[1]);
  // The disabled match is listed but never a stop of the keys.
  EXPECT_EQ(select_enabled_options(filtered), (std::vector<std::size_t>{1}));
  const std::vector<FilteredOption> all = select_filter_options(options, "");
  EXPECT_EQ(select_enabled_options(all), (std::vector<std::size_t>{0, 1, 2, 4}));
  EXPECT_EQ(select_enabled_options(all, 2), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(select_enabled_options(select_filter_options({}, "")).empty());
}

TEST(SelectList, RunsInTheSelectsThemeAndShowsTheEmptyLineWrapped) {
  HeadlessKit kit;
  const Color grey{120, 120, 120, 255};
  Theme inside;
  Theme outside;
  std::size_t empty_line_shapes = 0;
  Rect used;
  kit.frame([&](Ui& ui) {
    install_theme_and_refresh(theme_dark(), ui);
    // The select's own theme: here the dark one with another accent, over the region's very style.
    Theme own = theme_dark();
    own.accent = Color{1, 2, 3, 255};
    const InstalledTheme light{ui.style, own};
    outside = theme_for_ui(ui);
    ChildSpec narrow;
    narrow.max_rect = Rect{{0, 0}, {90, 400}};
    ui_child(ui, std::move(narrow), [&](Ui& popup) {
      used = select_options_list(light, popup, [&](Ui& list) {
        inside = theme_for_ui(list);
        const std::size_t before = kit.shapes().size();
        select_popup_empty_line(list, "No matching options at all here", grey);
        empty_line_shapes = kit.shapes().size() - before;
      });
    });
  });
  EXPECT_EQ(outside, theme_dark());
  Theme own = theme_dark();
  own.accent = Color{1, 2, 3, 255};
  EXPECT_EQ(inside, own);
  EXPECT_EQ(empty_line_shapes, 1u);
  const auto* text = std::get_if<TextShape>(&kit.shapes().back());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->fallback_color, grey);
  EXPECT_EQ(text->layout->size, 12.0f);
  EXPECT_GT(text->layout->lines, 1u) << "the empty line wraps at the popup's width";
  EXPECT_LE(used.width(), 90.0f);
}

}  // namespace

}  // namespace select_list_test
