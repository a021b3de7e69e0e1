// The export warnings through the export's dry run: a rule's packet-numbered warning follows whether that
// packet is written, dropped or filtered out; its other warnings stay; disabled and unreadable previews add
// nothing and stop nothing.
#include <gtest/gtest.h>

#include "pcap/editing/export.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace export_warnings_test {

// Keeps only the codes, in the order reported, so one vector comparison below checks which
// warnings appear, their order and that none is duplicated.
std::vector<std::string> codes(const std::vector<PcapExportWarning>& warnings) {
  std::vector<std::string> out;
  for (const auto& w : warnings) out.push_back(w.code);
  return out;
}

TEST(ExportWarnings, RuleWarningsFollowPacketSevenThroughTheDryRun) {
  pcaptest::TempDir dir;
  const auto c = pcaptest::effective_capture(dir.path().string(), "w.pcap", pcaptest::udp_frames(8));
  // One stored preview carries both kinds of warning: rule.seven is tied to packet 7, while
  // rule.general has a null packetNumber and so cannot depend on what happens to a packet.
  const std::string preview =
      R"({"matchingPackets":1,"packetsChanged":1,"bytesChanged":0,"checksumRepairs":0,"warnings":[)"
      R"({"code":"rule.seven","severity":"warning","message":"about 7","packetNumber":7},)"
      R"({"code":"rule.general","severity":"info","message":"general","packetNumber":null}],"summary":{"key":""}})";
  // Four rows, one usable: 'b' is enabled with a good preview, 'a' has the same preview but is
  // disabled, 'c' holds truncated JSON and 'd' a JSON array instead of an object. If 'a' were read
  // too, each rule code would show up twice.
  pcaptest::edit_index(c, "insert into edit_rules values ('b','later',1,'{}','{}','" + preview + "',5);"
                          "insert into edit_rules values ('a','off',0,'{}','{}','" + preview + "',1);"
                          "insert into edit_rules values ('c','broken',1,'{}','{}','{\"warnings\":[',2);"
                          "insert into edit_rules values ('d','not an object',1,'{}','{}','[1,2]',3);");
  auto all = export_preflight(c.index_path, std::nullopt);
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(codes(all->warnings), (std::vector<std::string>{"export.no-edits", "rule.seven", "rule.general"}));
  EXPECT_EQ(all->warnings[1].packetNumber, 7u);

  PacketFilter first_six;
  // The end is inclusive, so packets 1 to 6 are written and packet 7 falls outside the export.
  first_six.packetEnd = 6;
  auto filtered = export_preflight(c.index_path, first_six);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(codes(filtered->warnings), (std::vector<std::string>{"export.no-edits", "export.subset", "rule.general"}));

  // Setting the mark straight in the index keeps the handmade rule rows as they are. The drop also
  // counts as an edit, which is why export.no-edits disappears together with rule.seven.
  pcaptest::edit_index(c, "update packets set mark='drop' where packet_number=7");
  auto dropped = export_preflight(c.index_path, std::nullopt);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(codes(dropped->warnings), (std::vector<std::string>{"rule.general"}));
}

}  // namespace export_warnings_test
}  // namespace pcap
