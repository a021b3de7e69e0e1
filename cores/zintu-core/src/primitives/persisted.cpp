// The persisted registry and its JSON form. Duplicate keys are found with the parser callback, since the JSON
// library keeps the last of them silently.
#include "primitives/persisted.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "primitives/memory.hpp"
#include "primitives/memory_entries.hpp"

namespace zintu {
namespace {

using Json = nlohmann::json;

// One persisted entry kind: its id, how its record becomes JSON, whether a JSON value is of its type, and how
// such a value becomes its record.
struct PersistedKind {
  WidgetId (*id)();
  std::optional<Json> (*encode)(const KitMemory&, WidgetId);
  bool (*accepts)(const Json&);
  void (*decode)(const Json&, KitMemory&, WidgetId);
};

std::optional<Json> encode_selection(const KitMemory& memory, WidgetId id) {
  if (!memory.is_persisted<LanguageSelection>(id)) return std::nullopt;
  return Json(memory.read<LanguageSelection>(id)->code);
}

bool accepts_selection(const Json& value) { return value.is_string(); }

void decode_selection(const Json& value, KitMemory& memory, WidgetId id) {
  memory.write_persisted(id, LanguageSelection{value.get<std::string>()});
}

WidgetId selection_id() { return language_selection_id(); }

const std::array<PersistedKind, 1> kPersisted{{{selection_id, encode_selection, accepts_selection, decode_selection}}};

std::string id_key(WidgetId id) { return fmt::format("{:016x}", id); }

std::optional<WidgetId> parse_id_key(std::string_view key) {
  if (key.size() != 16) return std::nullopt;
  WidgetId id = 0;
  for (char c : key) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    id = (id << 4) | static_cast<WidgetId>(digit);
  }
  return id;
}

const PersistedKind* kind_of(WidgetId id) {
  for (const PersistedKind& k : kPersisted) {
    if (k.id() == id) return &k;
  }
  return nullptr;
}

// Parses the text, refusing duplicate keys at any depth; nothing when the text is not JSON.
std::optional<Json> parse_without_duplicates(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  Json::parser_callback_t cb = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty() &&
               !open_objects.back().insert(parsed.get<std::string>()).second) {
      duplicate = true;
    }
    return true;
  };
  Json parsed = Json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
  if (duplicate || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// A panel size is known by its record type, under any id: a JSON number that is a finite 32-bit float. Its range
// is the panel's business (it clamps what it reads to its limits).
std::optional<float> panel_size_value(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace

std::string persisted_snapshot(const KitMemory& memory) {
  Json out = Json::object();
  for (const PersistedKind& k : kPersisted) {
    const WidgetId id = k.id();
    if (std::optional<Json> value = k.encode(memory, id)) out[id_key(id)] = std::move(*value);
  }
  memory.for_each_persisted<PanelSize>([&](WidgetId id, const PanelSize& p) {
    if (std::isfinite(p.size) && !kind_of(id)) out[id_key(id)] = p.size;
  });
  return out.dump();
}

bool restore_persisted(KitMemory& memory, std::string_view text) {
  if (text.size() > kPersistedTextLimit) return false;
  const std::optional<Json> parsed = parse_without_duplicates(text);
  if (!parsed || !parsed->is_object()) return false;
  // Check everything first, so that a bad entry leaves every entry absent.
  std::vector<std::pair<const PersistedKind*, WidgetId>> kinds;
  std::vector<std::pair<WidgetId, float>> panel_sizes;
  for (const auto& [key, value] : parsed->items()) {
    const std::optional<WidgetId> id = parse_id_key(key);
    if (!id) return false;
    if (const PersistedKind* kind = kind_of(*id)) {
      if (!kind->accepts(value)) return false;
      kinds.emplace_back(kind, *id);
    } else if (const std::optional<float> size = panel_size_value(value)) {
      panel_sizes.emplace_back(*id, *size);
    } else {
      return false;
    }
  }
  for (const auto& [kind, id] : kinds) kind->decode(parsed->at(id_key(id)), memory, id);
  for (const auto& [id, size] : panel_sizes) memory.write_persisted(id, PanelSize{size});
  return true;
}

}  // namespace zintu
