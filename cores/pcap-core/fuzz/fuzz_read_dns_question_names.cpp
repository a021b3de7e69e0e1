// The DNS question reader over any message: names are never empty, never repeated, at most 32, each within the
// name length bound (labels joined by dots, each byte at most three bytes of text).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pcap/privacy/inventory/packet_payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pcap::DnsQuestionNames result = pcap::read_dns_question_names(std::span<const std::uint8_t>(data, size));
  if (result.names.size() > 32) std::abort();
  for (std::size_t i = 0; i < result.names.size(); ++i) {
    if (result.names[i].empty() || result.names[i].size() > 3 * 255) std::abort();
    if (std::find(result.names.begin(), result.names.begin() + static_cast<std::ptrdiff_t>(i), result.names[i]) !=
        result.names.begin() + static_cast<std::ptrdiff_t>(i)) {
      std::abort();
    }
  }
  if (size < 12 && (!result.incomplete || !result.names.empty())) std::abort();
  return 0;
}
