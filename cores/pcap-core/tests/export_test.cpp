// The capture export end to end: imported captures edited with plain SQL, exported, and read back by
// capinfos, tshark, editcap and tcpdump.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include <fmt/format.h>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/editing/export_warnings.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/index/store/import.hpp"
#include "pcap/text/utf8.hpp"
#include "support/effective_capture.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace export_test {

namespace {

namespace fs = std::filesystem;
using namespace pcap;
using pcaptest::epoch_text;
using pcaptest::fixture_fraction;
using pcaptest::fixture_seconds;

// Keeps the order of the warnings, so a test that compares the result also checks the order in
// which they are given.
std::vector<std::string> codes(const std::vector<PcapExportWarning>& warnings) {
  std::vector<std::string> out;
  for (const auto& w : warnings) out.push_back(w.code);
  return out;
}

// getline gives no extra entry after the last newline but keeps empty lines, so the size is the
// number of packets even when a field is empty.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// tshark's fields of every packet, one line each, tab-separated.
std::vector<std::string> tshark_fields(const std::string& path, const std::vector<std::string>& fields) {
  std::vector<std::string> argv = {"tshark", "-r", path, "-T", "fields"};
  for (const auto& f : fields) {
    argv.push_back("-e");
    argv.push_back(f);
  }
  return lines(pcaptest::run_checker(argv));
}

// units is the number of timestamp units per second in the source capture: 1000000 for
// microseconds.
struct FormatAndUnits {
  bool pcapng;
  std::uint32_t units;
};

// GoogleTest finds this function by its name and uses it to print the parameter in readable form
// instead of as raw bytes.
void PrintTo(const FormatAndUnits& p, std::ostream* os) { *os << (p.pcapng ? "pcapng " : "pcap ") << p.units; }

class ExportRoundTrip : public pcaptest::TempDirTest, public ::testing::WithParamInterface<FormatAndUnits> {};

// Unedited and edited (payloads shorter, longer and empty, a dropped, a moved and a copied packet, an edited
// timestamp) captures, exported in each format and unit, read back by the independent tools.
TEST_P(ExportRoundTrip, CheckersReadBackTheEffectiveCapture) {
  // Plain locals, not structured bindings: the lambda below captures units, which clang 14 refuses for a
  // structured binding.
  const bool pcapng = GetParam().pcapng;
  const std::uint32_t units = GetParam().units;
  struct Expected {
    std::int64_t number;
    std::uint32_t sec, frac;
    std::size_t cap_len;
  };
  const auto at = [&](std::int64_t n, std::size_t len) {
    return Expected{n, fixture_seconds(static_cast<std::uint64_t>(n)), fixture_fraction(static_cast<std::uint64_t>(n), units), len};
  };
  struct Scenario {
    const char* name;
    std::string sql;
    // In the edited case 2 comes first because 1 moved to order 4, where it ties with packet 4 and
    // goes before it. The copy of 2 follows 3 and has the edited 20 bytes too. Packet 4 is written
    // with no data, and 5 is dropped.
    std::vector<Expected> stream;
    // Six in the edited case: 1 moved, 2, 3 and 4 edited, 5 dropped, and the one copy.
    std::uint64_t changed;
  } scenarios[] = {
      {"unedited", "", {at(1, 80), at(2, 80), at(3, 80), at(4, 80), at(5, 80)}, 0},
      {"edited",
       fmt::format("update packets set edit_order=4 where packet_number=1;"
                   "update packets set edited_payload=substr(preview,1,20) where packet_number=2;"
                   "update packets set edited_payload=zeroblob(114), edited_timestamp_sec=1700000100,"
                   " edited_timestamp_usec={} where packet_number=3;"
                   "update packets set edited_payload=x'' where packet_number=4;"
                   "update packets set mark='drop' where packet_number=5;"
                   "insert into packet_duplicates values ('c1',2,3,1);",
                   units / 2),
       {at(2, 20), Expected{3, 1700000100, units / 2, 114}, at(2, 20), at(1, 80), at(4, 0)}, 6},
  };
  // Classic pcap can state only microseconds or nanoseconds. 64 and 1000 units per second are
  // written as microseconds, while 1000000000 need the nanosecond variant.
  const std::string format = pcapng ? "pcapng" : (units == 1000000000 || units > 1000000 ? "nanosecond pcap" : "pcap");
  for (const Scenario& s : scenarios) {
    pcaptest::TempDir dir;
    const auto capture = pcaptest::effective_capture(dir.path().string(), "in.pcap", pcaptest::udp_frames(5), units);
    ASSERT_EQ(capture.facts.timestamp_resolution, units);
    if (!s.sql.empty()) pcaptest::edit_index(capture, s.sql);
    const std::string out = dir.file(pcapng ? "out.pcapng" : "out.pcap");
    auto result = export_capture(capture.source_path, capture.index_path, out);
    ASSERT_TRUE(result) << s.name << ": " << result.error().message;
    // The count kept by the export has to include headers and padding to equal the size on disk.
    EXPECT_EQ(result->bytes_written, fs::file_size(out)) << s.name;
    EXPECT_EQ(result->packets_written, s.stream.size()) << s.name;
    EXPECT_EQ(result->packets_changed, s.changed) << s.name;
    pcaptest::expect_capinfos_format(out, format);
    const auto rows = tshark_fields(out, {"frame.time_epoch", "frame.cap_len"});
    ASSERT_EQ(rows.size(), s.stream.size()) << s.name;
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i], epoch_text(s.stream[i].sec, s.stream[i].frac, units) + "\t" + std::to_string(s.stream[i].cap_len))
          << s.name << " packet " << s.stream[i].number;
    // editcap has to read each record to write it again, in both formats, so it also meets damage
    // that the two fields above would not show.
    for (const char* to : {"pcap", "pcapng"}) pcaptest::run_checker({"editcap", "-F", to, out, dir.file(std::string("copy.") + to)});
  }
}

