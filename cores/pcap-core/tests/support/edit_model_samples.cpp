/*
 * Supplies fixed edit-model values that strain whatever stores or compares them: range ends, huge
 * numbers, blank labels and texts that need escaping. The actions, the filter and the preview can
 * be used alone, and the rules combine them by position. Nothing here depends on the clock or on
 * chance, so repeated calls give equal values.
 */
#include "support/edit_model_samples.hpp"

#include <string>

namespace pcaptest {

namespace a = pcap::action;

std::vector<pcap::PcapEditAction> sample_edit_actions() {
  // The order fixes the rule ids, so an action inserted in the middle renumbers those after it.
  // The texts mix quotes, a backslash, a control byte and UTF-8 of three and four bytes; 1e20 is
  // too large for a 64-bit integer.
  return {
      a::DropMatching{},
      a::KeepOnlyMatching{},
      a::ExtractMatching{},
      a::DuplicatePacket{7, 9},
      a::InsertDelay{12, 0.25},
      a::TrimRange{1, 2, 0.5, 1e20},
      a::TimestampScale{2, 1.23456, -2.5, 1732800000.5, true},
      a::RewriteIpv4{"10.0.0.1", "192.0.2.1"},
      a::AnonymizeIpv4{"10.0.0.0/8"},
      a::RewriteMac{"00:11:22:33:44:55", "aa:bb:cc:dd:ee:ff"},
      a::RewritePort{" udp ", 53, 5353},
      a::RewriteVlan{std::nullopt, 5},
      a::RewriteIpv4Field{64, 46, 3},
      a::RewriteTcpFlags{0x1ff},
      a::AnnotatePacket{3, "note \xE2\x9C\x93 \"q\" \\ \x01 \xF0\x9F\x98\x80"},
      a::AnonymizeMac{},
      a::AnonymizeIpv6{},
      a::ScrubHttpSecrets{},
      a::ScrubDnsNames{},
      a::ScrubTlsSni{},
      a::ScrubPayloadPattern{"secret", true, 0x2a},
      a::ReplacePayload{"de ad", "be ef", true, true},
      a::ZeroPayloads{},
      a::RepairChecksums{},
  };
}

pcap::PacketFilter sample_full_filter() {
  pcap::PacketFilter f;
  f.protocol = " tcp ";
  f.src = "10.0.0.1";
  f.dst = "fd00::1";
  // Ports 0 and 65535 are the two ends of the 16-bit range.
  f.srcPort = 0;
  f.dstPort = 65535;
  f.anyPort = 443;
  f.text = "a_c \"quoted\" \\ caf\xC3\xA9\n\t\x1f";
  f.mark = pcap::PacketMark::Drop;
  f.packetStart = 10;
  // The largest unsigned 64-bit value; a detour through a double would change it.
  f.packetEnd = 18446744073709551615ull;
  f.timeStartSeconds = -1.5;
  f.timeEndSeconds = 1e20;
  f.editedOnly = false;
  f.droppedOnly = true;
  f.endpoint = "10.0.0.1:";
  f.conversation = "TCP:10.0.0.1:443<->10.0.0.2:777";
  return f;
}

pcap::PcapRulePreview sample_preview() {
  pcap::PcapRulePreview p;
  p.matchingPackets = 37;
  p.packetsChanged = 5;
  p.bytesChanged = 18446744073709551615ull;
  p.checksumRepairs = 4;
  p.warnings.push_back(pcap::make_warning("rewrite.short-ipv4", "packet too short for an IPv4 header", 12));
  p.warnings.push_back(pcap::make_info_warning("export.no-edits", "no edits \"quoted\" \xE2\x80\x94 none"));
  p.summary.key = "edit-plan.summary.rewritePort";
  p.summary.params = {{"count", "37"}, {"from", "80"}, {"protocol", "TCP/UDP"}, {"to", "8080"}};
  return p;
}

std::vector<pcap::PcapEditRule> sample_rules() {
  std::vector<pcap::PcapEditRule> rules;
  std::uint64_t n = 0;
  // The non-const reference lets each action be moved out of the temporary list, which lives until
  // the loop ends.
  for (pcap::PcapEditAction& action : sample_edit_actions()) {
    pcap::PcapEditRule rule;
    rule.id = "rule-" + std::to_string(n);
    // Every third label is only blanks, which differs from an empty one.
    rule.label = n % 3 == 0 ? std::string("   ") : "Label \xC3\xA9 " + std::to_string(n);
    rule.enabled = n % 2 == 0;
    if (n % 2 == 1) rule.filter = sample_full_filter();
    rule.action = std::move(action);
    rule.createdAtMs = 1732800000000ull + n;
    // Rules 3, 7, 11 and so on have no preview. These numbers are odd, so such rules are also
    // disabled and carry the full filter. Rule 3 has a blank label as well, while rule 0 is
    // enabled with a default filter and a preview.
    if (n % 4 != 3) rule.preview = sample_preview();
    rules.push_back(std::move(rule));
    ++n;
  }
  return rules;
}

}  // namespace pcaptest
