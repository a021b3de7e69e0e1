// The HTTP Host reader over any payload: a value found is valid UTF-8, trimmed, not empty and free of control
// characters; the method test never reads short payloads.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pcap/privacy/inventory/http.hpp"
#include "pcap/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  (void)pcap::starts_with_http_method(payload);
  const auto host = pcap::scan_http_headers(payload);
  if (host) {
    if (host->empty() || !pcap::text::is_valid_utf8(*host) || pcap::text::trim_white_space(*host) != *host) std::abort();
    for (unsigned char c : *host) {
      if (c < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