// 64 is the odd one out: it is not a power of ten but 2^6, and a pcapng resolution may be a power
// of two.
INSTANTIATE_TEST_SUITE_P(FormatsAndUnits, ExportRoundTrip,
                         ::testing::Values(FormatAndUnits{false, 1000000}, FormatAndUnits{false, 1000000000},
                                           FormatAndUnits{false, 1000}, FormatAndUnits{false, 64},
                                           FormatAndUnits{true, 1000000}, FormatAndUnits{true, 1000000000},
                                           FormatAndUnits{true, 1000}, FormatAndUnits{true, 64}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must differ, hence pcapng_64 beside pcap_64.
                           return std::string(info.param.pcapng ? "pcapng_" : "pcap_") + std::to_string(info.param.units);
                         });

class Export : public pcaptest::TempDirTest {
 protected:
  IndexedCapture capture(std::size_t n, std::uint32_t units = 1000000) {
    return pcaptest::effective_capture(dir_.path().string(), "in.pcap", pcaptest::udp_frames(n), units);
  }
};

// 4294967295 units per second (a saturated resolution) is declarable in neither format: both get nanoseconds.
TEST_F(Export, ASaturatedResolutionIsWrittenInNanoseconds) {
  const auto c = capture(1);
  // 2147483648 of 4294967295 units is a hair over half a second, about 500000000.1 nanoseconds,
  // which is cut to exactly .500000000 in the output.
  pcaptest::edit_index(c, "update captures set value='4294967295' where key='timestamp_resolution';"
                          "update packets set timestamp_sec=1700000000, timestamp_usec=2147483648;");
  for (const char* name : {"sat.pcap", "sat.pcapng"}) {
    const std::string out = dir_.file(name);
    ASSERT_TRUE(export_capture(c.source_path, c.index_path, out)) << name;
    pcaptest::expect_capinfos_format(out, std::string(name) == "sat.pcap" ? "nanosecond pcap" : "pcapng");
    EXPECT_EQ(tshark_fields(out, {"frame.time_epoch"}), (std::vector<std::string>{"1700000000.500000000"})) << name;
  }
}

