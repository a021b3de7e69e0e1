// The rule preview reader over any bytes, whole-text and nested, with the round-trip property.
#include "json_roundtrip.hpp"
#include "pcap/model/rule_preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcapfuzz::check_json_record(
      data, size, [](std::string_view t) { return pcap::deserialize_rule_preview(t); },
      [](const pcap::json::Value& v) { return pcap::deserialize_rule_preview(v); },
      [](const pcap::PcapRulePreview& p, pcap::json::Writer& w) { pcap::serialize_rule_preview_pretty(p, w); });
  return 0;
}
