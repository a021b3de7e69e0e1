// Export verification: digests against sha256sum, the read-back of good and broken files, the checksum
// counters against tshark, per-packet link types of pcapng exports, the message cap, the I/O failures, the
// report's JSON form, and the example capture's unedited export.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/export.hpp"
#include "pcap/editing/verification.hpp"
#include "pcap/index/store/import.hpp"
#include "support/analysis_fixture.hpp"
#include "support/pcap_writer.hpp"
#include "support/pcapng_builder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace verification_test {

using namespace pcaptest;

class Verification : public TempDirTest {
 protected:
  // A source capture the report hashes (its content does not matter to the checks).
  IndexedCapture source() {
    IndexedCapture c;
    c.source_path = dir_.file("source.pcap");
    // Written on the first call and reused afterwards, so the input digest stays the same
    // throughout a test.
    if (!std::filesystem::exists(c.source_path)) write_file(c.source_path.string(), "source bytes");
    return c;
  }
  std::string classic(const std::string& name, const std::vector<ByteBuffer>& frames, std::uint32_t link = 1) {
    ClassicPcapFormat format;
    format.link_type = link;
    ClassicPcapWriter w(format);
    // Packets are one second apart, which keeps their times in file order.
    for (std::size_t i = 0; i < frames.size(); ++i) w.add(1700000000 + std::uint32_t(i), 0, as_view(frames[i]));
    const std::string path = dir_.file(name);
    w.write(path);
    return path;
  }
  VerificationReport verify(const std::string& path) {
    auto r = verify_export_file(source(), path);
    // EXPECT is used because ASSERT cannot return from a function that yields a value. On failure
    // the caller gets a default report, whose parse_ok is false.
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : VerificationReport{};
  }
};

// The tool prints the digest followed by the file name; the first 64 characters are the hex
// digest.
std::string sha256sum(const std::string& path) { return run_checker({"sha256sum", path}).substr(0, 64); }

// Overwrites the UDP checksum of a finished frame, so nothing recomputes it. The IPv4 header
// checksum does not cover these bytes and stays correct.
ByteBuffer udp_with_checksum(std::uint16_t checksum) {
  ByteBuffer f = udp_frame("10.0.0.1", "10.0.0.2", 1000, 2000, bytes_of("payload"));
  // The Ethernet header takes 14 bytes and the IPv4 header without options 20, and the checksum is
  // 6 bytes into the UDP header: bytes 40 and 41. For 0x1234 they become 0x12 and 0x34.
  f[14 + 20 + 6] = static_cast<std::uint8_t>(checksum >> 8);
  f[14 + 20 + 7] = static_cast<std::uint8_t>(checksum);
  return f;
}

// Breaks the IPv4 header checksum and leaves the UDP one correct, so such a packet counts as bad
// in one counter and good in the other. The port makes the frames differ.
ByteBuffer bad_ipv4_header(std::uint16_t port) {
  return ethernet(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), port, 53, bytes_of("x"), Checksum::Correct,
                           Checksum::Broken),
                  0x0800);
}