TEST_F(Export, NotesBecomeCommentsOnPacketsAndTheirCopiesInPcapngOnly) {
  const auto c = capture(3);
  // The spaces around the note must be gone in the exported comment. The copy of 2 goes to the
  // end, after 3, so the second and the fourth of the four records carry the comment.
  pcaptest::edit_index(c, "insert into packet_notes values (2,'  checkout failed here  ',5);"
                          "insert into packet_duplicates values ('d',2,3,1);");
  const std::string ng = dir_.file("notes.pcapng");
  ASSERT_TRUE(export_capture(c.source_path, c.index_path, ng));
  EXPECT_EQ(tshark_fields(ng, {"frame.comment"}),
            (std::vector<std::string>{"", "checkout failed here", "", "checkout failed here"}));
  const std::string classic = dir_.file("notes.pcap");
  ASSERT_TRUE(export_capture(c.source_path, c.index_path, classic));
  // A classic record has no place for a comment, so the text must appear nowhere in the file.
  EXPECT_EQ(pcaptest::read_file(classic).find("checkout"), std::string::npos);
}

TEST_F(Export, ALongNoteIsCutToValidUtf8ThatTsharkReads) {
  const auto c = capture(1);
  // A pcapng option has a 16-bit length, 65535 at most. The two-byte character takes bytes 65535
  // and 65536, so a plain cut would keep half of it; the text has to end before it, at 65534
  // bytes.
  std::string note(65534, 'a');
  note += "\xC3\xA9";  // a two-byte character across byte 65,535
  note += std::string(70000 - note.size(), 'b');
  pcaptest::edit_index(c, "insert into packet_notes values (1,'" + note + "',5);");
  const std::string out = dir_.file("long.pcapng");
  auto r = export_capture(c.source_path, c.index_path, out);
  ASSERT_TRUE(r) << r.error().message;
  // 65534 bytes of comment need padding to a multiple of four, and the count must include it.
  EXPECT_EQ(r->bytes_written, fs::file_size(out));
  const auto comments = tshark_fields(out, {"frame.comment"});
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0], std::string(65534, 'a'));
  EXPECT_TRUE(text::is_valid_utf8(comments[0]));
}

TEST_F(Export, MixedLinkTypesGetAnInterfaceEachInPcapng) {
  std::vector<pcaptest::FixtureFrame> frames = pcaptest::udp_frames(2);
  const auto raw = pcaptest::ipv4_udp(pcaptest::ipv4_fields("10.0.0.3", "10.0.0.4"), 1, 2, pcaptest::bytes_of("raw ip"));
  // The raw IP frame goes between the two Ethernet frames, so the link type changes twice. Two
  // interfaces in the output then show that the third packet takes the first interface again.
  frames.insert(frames.begin() + 1, pcaptest::FixtureFrame{raw, pcaptest::kLinkRaw});
  const auto c = pcaptest::effective_capture(dir_.path().string(), "mixed.pcapng", frames);
  const std::string ng = dir_.file("mixed-out.pcapng");
  auto r = export_capture(c.source_path, c.index_path, ng);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->bytes_written, fs::file_size(ng));
  EXPECT_NE(pcaptest::run_checker({"capinfos", ng}).find("Number of interfaces in file: 2"), std::string::npos);
  EXPECT_EQ(tshark_fields(ng, {"frame.protocols"}),
            (std::vector<std::string>{"eth:ethertype:ip:udp:data", "raw:ip:udp:data", "eth:ethertype:ip:udp:data"}));
  EXPECT_EQ(codes(r->warnings), (std::vector<std::string>{"export.no-edits", "export.mixed-link-types"}));
  pcaptest::run_checker({"editcap", "-F", "pcapng", ng, dir_.file("copy.pcapng")});

  const std::string classic = dir_.file("mixed-out.pcap");
  auto k = export_capture(c.source_path, c.index_path, classic);
  ASSERT_TRUE(k);
  EXPECT_EQ(codes(k->warnings), (std::vector<std::string>{"export.no-edits", "export.mixed-link-types"}));
  // The one link type in the classic file header holds for every record, so the raw IP packet is
  // read as Ethernet, type 1, as well.
  EXPECT_EQ(tshark_fields(classic, {"frame.encap_type"}), (std::vector<std::string>{"1", "1", "1"}));
}

