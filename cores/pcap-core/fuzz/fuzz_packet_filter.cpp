// The packet filter reader over any bytes, whole-text and nested, with the round-trip property.
#include "json_roundtrip.hpp"
#include "pcap/model/packet_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcapfuzz::check_json_record(
      data, size, [](std::string_view t) { return pcap::deserialize_packet_filter(t); },
      [](const pcap::json::Value& v) { return pcap::deserialize_packet_filter(v); },
      [](const pcap::PacketFilter& f, pcap::json::Writer& w) { pcap::serialize_packet_filter_pretty(f, w); });
  return 0;
}
