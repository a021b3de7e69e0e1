// The filter bar's query parser over any bytes (invalid UTF-8, one long token, thousands of
// tokens): it never crashes, its free text is never longer than the query, a query that sets no field keeps the
// base's fields, and parsing the free text again gives the same text (free tokens stay free text).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/filter_query.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  pcap::PacketFilter base;
  base.timeStartSeconds = 1.0;
  base.conversation = "TCP:a<->b";
  base.text = "stale";
  const pcap::PacketFilter parsed = tindral::parse_filter_query(query, base);
  if (parsed.text && (parsed.text->empty() || parsed.text->size() > size)) __builtin_trap();
  if (parsed.timeStartSeconds != base.timeStartSeconds || parsed.conversation != base.conversation) {
    __builtin_trap();
  }
  if (parsed.text) {
    const pcap::PacketFilter again = tindral::parse_filter_query(*parsed.text, {});
    pcap::PacketFilter only_text;
    only_text.text = parsed.text;
    if (!(again == only_text)) __builtin_trap();
  }
  return 0;
}
