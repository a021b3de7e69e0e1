// The property every JSON record reader's fuzz target checks: a read that succeeds gives a record whose compact
// and pretty writings read back to an equal record, and whose compact writing is stable. The same bytes are
// also read as a nested value (the only element of an array), which must agree with the whole-text read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"

namespace pcapfuzz {

// read_text: string_view -> Result<R>; read_value: const Value& -> Result<R>; write: (const R&, Writer&).
template <class ReadText, class ReadValue, class Write>
void check_json_record(const std::uint8_t* data, std::size_t size, ReadText read_text, ReadValue read_value,
                       Write write) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto whole = read_text(text);

  const std::string wrapped = "[" + std::string(text) + "\n]";
  auto doc = pcap::json::parse_document(wrapped);
  if (doc && doc->items.size() == 1) {
    auto nested = read_value(doc->items.front());
    if (whole && (!nested || !(*nested == *whole))) __builtin_trap();
  }
  if (!whole) return;

  std::string compact;
  {
    pcap::json::Writer w(compact);
    write(*whole, w);
  }
  std::string pretty;
  {
    pcap::json::Writer w(pretty, pcap::json::Layout::Pretty);
    write(*whole, w);
  }
  auto from_compact = read_text(compact);
  auto from_pretty = read_text(pretty);
  if (!from_compact || !(*from_compact == *whole)) __builtin_trap();
  if (!from_pretty || !(*from_pretty == *whole)) __builtin_trap();
  std::string again;
  {
    pcap::json::Writer w(again);
    write(*from_compact, w);
  }
  if (again != compact) __builtin_trap();
}

}  // namespace pcapfuzz
