// The edit action reader over any bytes, whole-text and nested, with the round-trip property.
#include "json_roundtrip.hpp"
#include "pcap/model/edit_action.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcapfuzz::check_json_record(
      data, size, [](std::string_view t) { return pcap::deserialize_edit_action(t); },
      [](const pcap::json::Value& v) { return pcap::deserialize_edit_action(v); },
      [](const pcap::PcapEditAction& a, pcap::json::Writer& w) { pcap::serialize_edit_action_pretty(a, w); });
  return 0;
}