TEST_F(Export, LongRecordsRaiseTheSnapshotLength) {
  const auto c = capture(2);
  // 70000 is more than the usual 65535, so the header must announce the larger length to cover the
  // record.
  pcaptest::edit_index(c, "update packets set edited_payload=zeroblob(70000) where packet_number=2;");
  const std::string out = dir_.file("big.pcap");
  auto r = export_capture(c.source_path, c.index_path, out);
  ASSERT_TRUE(r) << r.error().message;
  const std::string copy = dir_.file("copy.pcap");
  pcaptest::run_checker({"tcpdump", "-r", out, "-w", copy});
  EXPECT_EQ(tshark_fields(copy, {"frame.cap_len"}), (std::vector<std::string>{"80", "70000"}));
  const std::string ng = dir_.file("big.pcapng");
  ASSERT_TRUE(export_capture(c.source_path, c.index_path, ng));
  const std::string bytes = pcaptest::read_file(ng);
  std::uint32_t snaplen = 0;
  // The section header block takes the first 28 bytes. In the interface block after it, the type,
  // total length, link type and a reserved field take 4 + 4 + 2 + 2 = 12 bytes before the snapshot
  // length.
  std::memcpy(&snaplen, bytes.data() + 28 + 12, 4);
  EXPECT_EQ(snaplen, 70000u);
  // Without long records the header keeps 65535.
  const auto small = capture(1);
  const std::string plain = dir_.file("plain.pcap");
  ASSERT_TRUE(export_capture(small.source_path, small.index_path, plain));
  // In the classic header the snapshot length follows the 4-byte magic, two 2-byte version numbers
  // and two 4-byte fields, so it is at offset 16.
  std::memcpy(&snaplen, pcaptest::read_file(plain).data() + 16, 4);
  EXPECT_EQ(snaplen, 65535u);
}

