/*
 * Reads a JSON log of widget rectangles, maps them from window to screen coordinates, and drives
 * pointer and keys through xdotool. The wait functions poll: every try reads the file afresh, and
 * a log that does not parse counts as not there yet. What wait_for_rect and wait_for_widget return
 * is already in the screen coordinates that the pointer functions take.
 */
#include "support/rect_log.hpp"

#include <cmath>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/x_session.hpp"
#include "testing/temp_dir.hpp"

namespace zintutest {

namespace {

namespace fs = std::filesystem;
constexpr const char* kXdotool = "/usr/bin/xdotool";

// Whole pixels, as the pointer lands on them.
std::string pixel(float v) { return std::to_string(static_cast<long>(std::lround(v))); }

bool xdotool(std::vector<std::string> args) {
  return platformtest::x_tool(kXdotool, std::move(args)).has_value();
}

}  // namespace

std::optional<zintu::Rect> RectLog::find(zintu::WidgetId id) const {
  for (const LoggedRect& a : allocations) {
    if (a.id == id) return a.rect;
  }
  return std::nullopt;
}

zintu::Rect RectLog::to_screen(const zintu::Rect& rect) const {
  // Both corners move by the window's position, so the size stays: with the window at (100, 50), a
  // corner at (10, 20) lands at (110, 70).
  return {{rect.min.x + window.x, rect.min.y + window.y}, {rect.max.x + window.x, rect.max.y + window.y}};
}

std::optional<zintu::Rect> RectLog::on_screen(zintu::WidgetId id) const {
  const auto r = find(id);
  if (!r) return std::nullopt;
  return to_screen(*r);
}

// Compares ids only, so a widget that merely moved or changed size is not listed. The result keeps
// this log's order.
std::vector<LoggedRect> RectLog::appeared_since(const RectLog& older) const {
  std::unordered_set<zintu::WidgetId> seen;
  for (const LoggedRect& a : older.allocations) seen.insert(a.id);
  std::vector<LoggedRect> fresh;
  for (const LoggedRect& a : allocations) {
    if (!seen.contains(a.id)) fresh.push_back(a);
  }
  return fresh;
}

std::optional<RectLog> read_rect_log(const fs::path& path) {
  // The last argument turns exceptions off: broken or half-written text gives a discarded value,
  // which is no object, and so ends in the return below.
  const auto json = nlohmann::json::parse(tindraltest::read_file(path.string()), nullptr, false);
  if (!json.is_object() || !json.contains("window") || !json.contains("allocations")) return std::nullopt;
  const auto& w = json["window"];
  const auto& list = json["allocations"];
  if (!w.is_object() || !w["x"].is_number() || !w["y"].is_number() || !list.is_array()) return std::nullopt;
  RectLog log;
  // The frame number is optional; without it the log keeps its default.
  if (json.contains("frame") && json["frame"].is_number_unsigned()) log.frame = json["frame"].get<std::uint64_t>();
  log.window = {w["x"].get<float>(), w["y"].get<float>()};
  log.allocations.reserve(list.size());
  for (const auto& a : list) {
    if (!a.is_object() || !a["id"].is_string()) return std::nullopt;
    for (const char* field : {"x", "y", "width", "height"}) {
      if (!a[field].is_number()) return std::nullopt;
    }
    LoggedRect entry;
    const std::string id = a["id"].get<std::string>();
    char* end = nullptr;
    entry.id = std::strtoull(id.c_str(), &end, 16);
    // id_text writes 16 digits, hence the length. strtoull stops at the first character it cannot
    // read, so end must have reached the end of the text. One bad id voids the whole log, not just
    // its entry.
    if (id.size() != 16 || end != id.c_str() + id.size()) return std::nullopt;
    const zintu::Vec2 min{a["x"].get<float>(), a["y"].get<float>()};
    entry.rect = zintu::rect_from_min_size(min, {a["width"].get<float>(), a["height"].get<float>()});
    log.allocations.push_back(entry);
  }
  return log;
}

// Padded with zeros to the width read_rect_log asks for: id 255 becomes 00000000000000ff.
std::string id_text(zintu::WidgetId id) { return fmt::format("{:016x}", id); }

std::optional<zintu::Rect> wait_for_rect(const fs::path& path,
                                         const std::function<std::optional<zintu::Rect>(const RectLog&)>& found,
                                         const std::string& window, const std::function<void()>& poke,
                                         double seconds) {
  std::optional<zintu::Rect> rect;
  bool first = true;
  platformtest::wait_until(
      [&] {
        // The first try only looks, so a rectangle that is already logged is found without
        // disturbing the window. Every later try pokes before it reads.
        if (!first && poke) poke();
        first = false;
        const auto log = read_rect_log(path);
        if (!log) return false;
        if (!window.empty()) {
          const auto g = platformtest::window_geometry(window);
          // A log whose window position differs from the one X reports would map its rectangles to
          // the wrong place on screen, so the wait goes on until the two agree.
          if (!g || float(g->x) != log->window.x || float(g->y) != log->window.y) return false;
        }
        if (const auto r = found(*log)) rect = log->to_screen(*r);
        return rect.has_value();
      },
      seconds);
  return rect;
}

std::optional<zintu::Rect> wait_for_widget(const fs::path& path, zintu::WidgetId id, const std::string& window,
                                           const std::function<void()>& poke, double seconds) {
  return wait_for_rect(path, [id](const RectLog& log) { return log.find(id); }, window, poke, seconds);
}

std::optional<RectLog> wait_for_log(const fs::path& path, const std::function<bool(const RectLog&)>& done,
                                    double seconds) {
  std::optional<RectLog> last;
  const bool held = platformtest::wait_until(
      [&] {
        // If this read fails, done judges the last log that could be read. That log is returned
        // only when the wait succeeds.
        if (auto log = read_rect_log(path)) last = std::move(log);
        return last && done(*last);
      },
      seconds);
  if (!held) return std::nullopt;
  return last;
}

// [SECTION] Pointer and keys

bool move_pointer(zintu::Vec2 at) { return xdotool({"mousemove", "--sync", pixel(at.x), pixel(at.y)}); }

bool click_at(zintu::Vec2 at, int button) {
  // Move and click go in one xdotool call, which runs them in order.
  return xdotool({"mousemove", "--sync", pixel(at.x), pixel(at.y), "click", std::to_string(button)});
}

bool double_click_at(zintu::Vec2 at) {
  return xdotool({"mousemove", "--sync", pixel(at.x), pixel(at.y), "click", "--repeat", "2", "--delay", "60", "1"});
}

bool drag(zintu::Vec2 from, zintu::Vec2 to, int steps, const std::function<void()>& after_first_step) {
  if (!xdotool({"mousemove", "--sync", pixel(from.x), pixel(from.y), "mousedown", "1"})) return false;
  bool moved = true;
  // At least one step, so the pointer reaches `to` even when steps is 0 or negative. With 4 steps
  // from x = 0 to x = 100 it stops at 25, 50, 75 and 100.
  const int n = std::max(steps, 1);
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    // The call stands left of &&, so each step is sent even after an earlier one failed, while
    // moved remembers the failure.
    moved = xdotool({"mousemove", "--sync", pixel(from.x + (to.x - from.x) * t), pixel(from.y + (to.y - from.y) * t)}) &&
            moved;
    // Runs with the button still down, so a caller can look at the drag under way.
    if (i == 1 && after_first_step) after_first_step();
  }
  // The release comes before the test of moved, so a failed step does not leave the button down.
  return xdotool({"mouseup", "1"}) && moved;
}

// --clearmodifiers keeps a modifier that is still held from joining the combination.
bool press_keys(const std::string& combo) { return xdotool({"key", "--clearmodifiers", combo}); }

bool type_text(const std::string& text) { return xdotool({"type", "--delay", "40", text}); }

}  // namespace zintutest
