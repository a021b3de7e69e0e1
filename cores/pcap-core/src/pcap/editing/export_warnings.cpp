/*
 * Builds the ordered warning list of an export scope from two sources: the totals of a finished
 * walk, then the preview JSON kept with the enabled edit rules. The walk must be complete first,
 * because its packet number set decides which stored warnings still apply. One cached statement
 * steps through the rules; a rule whose text does not parse adds nothing, while a failed query
 * ends the whole call.
 */
#include "pcap/editing/export_warnings.hpp"

#include "pcap/json/value.hpp"

namespace pcap {
namespace {

// The "warnings" member of a stored preview (the last one when the key repeats, as a map would keep it).
const json::Value* warnings_member(const json::Value& doc) {
  if (doc.type != json::Type::Object) return nullptr;
  const json::Value* found = nullptr;
  for (const json::Member& m : doc.members)
    if (m.key == "warnings") found = &m.value;
  // A last "warnings" value that is no array hides an earlier array. The pointer leads into doc
  // and is valid only while doc lives.
  return found && found->type == json::Type::Array ? found : nullptr;
}

}  // namespace

Result<std::vector<PcapExportWarning>> compute_export_warnings(SqliteConnection& conn, bool subset,
                                                               const ExportTally& tally) {
  std::vector<PcapExportWarning> out;
  if (tally.changed == 0) out.push_back(make_info_warning("export.no-edits", "export matches the original packet stream"));
  if (subset)
    out.push_back(make_info_warning("export.subset", "export contains only packets matching the selected subset filter"));
  if (tally.packets == 0)
    out.push_back(make_warning("export.empty", "the selected export scope writes a header-only capture with no packets",
                               std::nullopt));
  if (tally.raw_byte_edited > 0)
    out.push_back(make_warning("export.raw-byte-checksums",
                               "raw byte edits are exported as stored and do not automatically repair checksums",
                               std::nullopt));
  if (tally.link_types.size() >= 2)
    out.push_back(make_warning("export.mixed-link-types",
                               "classic PCAP has one link type; this scope contains packets from multiple link types",
                               std::nullopt));

  auto stmt = conn.prepare_cached("select preview_json from edit_rules where enabled != 0 order by created_at_ms asc,id asc");
  if (!stmt) return fail(stmt.error());
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto text = column_text(*stmt, 0);
    if (!text) {
      // The statement is cached, so leaving it in the middle of its rows would keep its read open.
      stmt->reset();
      return fail(text.error());
    }
    auto doc = json::parse_document(*text);
    if (!doc) continue;
    const json::Value* warnings = warnings_member(*doc);
    if (!warnings) continue;
    for (const json::Value& item : warnings->items) {
      auto warning = deserialize_export_warning(item);
      if (!warning) continue;
      // The range test comes first because the tally's numbers are signed: 2^63 would turn
      // negative in the cast. A warning without a number skips both tests and is kept.
      if (warning->packetNumber &&
          (*warning->packetNumber > static_cast<std::uint64_t>(INT64_MAX) ||
           !tally.packet_numbers.contains(static_cast<std::int64_t>(*warning->packetNumber))))
        continue;
      out.push_back(std::move(*warning));
    }
  }
}

}  // namespace pcap