TEST_F(Export, ScopesAndTheirTotals) {
  struct Case {
    const char* name;
    std::size_t packets;
    std::uint32_t link_type;
    const char* sql;
    std::optional<PacketFilter> filter;
    // A dropped packet counts as dropped and as changed but not as written. In the case with
    // copies, packets 1 and 3 and copy c are written, and the changes are the dropped packet 2 and
    // copy c: 3, 1, 2.
    std::uint64_t written, dropped, changed;
    // Dropping is an edit, so "export.no-edits" is absent where packets were dropped. The cases
    // with a filter add "export.subset", and those with nothing written add "export.empty".
    std::vector<std::string> warnings;
  };
  PacketFilter nothing;
  // The capture has three packets in this case, so a range from 100 selects none.
  nothing.packetStart = 100;
  PacketFilter only_dropped;
  only_dropped.droppedOnly = true;
  const Case cases[] = {
      {"empty index", 0, 1, "", std::nullopt, 0, 0, 0, {"export.no-edits", "export.empty"}},
      {"all dropped", 3, pcaptest::kLinkRaw, "update packets set mark='drop'", std::nullopt, 0, 3, 3, {"export.empty"}},
      {"filter selects nothing", 3, 1, "", nothing, 0, 0, 0, {"export.no-edits", "export.subset", "export.empty"}},
      {"filter selects dropped packets", 3, 1, "update packets set mark='drop' where packet_number=2", only_dropped, 0, 1,
       1, {"export.subset", "export.empty"}},
      {"copies after kept and dropped packets", 3, 1,
       "update packets set mark='drop' where packet_number=2;"
       "insert into packet_duplicates values ('a',1,2,1);"   // after a dropped packet: not written
       "insert into packet_duplicates values ('b',2,3,1);"   // of a dropped packet: not written, not dropped
       "insert into packet_duplicates values ('c',1,3,2);",  // written, changed
       std::nullopt, 3, 1, 2, {}},
      {"raw byte edits", 2, 1, "update packets set raw_byte_edited=1, edited_payload=x'00' where packet_number=1", std::nullopt,
       2, 0, 1, {"export.raw-byte-checksums"}},
  };
  for (const Case& cs : cases) {
    pcaptest::TempDir dir;
    std::vector<pcaptest::FixtureFrame> frames = pcaptest::udp_frames(cs.packets);
    for (auto& f : frames) f.link_type = cs.link_type;
    const auto c = pcaptest::effective_capture(dir.path().string(), "in.pcap", frames);
    if (*cs.sql) pcaptest::edit_index(c, cs.sql);
    const std::string out = dir.file("out.pcap");
    auto r = cs.filter ? export_capture_subset(*cs.filter, c.source_path, c.index_path, out)
                       : export_capture(c.source_path, c.index_path, out);
    ASSERT_TRUE(r) << cs.name << ": " << r.error().message;
    EXPECT_EQ(r->packets_written, cs.written) << cs.name;
    EXPECT_EQ(r->packets_dropped, cs.dropped) << cs.name;
    EXPECT_EQ(r->packets_changed, cs.changed) << cs.name;
    EXPECT_EQ(codes(r->warnings), cs.warnings) << cs.name;
    EXPECT_EQ(r->bytes_written, fs::file_size(out)) << cs.name;
    if (cs.written == 0) {
      // An empty export is still a valid file: just the 24-byte header, whose link type at offset
      // 20 comes from the source although no record follows.
      EXPECT_EQ(r->bytes_written, 24u) << cs.name;
      std::uint32_t link = 0;
      std::memcpy(&link, pcaptest::read_file(out).data() + 20, 4);
      EXPECT_EQ(link, cs.link_type) << cs.name;
    }
    auto dry = export_preflight(c.index_path, cs.filter);
    ASSERT_TRUE(dry) << cs.name;
    EXPECT_EQ(dry->packets, cs.written) << cs.name;
    // The dry run counts records only, so the 24 bytes of the file header are added. It is given
    // the index alone, not the source capture.
    EXPECT_EQ(dry->bytes + 24, r->bytes_written) << cs.name;
    EXPECT_EQ(dry->subset, cs.filter.has_value()) << cs.name;
    EXPECT_EQ(dry->warnings, r->warnings) << cs.name;
  }
}