TEST_F(Verification, DigestsOfEmptyAndWrittenFiles) {
  const std::string empty = dir_.file("empty");
  write_file(empty, "");
  auto digest = sha256_file_hex(empty);
  ASSERT_TRUE(digest);
  // This is the SHA-256 of zero bytes: an empty file has a digest and is not an error.
  EXPECT_EQ(*digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string big = dir_.file("big");
  // 200004 bytes are three full chunks of 65536 and a last one of 3396. The different ending makes
  // the digest depend on that short chunk.
  write_file(big, std::string(200000, 'q') + "tail");  // several 64 KiB chunks and a short last one
  EXPECT_EQ(*sha256_file_hex(big), sha256sum(big));
  auto missing = sha256_file_hex(dir_.file("absent"));
  ASSERT_FALSE(missing);
  // The exact text is checked as well as the kind, so rewording the I/O error breaks this test.
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST_F(Verification, ReadBackAndCounters) {
  std::vector<ByteBuffer> bad_headers;
  // Twenty is chosen to exceed the 16 messages that a report keeps.
  for (std::uint16_t i = 0; i < 20; ++i) bad_headers.push_back(bad_ipv4_header(static_cast<std::uint16_t>(100 + i)));
  struct Case {
    const char* name;
    std::vector<ByteBuffer> frames;
    std::uint64_t v4_ok, v4_bad, l4_ok, l4_bad;
    std::size_t messages;
  };
  // A zero UDP checksum over IPv4 means the sender computed none, so it counts as good. In the
  // last row the counter reaches 20 while the messages stop at 16, and the UDP sums still count as
  // 20 good ones.
  const Case cases[] = {
      {"header only", {}, 0, 0, 0, 0, 0},
      {"UDP over IPv4 with checksum 0 is valid", {udp_with_checksum(0)}, 1, 0, 1, 0, 0},
      {"a wrong UDP checksum", {udp_with_checksum(0x1234)}, 1, 0, 0, 1, 1},
      {"ARP counts in no checksum counter",
       {ethernet(arp(1, kMacA, ip4("10.0.0.1"), {}, ip4("10.0.0.2")), 0x0806)}, 0, 0, 0, 0, 0},
      {"twenty bad IPv4 headers", bad_headers, 0, 20, 20, 0, 16},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so each one replaces the previous capture before it is
    // verified.
    const std::string path = classic("out.pcap", c.frames);
    const VerificationReport r = verify(path);
    // Bad checksums do not clear parse_ok, which says whether the file could be read back as a
    // capture.
    EXPECT_TRUE(r.parse_ok) << c.name;
    EXPECT_EQ(r.packets_verified, c.frames.size()) << c.name;
    EXPECT_EQ(r.ipv4_checksums_ok, c.v4_ok) << c.name;
    EXPECT_EQ(r.ipv4_checksums_bad, c.v4_bad) << c.name;
    EXPECT_EQ(r.transport_checksums_ok, c.l4_ok) << c.name;
    EXPECT_EQ(r.transport_checksums_bad, c.l4_bad) << c.name;
    EXPECT_EQ(r.errors.size(), c.messages) << c.name;
    EXPECT_EQ(r.output_sha256, sha256sum(path)) << c.name;
    EXPECT_EQ(r.input_sha256, sha256sum(source().source_path.string())) << c.name;
    EXPECT_EQ(r.output_bytes, std::filesystem::file_size(path)) << c.name;
  }
  const VerificationReport twenty = verify(classic("twenty.pcap", bad_headers));
  // Packets are numbered from 1, and the cap keeps the earliest messages: the last one names
  // packet 16, not packet 20.
  EXPECT_EQ(twenty.errors.front(), "packet #1 has invalid IPv4 header checksum");
  EXPECT_EQ(twenty.errors.back(), "packet #16 has invalid IPv4 header checksum");
  const VerificationReport l4 = verify(classic("l4.pcap", {udp_with_checksum(0x1234)}));
  EXPECT_EQ(l4.errors, std::vector<std::string>{"packet #1 has invalid L4 transport checksum"});
}

TEST_F(Verification, FilesThatAreNoCaptureGiveAReport) {
  ClassicPcapWriter w;
  // Two whole packets are added so that the cut of five bytes falls in the second record and
  // leaves the first intact.
  w.add(1, 0, as_view(udp_with_checksum(0))).add(2, 0, as_view(udp_with_checksum(0)));
  PcapngBuilder bad_block;
  // A pcapng block length must be a multiple of four, which 13 is not.
  bad_block.section_header().block(1, std::string(20, '\0'), PcapngFraming{std::uint32_t{13}, std::nullopt});
  // The seven-byte case passes its length explicitly because the literal contains a zero byte,
  // where a plain conversion would stop. It begins like a classic pcap file but ends inside the
  // file header.
  const std::pair<const char*, std::string> files[] = {
      {"cut mid-record", w.cut(w.bytes().size() - 5)},
      {"garbage", std::string(100, 'g')},
      {"seven bytes", std::string("\xd4\xc3\xb2\xa1\x02\x00\x04", 7)},
      {"a pcapng block with a bad length", bad_block.bytes()},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = dir_.file("broken");
    write_file(path, bytes);
    // Unreadable contents still yield a report; an error result is kept for files that cannot be
    // read at all, as the next test shows.
    const VerificationReport r = verify(path);
    EXPECT_FALSE(r.parse_ok) << name;
    // ASSERT is needed here because the lines below index the first message.
    ASSERT_EQ(r.errors.size(), 1u) << name;
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix. The size check after it demands that a cause follows.
    EXPECT_EQ(r.errors[0].rfind("post-export parse failed: ", 0), 0u) << name << ": " << r.errors[0];
    EXPECT_GT(r.errors[0].size(), std::string("post-export parse failed: ").size()) << name;
    // Holds for the cut file too, although its first packet is whole: a failed parse reports no
    // partial counts.
    EXPECT_EQ(r.packets_verified, 0u) << name;
    EXPECT_EQ(r.ipv4_checksums_ok + r.transport_checksums_ok, 0u) << name;
    // The digest and the size cover the raw bytes, so they are filled in even when parsing fails.
    EXPECT_EQ(r.output_sha256, sha256sum(path)) << name;
    EXPECT_EQ(r.output_bytes, bytes.size()) << name;
  }
}

TEST_F(Verification, UnreadableFilesAreErrors) {
  const std::string good = classic("good.pcap", {udp_with_checksum(0)});
  IndexedCapture no_source;
  no_source.source_path = dir_.file("absent.pcap");
  // The output file is good here, so the failure must come from the absent source, which the
  // report has to hash.
  EXPECT_FALSE(verify_export_file(no_source, good));
  auto no_output = verify_export_file(source(), dir_.file("absent-out.pcap"));
  ASSERT_FALSE(no_output);
  EXPECT_EQ(no_output.error().kind, ErrorKind::Io);
  EXPECT_FALSE(verify_export_file(source(), dir_.path()));  // a folder reads as no file
}

// tshark with IPv4, TCP and UDP checksum validation on must find as many bad checksums as we do.
TEST_F(Verification, BadCountsMatchTshark) {
  std::vector<ByteBuffer> frames;
  for (int i = 0; i < 12; ++i) {
    // The header is broken in frames 0, 3, 6 and 9 and the transport checksum in frames 1, 5 and
    // 9. That gives the 4 and 3 expected below, with frame 9 bad in both.
    const bool bad_ip = i % 3 == 0, bad_l4 = i % 4 == 1;
    const Checksum ip = bad_ip ? Checksum::Broken : Checksum::Correct;
    const Checksum l4 = bad_l4 ? Checksum::Broken : Checksum::Correct;
    if (i % 2)
      frames.push_back(ethernet(ipv4_tcp(ipv4_fields("10.0.0.1", "10.0.0.2"), tcp_fields(1, 2, tcp_flags::kTcpAck),
                                         bytes_of("data"), l4, ip),
                                0x0800));
    else
      frames.push_back(
          ethernet(ipv4_udp(ipv4_fields("10.0.0.3", "10.0.0.4"), 7, 9, bytes_of("datagram"), l4, ip), 0x0800));
  }
  const std::string path = classic("mixed.pcap", frames);
  const VerificationReport r = verify(path);
  const auto count = [&](const std::string& filter) {
    const std::string out = run_checker({"tshark", "-n", "-r", path, "-o", "ip.check_checksum:TRUE", "-o",
                                         "tcp.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE", "-Y", filter});
    // tshark prints one line for each frame that passes the filter, so the newlines are the count.
    return static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n'));
  };
  EXPECT_EQ(r.ipv4_checksums_bad, count("ip.checksum.status == 0"));
  EXPECT_EQ(r.transport_checksums_bad, count("tcp.checksum.status == 0 || udp.checksum.status == 0"));
  // The fixed numbers keep the comparison from passing when both sides find nothing.
  EXPECT_EQ(r.ipv4_checksums_bad, 4u);
  EXPECT_EQ(r.transport_checksums_bad, 3u);
}

// Each packet is judged with its own interface's link type.
TEST_F(Verification, PcapngWithEthernetAndRawIpPackets) {
  const ByteBuffer frame = udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("abc"));
  const ByteBuffer raw(frame.begin() + 14, frame.end());
  PcapngBuilder b;
  // Interfaces are numbered in the order they are added: 0 is Ethernet (1) and 1 is raw IP (101).
  b.section_header().interface(1).interface(101);
  // The interfaces alternate 0, 1, 0, so using one link type for the whole file would misread at
  // least one packet.
  b.enhanced_packet(0, 1, as_view(frame)).enhanced_packet(1, 2, as_view(raw)).enhanced_packet(0, 3, as_view(frame));
  const std::string path = dir_.file("mixed.pcapng");
  b.write(path);
  const VerificationReport r = verify(path);
  EXPECT_TRUE(r.parse_ok);
  EXPECT_EQ(r.packets_verified, 3u);
  EXPECT_EQ(r.ipv4_checksums_ok, 3u);
  EXPECT_EQ(r.transport_checksums_ok, 3u);
  EXPECT_EQ(r.ipv4_checksums_bad + r.transport_checksums_bad, 0u);
}

TEST_F(Verification, ReportJsonInsideADocument) {
  VerificationReport r;
  r.input_sha256 = std::string(64, 'a');
  r.output_sha256 = std::string(64, 'b');
  r.output_bytes = 4731;
  r.packets_verified = 37;
  r.ipv4_checksums_ok = 30;
  r.ipv4_checksums_bad = 1;
  r.transport_checksums_ok = 28;
  r.transport_checksums_bad = 2;
  r.parse_ok = true;
  // The quotes in the second message check that strings are escaped.
  r.errors = {"packet #3 has invalid IPv4 header checksum", "packet #\"9\""};
  std::string out;
  json::Writer w(out, json::Layout::Pretty);
  w.begin_object();
  w.key("verification");
  // The serializer writes a value and the caller writes the key, so a report can be placed
  // anywhere in a document.
  ASSERT_TRUE(serialize_verification_report(r, w));
  w.key("empty");
  // A default report shows that unset fields are still written and that an empty error list prints
  // as [] on one line.
  ASSERT_TRUE(serialize_verification_report(VerificationReport{}, w));
  w.end_object();
  const std::string a(64, 'a'), b(64, 'b');
  // The comparison is exact, so the order of the keys, their spelling and the indentation are all
  // fixed by it.
  EXPECT_EQ(out, "{\n"
                 "  \"verification\": {\n"
                 "    \"inputSha256\": \"" + a + "\",\n"
                 "    \"outputSha256\": \"" + b + "\",\n"
                 "    \"outputBytes\": 4731,\n"
                 "    \"packetsVerified\": 37,\n"
                 "    \"ipv4ChecksumsOk\": 30,\n"
                 "    \"ipv4ChecksumsBad\": 1,\n"
                 "    \"transportChecksumsOk\": 28,\n"
                 "    \"transportChecksumsBad\": 2,\n"
                 "    \"parseOk\": true,\n"
                 "    \"errors\": [\n"
                 "      \"packet #3 has invalid IPv4 header checksum\",\n"
                 "      \"packet #\\\"9\\\"\"\n"
                 "    ]\n"
                 "  },\n"
                 "  \"empty\": {\n"
                 "    \"inputSha256\": \"\",\n"
                 "    \"outputSha256\": \"\",\n"
                 "    \"outputBytes\": 0,\n"
                 "    \"packetsVerified\": 0,\n"
                 "    \"ipv4ChecksumsOk\": 0,\n"
                 "    \"ipv4ChecksumsBad\": 0,\n"
                 "    \"transportChecksumsOk\": 0,\n"
                 "    \"transportChecksumsBad\": 0,\n"
                 "    \"parseOk\": false,\n"
                 "    \"errors\": []\n"
                 "  }\n"
                 "}");
}

TEST_F(Verification, TheExampleCapturesUneditedExport) {
  const std::string sample = dir_.file("checkout-incident.pcap");
  ASSERT_TRUE(write_sample_capture(sample));
  auto c = index_capture_file(sample, dir_.file("idx.sqlite"));
  ASSERT_TRUE(c) << c.error().message;
  const std::string out = dir_.file("export.pcap");
  // No edits are made between indexing and export, so the packets should come out unchanged.
  ASSERT_TRUE(export_capture(c->source_path, c->index_path, out));
  auto r = verify_export_file(*c, out);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->parse_ok);
  EXPECT_EQ(r->packets_verified, 37u);
  EXPECT_EQ(r->ipv4_checksums_bad, 0u);
  EXPECT_EQ(r->transport_checksums_bad, 0u);
  EXPECT_TRUE(r->errors.empty());
  // Equal digests mean that the export is byte for byte the source file, which is stricter than
  // the packet and checksum counts above.
  EXPECT_EQ(r->input_sha256, r->output_sha256);
}

}  // namespace verification_test
}  // namespace pcap
