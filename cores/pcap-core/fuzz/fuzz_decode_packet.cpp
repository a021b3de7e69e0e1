// The packet detail decoder and the analysis parsers over any bytes: the first byte picks the link type, the
// rest is the packet. The decoder must never fail, never return an empty list, and every field it gives must
// lie within the packet.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pcap/index/store/decode.hpp"
#include "pcap/index/store/decode_application.hpp"
#include "pcap/index/store/decode_network.hpp"
#include "pcap/index/store/decode_transport.hpp"

namespace {
constexpr std::uint32_t kLinkTypes[] = {0, 1, 101, 113, 276, 147};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t link_type = kLinkTypes[data[0] % std::size(kLinkTypes)];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  const pcap::DecodedLayers layers = pcap::decode_packet_layers(link_type, bytes);
  if (layers.empty()) __builtin_trap();
  for (const pcap::DecodedLayer& layer : layers) {
    for (const pcap::DecodedField& field : layer.fields) {
      if (!field.offset) continue;
      const std::uint64_t end = std::uint64_t{*field.offset} + field.length.value_or(0);
      if (end > bytes.size()) __builtin_trap();
    }
  }

  (void)pcap::ipv4_header_facts(bytes, link_type);
  (void)pcap::icmp_frag_needed_text(link_type, bytes);
  (void)pcap::arp_sender_binding(bytes);
  if (auto payload = pcap::locate_transport_payload(link_type, bytes)) {
    (void)pcap::looks_like_http(payload->payload);
    (void)pcap::parse_tls_client_hello(payload->payload);
  }
  (void)pcap::parse_tls_client_hello(bytes);
  (void)pcap::parse_tcp_segment_info(link_type, bytes);
  (void)pcap::http_request_text(link_type, bytes, std::nullopt);
  (void)pcap::http_request_text(link_type, bytes, std::string_view(" info "));
  return 0;
}