TEST_F(Export, RuleWarningsFollowTheWrittenPackets) {
  const auto c = capture(4);
  // One warning is tied to packet 3, one to no packet, and the third has a number for its code and
  // is passed over without harm to the other two.
  const std::string preview =
      R"({"matchingPackets":1,"packetsChanged":1,"bytesChanged":0,"checksumRepairs":0,"warnings":[)"
      R"({"code":"rewrite.a","severity":"warning","message":"about 3","packetNumber":3},)"
      R"({"code":"rewrite.b","severity":"warning","message":"general","packetNumber":null},)"
      R"({"code":7}],"summary":{"key":""}})";
  // r0 is disabled and not counted. r2 has a preview that is no JSON, and in r3 the warnings are
  // no list: they give no warnings but still count as applied, so the total is r1, r2 and r3.
  pcaptest::edit_index(c, "insert into edit_rules values ('r1','one',1,'{}','{}','" + preview + "',1);"
                          "insert into edit_rules values ('r0','off',0,'{}','{}','" + preview + "',0);"
                          "insert into edit_rules values ('r2','bad',1,'{}','{}','not json',2);"
                          "insert into edit_rules values ('r3','other',1,'{}','{}','{\"warnings\":{}}',3);");
  auto all = export_capture(c.source_path, c.index_path, dir_.file("all.pcap"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->rules_applied, 3u);
  EXPECT_EQ(codes(all->warnings), (std::vector<std::string>{"export.no-edits", "rewrite.a", "rewrite.b"}));
  PacketFilter first_two;
  // Packets 1 and 2 are written, so the warning about packet 3 goes and the general one stays,
  // while rules_applied still counts three.
  first_two.packetEnd = 2;
  auto subset = export_capture_subset(first_two, c.source_path, c.index_path, dir_.file("sub.pcap"));
  ASSERT_TRUE(subset);
  EXPECT_EQ(subset->rules_applied, 3u);
  EXPECT_EQ(codes(subset->warnings), (std::vector<std::string>{"export.no-edits", "export.subset", "rewrite.b"}));
}

TEST_F(Export, WrittenFilesKeepTheTemporaryFilesMode) {
  const auto c = capture(2);
  const std::string out = dir_.file("mode.pcapng");
  ASSERT_TRUE(export_capture(c.source_path, c.index_path, out));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The output has the owner-only mode of the temporary file that the export writes first and then
  // puts in the target's place.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The extension chooses the format whatever its case, so capitals give pcapng as well.
  const std::string upper = dir_.file("x.PCAPNG");
  ASSERT_TRUE(export_capture(c.source_path, c.index_path, upper));
  pcaptest::expect_capinfos_format(upper, "pcapng");
}

TEST_F(Export, TheExampleCaptureExportsUneditedByteForByte) {
  const std::string source = dir_.file("checkout-incident.pcap");
  ASSERT_TRUE(write_sample_capture(source));
  auto c = index_capture_file(source, dir_.file("idx.sqlite"));
  ASSERT_TRUE(c) << c.error().message;
  const std::string out = dir_.file("x.pcap");
  auto r = export_capture(c->source_path, c->index_path, out);
  ASSERT_TRUE(r) << r.error().message;
  // Equal bytes mean that the file header and the record headers were reproduced too, not just the
  // packet data.
  EXPECT_EQ(pcaptest::read_file(out), pcaptest::read_file(source));
  EXPECT_EQ(r->packets_written, 37u);
  EXPECT_EQ(r->bytes_written, 4731u);
  EXPECT_EQ(codes(r->warnings), (std::vector<std::string>{"export.no-edits"}));
  auto dry = export_preflight(c->index_path, std::nullopt);
  ASSERT_TRUE(dry);
  // 4731 bytes in the file less the 24-byte header.
  EXPECT_EQ(dry->bytes, 4707u);
  const std::string ng = dir_.file("x.PCAPNG");
  auto n = export_capture(c->source_path, c->index_path, ng);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->bytes_written, 5416u);
  EXPECT_EQ(fs::file_size(ng), 5416u);
}

// Simple packet blocks are packets like any other: a capture holding them opens whole and exports whole, and
// the verification reads every one back.
TEST_F(Export, SimplePacketsOpenAndExportWhole) {
  const auto frames = pcaptest::udp_frames(4);
  const auto text = [&](std::size_t i) { return std::string(frames[i].bytes.begin(), frames[i].bytes.end()); };
  pcaptest::PcapngBuilder b;
  // Three of the four packets are simple blocks, which have neither a timestamp nor an interface
  // number. The enhanced one among them makes the import handle both kinds in one section.
  b.section_header().interface(1, 0).simple_packet(text(0)).enhanced_packet(0, 1700000000000001ull, text(1));
  b.simple_packet(text(2)).simple_packet(text(3));
  const std::string source = dir_.file("simple.pcapng");
  b.write(source);
  auto c = index_capture_file(source, dir_.file("simple.sqlite"));
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->facts.packet_count, 4u);
  // tshark counts the source independently of the import, so a packet lost on reading cannot hide
  // behind an equally short export.
  const std::size_t source_packets = lines(pcaptest::run_checker({"tshark", "-r", source})).size();
  EXPECT_EQ(source_packets, 4u);
  for (const char* name : {"out.pcap", "out.pcapng"}) {
    const std::string out = dir_.file(name);
    auto r = export_capture(c->source_path, c->index_path, out);
    ASSERT_TRUE(r) << name << ": " << r.error().message;
    EXPECT_EQ(r->packets_written, 4u) << name;
    EXPECT_EQ(lines(pcaptest::run_checker({"tshark", "-r", out})).size(), source_packets) << name;
    EXPECT_EQ(tshark_fields(out, {"frame.cap_len"}), tshark_fields(source, {"frame.cap_len"})) << name;
    auto v = verify_export_file(*c, out);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_EQ(v->packets_verified, 4u) << name;
    EXPECT_TRUE(v->errors.empty()) << name;
  }
}

