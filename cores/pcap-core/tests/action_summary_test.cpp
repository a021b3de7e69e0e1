// Action summaries: key and parameters of every kind, and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "pcap/model/action_summary.hpp"

namespace action_summary_test {

namespace {

using namespace pcap;
namespace a = pcap::action;
using Params = std::map<std::string, std::string>;

// Runs one table of edit actions through summarize_edit_action and compares the returned key and
// parameters with exact texts. A case pairs an action and a packet count with the key, written
// without its common "edit-plan.summary." prefix, and with the whole parameter map, so a missing
// or surplus parameter fails as well as a wrong value. While the loop runs it marks the index of
// the action's kind, and the last loop fails for a kind that no case has marked. A new action kind
// therefore needs a row here.
TEST(ActionSummary, EveryKind) {
  // Each round adds a two-byte letter and an "x", so characters and bytes differ. The summary must
  // cut at 80 characters (120 bytes); a cut at 80 bytes would leave just 53 characters and fail.
  const std::string comment100 = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xC3\xA9x";  // 100 scalar values, 150 bytes
    return s;
  }();
  std::string comment80;
  for (int i = 0; i < 40; ++i) comment80 += "\xC3\xA9x";
  // Non-finite numbers must still give a text: NaN as factor becomes "NaNx", infinity as target
  // "infs", and minus infinity as a delay "-inf".
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    PcapEditAction action;
    std::uint64_t count;
    std::string key;
    Params params;
  };
  // An absent optional is written "-", with two exceptions: an absent protocol reads "TCP/UDP"
  // while an empty one stays empty, and an absent insertion point of a duplicate falls back to the
  // packet's own number. Decimals differ by parameter: 1.23456 as target gives "1.235s", but -2.5
  // as offset gives "-2.500000s". TCP flags are hexadecimal padded to three digits, so 18 gives
  // "012", and a wider value such as 0xabcd is not cut. Long texts are: a pattern of 40 characters
  // to 32, a search text of 26 to 24. Addresses pass through unparsed and untrimmed.
  const std::vector<Case> cases = {
      {a::DropMatching{}, 5, "dropMatching", {{"count", "5"}}},
      {a::KeepOnlyMatching{}, 0, "keepOnlyMatching", {{"count", "0"}}},
      {a::ExtractMatching{}, 18446744073709551615ull, "extractMatching", {{"count", "18446744073709551615"}}},
      {a::DuplicatePacket{7, std::nullopt}, 9, "duplicatePacket", {{"packetNumber", "7"}, {"afterPacket", "7"}}},
      {a::DuplicatePacket{7, 2}, 9, "duplicatePacket", {{"packetNumber", "7"}, {"afterPacket", "2"}}},
      {a::InsertDelay{12, 0.25}, 3, "insertDelay", {{"seconds", "0.250000"}, {"afterPacket", "12"}, {"count", "3"}}},
      {a::InsertDelay{1, -inf}, 3, "insertDelay", {{"seconds", "-inf"}, {"afterPacket", "1"}, {"count", "3"}}},
      {a::TrimRange{1, 2, 3, 4}, 4, "trimRange", {{"count", "4"}}},
      {a::TimestampScale{2, 1.23456, -2.5, std::nullopt, false},
       1,
       "timestampScale",
       {{"count", "1"},
        {"factor", "2.0000x"},
        {"target", "1.235s"},
        {"offset", "-2.500000s"},
        {"setFirst", "-"},
        {"normalize", "false"}}},
      {a::TimestampScale{nan, inf, std::nullopt, 1e20, true},
       1,
       "timestampScale",
       {{"count", "1"},
        {"factor", "NaNx"},
        {"target", "infs"},
        {"offset", "-"},
        {"setFirst", "100000000000000000000.000000s"},
        {"normalize", "true"}}},
      {a::TimestampScale{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
       2,
       "timestampScale",
       {{"count", "2"}, {"factor", "-"}, {"target", "-"}, {"offset", "-"}, {"setFirst", "-"}, {"normalize", "true"}}},
      {a::RewriteIpv4{"not an address", " 10.0.0.2"},
       6,
       "rewriteIpv4",
       {{"from", "not an address"}, {"to", " 10.0.0.2"}, {"count", "6"}}},
      {a::AnonymizeIpv4{}, 1, "anonymizeIpv4", {{"prefix", "10.77.0.0/16"}, {"count", "1"}}},
      {a::AnonymizeIpv4{"172.16.0.0"}, 1, "anonymizeIpv4", {{"prefix", "172.16.0.0"}, {"count", "1"}}},
      {a::RewriteMac{"AA-BB", "cc:dd"}, 1, "rewriteMac", {{"from", "AA-BB"}, {"to", "cc:dd"}, {"count", "1"}}},
      {a::RewritePort{std::nullopt, 80, 8080},
       2,
       "rewritePort",
       {{"protocol", "TCP/UDP"}, {"from", "80"}, {"to", "8080"}, {"count", "2"}}},
      {a::RewritePort{"", 1, 2}, 2, "rewritePort", {{"protocol", ""}, {"from", "1"}, {"to", "2"}, {"count", "2"}}},
      {a::RewriteVlan{std::nullopt, 5}, 1, "rewriteVlan", {{"vlanId", "-"}, {"priority", "5"}, {"count", "1"}}},
      {a::RewriteIpv4Field{64, std::nullopt, 0},
       1,
       "rewriteIpv4Field",
       {{"ttl", "64"}, {"dscp", "-"}, {"ecn", "0"}, {"count", "1"}}},
      {a::RewriteTcpFlags{18}, 1, "rewriteTcpFlags", {{"flags", "012"}, {"count", "1"}}},
      {a::RewriteTcpFlags{511}, 1, "rewriteTcpFlags", {{"flags", "1ff"}, {"count", "1"}}},
      {a::RewriteTcpFlags{0}, 1, "rewriteTcpFlags", {{"flags", "000"}, {"count", "1"}}},
      {a::RewriteTcpFlags{0xabcd}, 1, "rewriteTcpFlags", {{"flags", "abcd"}, {"count", "1"}}},
      {a::AnnotatePacket{4, comment100}, 9, "annotatePacket", {{"packetNumber", "4"}, {"comment", comment80}}},
      {a::AnonymizeMac{}, 1, "anonymizeMac", {{"count", "1"}}},
      {a::AnonymizeIpv6{}, 1, "anonymizeIpv6", {{"count", "1"}}},
      {a::ScrubHttpSecrets{}, 1, "scrubHttpSecrets", {{"count", "1"}}},
      {a::ScrubDnsNames{}, 1, "scrubDnsNames", {{"count", "1"}}},
      {a::ScrubTlsSni{}, 1, "scrubTlsSni", {{"count", "1"}}},
      {a::ScrubPayloadPattern{std::string(40, 'p'), true, 1},
       1,
       "scrubPayloadPattern",
       {{"pattern", std::string(32, 'p')}, {"count", "1"}}},
      {a::ReplacePayload{"0123456789abcdef0123456789", "\xF0\x9F\x98\x80", true, false},
       1,
       "replacePayload",
       {{"find", "0123456789abcdef01234567"}, {"replace", "\xF0\x9F\x98\x80"}, {"count", "1"}}},
      {a::ZeroPayloads{}, 1, "zeroPayloads", {{"count", "1"}}},
      {a::RepairChecksums{}, 1, "repairChecksums", {{"count", "1"}}},
  };
  // One mark per action kind; index() is used as the position, so it must stay below
  // kEditActionKindCount.
  std::vector<bool> seen(kEditActionKindCount);
  for (const auto& c : cases) {
    // The checks below do not stop the loop, so the trace tells which row a failure belongs to.
    SCOPED_TRACE(c.key);
    seen[c.action.index()] = true;
    const ActionSummary s = summarize_edit_action(c.action, c.count);
    EXPECT_EQ(s.key, "edit-plan.summary." + c.key);
    EXPECT_EQ(s.params, c.params);
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "kind " << i << " has no case";
}

}  // namespace

}  // namespace action_summary_test
