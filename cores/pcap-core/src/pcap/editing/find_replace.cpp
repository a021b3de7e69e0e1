// Find and replace: the byte replacement, the per-packet kernel and its two passes.
//
// Sections: Bytes · Kernel · Passes.
#include "pcap/editing/find_replace.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "pcap/editing/checksums.hpp"
#include "pcap/editing/edited_store.hpp"
#include "pcap/editing/packet_fields.hpp"
#include "pcap/editing/scrub_text.hpp"
#include "pcap/index/store/filtered_counts.hpp"
#include "pcap/index/store/packet_bytes.hpp"

namespace pcap {

// [SECTION] Bytes

ByteReplacement replace_all_bytes(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> find,
                                  std::span<const std::uint8_t> replacement, bool case_sensitive) {
  ByteReplacement result;
  // Both tests guard what follows: find[0] needs a byte, and the unsigned subtraction for
  // last_start would wrap if the haystack were shorter than the find.
  if (find.empty() || haystack.size() < find.size()) {
    result.bytes.assign(haystack.begin(), haystack.end());
    return result;
  }
  result.bytes.reserve(haystack.size());
  // The first byte is folded once and compared before the window, so most positions are passed
  // over without a full comparison.
  const std::uint8_t first = case_sensitive ? find[0] : ascii_fold(find[0]);
  std::size_t i = 0;
  std::size_t copied = 0;  // haystack bytes before this were appended already
  const std::size_t last_start = haystack.size() - find.size();
  // last_start is itself a valid start: 5 bytes searched for 2 give last_start 3, whose window
  // covers bytes 3 and 4. Every subspan below therefore stays inside the haystack.
  while (i <= last_start) {
    const std::uint8_t b = case_sensitive ? haystack[i] : ascii_fold(haystack[i]);
    const auto window = haystack.subspan(i, find.size());
    const bool match = b == first && (case_sensitive ? std::equal(window.begin(), window.end(), find.begin())
                                                     : payload_eq_ignore_case(window, find));
    if (!match) {
      ++i;
      continue;
    }
    // Unmatched bytes are not copied one by one; the whole gap since the last match goes out here,
    // just before the replacement.
    result.bytes.insert(result.bytes.end(), haystack.begin() + static_cast<std::ptrdiff_t>(copied),
                        haystack.begin() + static_cast<std::ptrdiff_t>(i));
    result.bytes.insert(result.bytes.end(), replacement.begin(), replacement.end());
    ++result.count;
    // Stepping over the whole match keeps matches from overlapping. Finding "aa" in "aaa" with
    // replacement "b" matches at 0, moves i to 2 past last_start 1, and the tail copy gives "ba"
    // with count 1.
    i += find.size();
    copied = i;
  }
  // Appends what follows the last match; without a match copied is still 0 and this copies the
  // whole haystack.
  result.bytes.insert(result.bytes.end(), haystack.begin() + static_cast<std::ptrdiff_t>(copied), haystack.end());
  return result;
}

// [SECTION] Kernel

Result<PayloadReplaceResult> replace_payload_in_packet(std::uint64_t packet_number, std::uint32_t link_type,
                                                       std::vector<std::uint8_t> bytes,
                                                       std::span<const std::uint8_t> find,
                                                       std::span<const std::uint8_t> replacement, bool case_sensitive,
                                                       bool repair_checksums) {
  PayloadReplaceResult result;
  if (find.empty()) {
    result.bytes = std::move(bytes);
    return result;
  }
  const PacketFields fields = read_packet_fields(link_type, bytes);
  // The offset is checked against the bytes really held, so the subtraction for the length cannot
  // wrap.
  if (fields.payload_offset && *fields.payload_offset <= bytes.size()) {
    const std::size_t start = *fields.payload_offset;
    // A packet can be captured shorter than its headers say: with 96 bytes held, offset 54 and
    // payload length 1000, only 42 bytes are searched.
    const std::size_t len = std::min(fields.payload_len, bytes.size() - start);
    ByteReplacement replaced =
        replace_all_bytes(std::span<const std::uint8_t>(bytes).subspan(start, len), find, replacement, case_sensitive);
    // A hit in the payload settles the packet: occurrences in the headers are then left alone.
    // Without one, bytes has not been moved from and the search below can still use it.
    if (replaced.count >= 1) {
      PacketFieldEdits edits;
      edits.payload = std::move(replaced.bytes);
      edits.repair_checksums = repair_checksums;
      auto written = write_packet_fields(packet_number, link_type, std::move(bytes), edits);
      if (!written) return fail(written.error());
      result.bytes = std::move(written->first);
      result.outcome = std::move(written->second);
      result.count = replaced.count;
      return result;
    }
  }
  // Reached when the packet has no usable payload or the payload holds no match. The headers are
  // searched too, and so is a match that runs across the payload's start.
  ByteReplacement whole = replace_all_bytes(bytes, find, replacement, case_sensitive);
  if (whole.count == 0) {
    result.bytes = std::move(bytes);
    return result;
  }
  if (replacement.size() != find.size()) {
    // The headers hold the only occurrences: a length change there would leave every length field wrong.
    result.bytes = std::move(bytes);
    // The count stays 0 although occurrences were found, because none of them is replaced.
    result.outcome.warnings.push_back(make_rewrite_warning(
        kRewriteReplaceOutsidePayload,
        fmt::format("packet #{} holds the find bytes only outside its payload; a replacement of another length is "
                    "not applied there",
                    packet_number),
        packet_number));
    return result;
  }
  result.bytes = std::move(whole.bytes);
  result.count = whole.count;
  result.outcome.changed = true;
  // Counts whole occurrences, not differing bytes: 3 matches of a 4-byte find give 12, even where
  // the replacement shares bytes with the find.
  result.outcome.bytes_changed = whole.count * find.size();
  // Runs on the replaced bytes, since checksums must cover the new content. The payload path needs
  // no such step here: it hands the repair flag to write_packet_fields.
  if (repair_checksums) {
    result.outcome.checksum_repairs =
        repair_checksums_in_packet(packet_number, link_type, result.bytes).checksum_repairs;
  }
  return result;
}

// [SECTION] Passes

namespace {

// The shared walk of both passes: `each(record, result)` receives every target's kernel result. The targets are
// streamed (for_each_rewrite_target), so `each` may store the rows it was given.
template <class Each>
Result<std::size_t> for_each_replaced_target(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                             const PacketFilter& filter, std::span<const std::uint8_t> find,
                                             std::span<const std::uint8_t> replacement, bool case_sensitive,
                                             Each&& each) {
  EffectivePacketReader reader(capture_path);
  std::size_t targets = 0;
  auto walked = for_each_rewrite_target(conn, filter, [&](StoredPacketRecord& record) -> Result<void> {
    // Counted before the packet is read or searched, so targets without any match are included.
    ++targets;
    auto bytes = reader.take(record);
    if (!bytes) return fail(bytes.error());
    auto result = replace_payload_in_packet(static_cast<std::uint64_t>(record.packet_number), record.link_type,
                                            std::move(*bytes), find, replacement, case_sensitive, true);
    // Kernel errors keep their message but become invalid-input errors; errors from the reader and
    // from each pass through as they are.
    if (!result) return fail(make_invalid_input_error(result.error().message));
    if (auto r = each(static_cast<const StoredPacketRecord&>(record), std::move(*result)); !r) return fail(r.error());
    return {};
  });
  if (!walked) return fail(walked.error());
  return targets;
}

}  // namespace

// Stores results while the targets are still being walked, which the streaming walk allows.
// Warnings in the outcomes are not kept here; the preview pass is the one that reports them.
Result<void> apply_payload_replace(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                   const PacketFilter& filter, std::span<const std::uint8_t> find,
                                   std::span<const std::uint8_t> replacement, bool case_sensitive) {
  auto walked = for_each_replaced_target(
      capture_path, conn, filter, find, replacement, case_sensitive,
      [&](const StoredPacketRecord& record, PayloadReplaceResult&& result) -> Result<void> {
        // Packets without a match, and those whose replacement was refused for its length, are not
        // stored again.
        if (!result.outcome.changed) return {};
        return store_edited_packet(conn, record, std::move(result.bytes), result.outcome.checksum_repairs, false);
      });
  if (!walked) return fail(walked.error());
  return {};
}

// Goes through the same walk and kernel as the apply pass, checksum repair included, so its
// outcomes come from the same computation and only the storing is left out.
Result<PcapRulePreview> preview_payload_replace(const std::filesystem::path& capture_path, SqliteConnection& conn,
                                                const PacketFilter& filter, std::span<const std::uint8_t> find,
                                                std::span<const std::uint8_t> replacement, bool case_sensitive) {
  PcapRulePreview preview;
  auto walked = for_each_replaced_target(capture_path, conn, filter, find, replacement, case_sensitive,
                                         [&](const StoredPacketRecord&, PayloadReplaceResult&& result) -> Result<void> {
                                           add_packet_outcome(preview, std::move(result.outcome));
                                           return {};
                                         });
  if (!walked) return fail(walked.error());
  // Set only after a complete walk; an error returns before it, so no partial preview gets out.
  preview.matchingPackets = *walked;
  return preview;
}

}  // namespace pcap
