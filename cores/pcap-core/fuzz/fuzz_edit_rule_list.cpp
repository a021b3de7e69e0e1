// The rule list reader over any bytes, whole-text and nested, with the round-trip property.
#include <vector>

#include "json_roundtrip.hpp"
#include "pcap/model/edit_rule.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcapfuzz::check_json_record(
      data, size, [](std::string_view t) { return pcap::deserialize_edit_rule_list(t); },
      [](const pcap::json::Value& v) { return pcap::deserialize_edit_rule_list(v); },
      [](const std::vector<pcap::PcapEditRule>& rules, pcap::json::Writer& w) {
        w.begin_array();
        for (const pcap::PcapEditRule& rule : rules) pcap::serialize_edit_rule_pretty(rule, w);
        w.end_array();
      });
  return 0;
}
