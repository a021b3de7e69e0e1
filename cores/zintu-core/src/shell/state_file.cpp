/*
 * Turns the window's saved state into JSON text and back, and works out the path where that text
 * lives; opening, reading and writing the file itself are left to the caller. Reading builds up
 * one WindowState and gives up at the first bad value, so a caller gets either a full state or
 * nothing. Numbers go through integer_in, which holds the range checks.
 */
#include "shell/state_file.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace zintu {

namespace {

constexpr std::int64_t kMaxSize = 65535;
constexpr std::int64_t kMaxPosition = 1'000'000;

std::optional<int> integer_in(const nlohmann::json& v, std::int64_t low, std::int64_t high) {
  if (!v.is_number_integer()) return std::nullopt;
  // The parser stores large positive numbers as unsigned 64-bit. Casting 18446744073709551615
  // straight to signed would give -1, a valid position, so anything above high becomes high + 1
  // and fails the range test below.
  const std::int64_t n = v.is_number_unsigned() ? (v.get<std::uint64_t>() > static_cast<std::uint64_t>(high)
                                                        ? high + 1
                                                        : static_cast<std::int64_t>(v.get<std::uint64_t>()))
                                                 : v.get<std::int64_t>();
  if (n < low || n > high) return std::nullopt;
  return static_cast<int>(n);
}

}  // namespace

std::string write_window_state(const WindowState& state) {
  nlohmann::ordered_json j;
  j["width"] = state.width;
  j["height"] = state.height;
  // Written only as a pair, because read_window_state rejects a text holding one coordinate
  // without the other.
  if (state.x && state.y) {
    j["x"] = *state.x;
    j["y"] = *state.y;
  }
  j["maximized"] = state.maximized;
  // With exceptions off, broken text parses to a discarded value; that is not an object, so it too
  // is written as {}.
  auto memory = nlohmann::ordered_json::parse(state.memory, nullptr, false);
  j["memory"] = memory.is_object() ? memory : nlohmann::ordered_json::object();
  return j.dump(2) + "\n";
}

std::optional<WindowState> read_window_state(std::string_view text) {
  if (text.size() > kStateFileLimit) return std::nullopt;
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  WindowState state;
  const auto width = j.find("width");
  const auto height = j.find("height");
  if (width == j.end() || height == j.end()) return std::nullopt;
  const auto w = integer_in(*width, 1, kMaxSize);
  const auto h = integer_in(*height, 1, kMaxSize);
  if (!w || !h) return std::nullopt;
  state.width = *w;
  state.height = *h;
  const auto x = j.find("x");
  const auto y = j.find("y");
  // True when exactly one of the two keys is present.
  if ((x == j.end()) != (y == j.end())) return std::nullopt;
  if (x != j.end()) {
    state.x = integer_in(*x, -kMaxPosition, kMaxPosition);
    state.y = integer_in(*y, -kMaxPosition, kMaxPosition);
    if (!state.x || !state.y) return std::nullopt;
  }
  if (const auto m = j.find("maximized"); m != j.end()) {
    if (!m->is_boolean()) return std::nullopt;
    state.maximized = m->get<bool>();
  }
  if (const auto mem = j.find("memory"); mem != j.end()) {
    if (!mem->is_object()) return std::nullopt;
    state.memory = mem->dump();
  }
  return state;
}

std::optional<std::filesystem::path> window_state_path(std::string_view folder) {
  std::filesystem::path data;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    data = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    data = std::filesystem::path(home) / ".local" / "share";
  }
  if (folder.empty()) return std::nullopt;
  return data / folder / "window-state.json";
}

}  // namespace zintu