// A classic network field with frame-check-sequence bits: the classic export writes it as it was read, the
// pcapng export the link type with the FCS length as if_fcslen; both read back as the same Ethernet packets.
TEST_F(Export, TheFrameCheckSequenceInformationOfTheLinkTypeSurvivesBothExports) {
  pcaptest::ClassicPcapFormat format;
  // The top four bits hold 2, counted in words of 16 bits, so 32 bits of checksum. 0x04000000
  // marks that length as given, and the low bits are link type 1, Ethernet.
  format.link_type = 0x24000001;  // FCS present, two 16-bit words
  pcaptest::ClassicPcapWriter w(format);
  for (const auto& frame : pcaptest::udp_frames(3)) {
    // Four bytes are appended to match the declared length. They are filler and not a computed
    // checksum; the test asks that they come through unchanged.
    w.add(1700000000, 5, std::string(frame.bytes.begin(), frame.bytes.end()) + std::string(4, '\x5a'));
  }
  const std::string source = dir_.file("fcs.pcap");
  w.write(source);
  auto c = index_capture_file(source, dir_.file("fcs.sqlite"));
  ASSERT_TRUE(c) << c.error().message;

  const std::string classic = dir_.file("out.pcap");
  ASSERT_TRUE(export_capture(c->source_path, c->index_path, classic));
  EXPECT_EQ(pcaptest::read_file(classic), pcaptest::read_file(source));
  const std::string ng = dir_.file("out.pcapng");
  ASSERT_TRUE(export_capture(c->source_path, c->index_path, ng));
  // The interface block after the 28-byte section header: link type 1, then if_fcslen (code 13) of 32 bits.
  const std::string bytes = pcaptest::read_file(ng);
  // The checks below read up to byte 28 + 21, so the size is tested first.
  ASSERT_GE(bytes.size(), 28u + 32u);
  EXPECT_EQ(bytes.substr(28 + 8, 2), std::string("\x01\x00", 2));
  // The options begin at offset 16 of the block: code 13 and length 1, each in two little-endian
  // bytes, then the value 0x20, which is 32.
  EXPECT_EQ(bytes.substr(28 + 16, 5), std::string("\x0d\x00\x01\x00\x20", 5));
  for (const std::string& out : {classic, ng}) {
    const std::vector<std::string> fields = {"eth.fcs", "ip.src", "udp.srcport"};
    EXPECT_EQ(tshark_fields(out, fields), tshark_fields(source, fields)) << out;
    auto v = verify_export_file(*c, out);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_EQ(v->packets_verified, 3u) << out;
    EXPECT_TRUE(v->errors.empty()) << out;
  }
  auto plain_v = verify_export_file(*c, classic);
  auto ng_v = verify_export_file(*c, ng);
  ASSERT_TRUE(plain_v && ng_v);
  // The four bytes after the IP packet must not enter its checksums, so the three IPv4 headers
  // still pass, and both formats give the same transport count.
  EXPECT_EQ(plain_v->ipv4_checksums_ok, 3u);
  EXPECT_EQ(ng_v->ipv4_checksums_ok, 3u);
  EXPECT_EQ(plain_v->transport_checksums_ok, ng_v->transport_checksums_ok);
}

}  // namespace

}  // namespace export_test
