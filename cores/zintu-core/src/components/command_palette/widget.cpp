#include "components/command_palette/widget.hpp"

#include <algorithm>

namespace zintu {

std::size_t palette_step_active(std::size_t active, std::span<const std::size_t> enabled, bool has_step,
                                std::int16_t step) {
  if (enabled.empty()) return 0;
  auto it = std::find(enabled.begin(), enabled.end(), active);
  if (it == enabled.end()) it = enabled.begin();
  if (!has_step) return *it;
  if (step < -999) return enabled.front();
  if (step > 999) return enabled.back();
  const auto n = static_cast<std::int64_t>(enabled.size());
  const std::int64_t i = it - enabled.begin();
  const std::int64_t j = ((i + step) % n + n) % n;
  return enabled[static_cast<std::size_t>(j)];
}

}  // namespace zintu
