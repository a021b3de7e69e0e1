/*
 * Prepares what the popup lists. select_filter_options turns the full list into pairs of index and
 * pointer that borrow from the caller's options, and select_enabled_options reduces those to plain
 * indices for the keys, so both refer to the full list whatever the query hides.
 * select_options_list wraps the drawing in a child region carrying the select's theme.
 */
#include "components/select/select_list.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "components/label.hpp"
#include "primitives/fonts.hpp"
#include "primitives/ui.hpp"

namespace zintu {

namespace {

bool lowered_contains(std::string& buffer, std::string_view text, std::string_view query) {
  buffer.clear();
  tindral::text::append_lower(buffer, text);
  return buffer.find(query) != std::string::npos;
}

}  // namespace

Rect select_options_list(const InstalledTheme& theme, Ui& ui, FnRef<void(Ui&)> content) {
  ChildSpec spec;
  scoped_theme_tag(spec, theme);
  return ui_child(ui, std::move(spec), content);
}

std::vector<FilteredOption> select_filter_options(std::span<const SelectOption> options, std::string_view query) {
  std::vector<FilteredOption> out;
  out.reserve(4);
  std::string buffer;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const SelectOption& option = options[i];
    const bool matches = query.empty() || lowered_contains(buffer, option.label, query) ||
                         (option.secondary && lowered_contains(buffer, *option.secondary, query));
    if (matches) out.push_back({i, &option});
  }
  return out;
}

std::vector<std::size_t> select_enabled_options(std::span<const FilteredOption> filtered, std::size_t count) {
  std::vector<std::size_t> out;
  // Clamped because count defaults to SIZE_MAX; a count of 2 over 5 filtered options looks at the
  // first 2.
  const std::size_t n = std::min(count, filtered.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (filtered[k].option != nullptr && filtered[k].option->enabled) out.push_back(filtered[k].index);
  }
  return out;
}

void select_popup_empty_line(Ui& ui, std::string_view text, Color color) {
  LabelOptions options;
  options.font = FontSelection{std::string(kProportional), 12.0f};
  options.color = color;
  // The floor of 1 keeps the wrap width positive in a region with no room left.
  options.wrap_width = std::max(available_size(ui).x, 1.0f);
  label(ui, text, options);
}

}  // namespace zintu
