// Sample edit-model records shared by the tests and the fuzz seeds: one action of every kind, a filter with
// every field set, a preview with warnings and parameters, and rules that hold them.
#pragma once

#include <vector>

#include "pcap/model/edit_action.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/model/packet_filter.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcaptest {

// One action of each of the 24 kinds, in declaration order, with non-default values.
std::vector<pcap::PcapEditAction> sample_edit_actions();
// A filter with all sixteen fields set (texts with escapes and non-ASCII characters).
pcap::PacketFilter sample_full_filter();
// A preview with two warnings (one without packet number) and a summary with parameters.
pcap::PcapRulePreview sample_preview();
// Rules: one per sample action, alternating full and default filters, with and without previews.
std::vector<pcap::PcapEditRule> sample_rules();

}  // namespace pcaptest
