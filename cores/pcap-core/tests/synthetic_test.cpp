// The test builders and the synthetic capture generator, checked by tshark: correct checksums by default,
// broken ones on request, the generated mix and its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "pcap/capture/annotation.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace synthetic_test {

namespace {

using namespace pcaptest;
using namespace pcaptest::tcp_flags;

// Copies by range, so zero bytes inside a frame do not end the string.
std::string as_text(const ByteBuffer& b) { return std::string(b.begin(), b.end()); }

// tshark's checksum statuses of every frame ("1" good, "0" bad), as one line per frame.
std::vector<std::string> checksum_statuses(const std::string& path) {
  // The checksum options make tshark verify the sums instead of leaving them unverified. A
  // protocol that a frame lacks leaves its column empty, so a good TCP frame reads as 1, 1 and two
  // empty columns. Taking the first occurrence keeps one value in a column.
  std::istringstream lines(run_checker({"tshark", "-n", "-r", path, "-o", "ip.check_checksum:TRUE", "-o",
                                        "tcp.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE", "-T", "fields", "-E", "occurrence=f", "-e",
                                        "ip.checksum.status", "-e", "tcp.checksum.status", "-e",
                                        "udp.checksum.status", "-e", "icmp.checksum.status"}));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

class Builders : public TempDirTest {};

// The frames go through a capture file to tshark, so the builders' checksum code is not judged by
// itself.
TEST_F(Builders, ChecksumsAreCorrectByDefaultAndBrokenOnRequest) {
  const Ipv6Address a6 = ip6("fd00::1");
  const Ipv6Address b6 = ip6("fd00::2");
  Ipv4Fields with_options = ipv4_fields("10.1.1.1", "10.1.1.2");
  with_options.options = {0x94, 0x04, 0, 0, 0x01};  // padded to 8 bytes
  // The payloads of one and three bytes make the checksum cover an odd length, where the last byte
  // has to be padded to a 16-bit word. The list also covers IP options, a VLAN tag, both IP
  // versions and ICMP.
  const std::vector<ByteBuffer> good = {
      ethernet(ipv4_tcp(with_options, tcp_fields(1, 2, kTcpSyn), bytes_of("odd")), 0x0800, {{0x8100, 7}}),
      ethernet(ipv4_udp(ipv4_fields("10.1.1.1", "10.1.1.2"), 3, 4, bytes_of("x")), 0x0800),
      ethernet(ipv6_tcp(a6, b6, tcp_fields(5, 6, kTcpAck), bytes_of("abc")), 0x86DD),
      ethernet(ipv6_udp(a6, b6, 7, 8, bytes_of("abcd")), 0x86DD),
      ethernet(ipv4(ipv4_fields("10.1.1.1", "10.1.1.2", 1), icmp(8, 0, bytes_of("ping"))), 0x0800),
  };
  // One checksum is broken in each frame. The IPv4 builders take the transport checksum mode first
  // and the header mode second, so the second entry has a good UDP sum and a bad IPv4 header.
  const std::vector<ByteBuffer> bad = {
      ethernet(ipv4_tcp(ipv4_fields("10.1.1.1", "10.1.1.2"), tcp_fields(1, 2, kTcpSyn), {}, Checksum::Broken), 0x0800),
      ethernet(ipv4_udp(ipv4_fields("10.1.1.1", "10.1.1.2"), 3, 4, {}, Checksum::Correct, Checksum::Broken), 0x0800),
      ethernet(ipv6_udp(a6, b6, 7, 8, bytes_of("abcd"), Checksum::Broken), 0x86DD),
      ethernet(ipv4(ipv4_fields("10.1.1.1", "10.1.1.2", 1), icmp(8, 0, bytes_of("ping"), Checksum::Broken)), 0x0800),
  };
  ClassicPcapWriter good_file;
  for (const auto& f : good) good_file.add(1, 0, as_text(f));
  good_file.write(dir_.file("good.pcap"));
  for (const std::string& line : checksum_statuses(dir_.file("good.pcap"))) {
    // A status column holds a single digit, so a character search is enough. The second check
    // rejects a line on which nothing was verified.
    EXPECT_EQ(line.find('0'), std::string::npos) << line;
    EXPECT_NE(line.find('1'), std::string::npos) << line;
  }
  ClassicPcapWriter bad_file;
  for (const auto& f : bad) bad_file.add(1, 0, as_text(f));
  bad_file.write(dir_.file("bad.pcap"));
  for (const std::string& line : checksum_statuses(dir_.file("bad.pcap"))) EXPECT_NE(line.find('0'), std::string::npos) << line;
}

TEST_F(Builders, LinkLayersAndFieldsAsTsharkReadsThem) {
  Ipv4Fields fragment = ipv4_fields("192.0.2.1", "192.0.2.2", 17);
  // Sets the more-fragments bit and an offset counted in units of 8 bytes: 185 stands for byte
  // 1480. The 8-byte payload is one whole unit, as a fragment that is not the last must be.
  fragment.flags_and_fragment = 0x2000 | 185;
  TcpFields offset6 = tcp_fields(1000, 80, kTcpSyn | kTcpUrg);
  // A maximum segment size option of 1460 (0x05b4). Its four bytes lengthen the TCP header from 20
  // to the 24 expected below.
  offset6.options = {2, 4, 5, 0xb4};
  struct Case {
    std::uint32_t link_type;
    ByteBuffer frame;
    std::string fields;  // ip.src, ip.frag_offset, tcp.hdr_len, vlan.id, sll.etype|sll.ltype
  };
  ClassicPcapFormat raw;
  raw.link_type = kLinkRaw;
  ClassicPcapWriter raw_file(raw);
  raw_file.add(1, 0, as_text(ipv4(fragment, bytes_of("abcdefgh"))));
  raw_file.add(1, 0, as_text(ipv4_tcp(ipv4_fields("192.0.2.3", "192.0.2.4"), offset6, {})));
  raw_file.write(dir_.file("raw.pcap"));
  // The first packet is a later fragment and carries no TCP header, so its last two columns are
  // empty.
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("raw.pcap"), "-T", "fields", "-e", "ip.src", "-e",
                         "ip.frag_offset", "-e", "tcp.hdr_len", "-e", "tcp.flags.urg"}),
            "192.0.2.1\t185\t\t\n192.0.2.3\t0\t24\t1\n");

  ClassicPcapFormat sll_format;
  sll_format.link_type = kLinkSll;
  ClassicPcapWriter sll_file(sll_format);
  // Destination port 53 is what makes tshark read the payload as DNS and print the query name.
  sll_file.add(1, 0, as_text(sll(ipv4_udp(ipv4_fields("10.0.0.1", "10.0.0.2"), 1, 53, dns_query(9, "a.b")), 0x0800)));
  sll_file.write(dir_.file("sll.pcap"));
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("sll.pcap"), "-T", "fields", "-e", "ip.dst", "-e",
                         "dns.qry.name"}),
            "10.0.0.2\ta.b\n");

  ClassicPcapFormat sll2_format;
  sll2_format.link_type = kLinkSll2;
  ClassicPcapWriter sll2_file(sll2_format);
  sll2_file.add(1, 0, as_text(sll2(ethernet(arp(1, kMacA, ip4("1.2.3.4"), {}, ip4("5.6.7.8")), 0x0806), 0x0806)));
  sll2_file.write(dir_.file("sll2.pcap"));
  // The SLL2 header carries the ARP body directly; the Ethernet wrapper above makes it unreadable as ARP, so
  // tshark sees the protocol field only.
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("sll2.pcap"), "-T", "fields", "-e", "sll.etype"}), "0x0806\n");

  ClassicPcapFormat null_format;
  null_format.link_type = kLinkNull;
  ClassicPcapWriter null_file(null_format);
  // Next header 59 means that nothing follows the IPv6 header, so the empty payload is valid. The
  // 30 is an address family that tshark accepts as IPv6 in the loopback header.
  null_file.add(1, 0, as_text(null_loopback(ipv6(ip6("::1"), ip6("::2"), 59, {}), 30)));
  null_file.write(dir_.file("null.pcap"));
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("null.pcap"), "-T", "fields", "-e", "ipv6.dst"}), "::2\n");

  ClassicPcapWriter vlan_file;
  // The outer 0x88A8 tag is reported in the ieee8021ad fields and the inner 0x8100 tag in vlan.id,
  // which gives 100, 3, 1 and 200. The payload is no IPv4 packet, but this check reads nothing
  // beyond the tags.
  vlan_file.add(1, 0,
                as_text(ethernet(tls_record(23, 0x0303, bytes_of("x")), 0x0800,
                                 {{0x88A8, 100, 3, true}, {0x8100, 200}})));
  vlan_file.write(dir_.file("vlan.pcap"));
  EXPECT_EQ(run_checker({"tshark", "-n", "-r", dir_.file("vlan.pcap"), "-T", "fields", "-e", "ieee8021ad.id", "-e",
                         "ieee8021ad.priority", "-e", "ieee8021ad.dei", "-e", "vlan.id"}),
            "100\t3\t1\t200\n");
}

TEST_F(Builders, SyntheticCaptureIsSeededMixedAndValid) {
  const std::string path = dir_.file("synthetic.pcap");
  // The values are the packet count, the seed and whether times are in nanoseconds.
  const SyntheticCaptureSummary summary = write_synthetic_capture(path, {2000, 7, false});
  EXPECT_EQ(summary.packets, 2000u);
  EXPECT_EQ(summary.file_bytes, std::filesystem::file_size(path));
  const double average = static_cast<double>(summary.packet_bytes) / 2000.0;
  // The bounds lie 70 bytes either side of 400, so the mix may shift a little without failing
  // while a lost class of large or small packets is likely to show.
  EXPECT_GT(average, 330.0);
  EXPECT_LT(average, 470.0);
  expect_capinfos_format(path, "pcap");

  // The same seed gives the same file; another seed another one.
  write_synthetic_capture(dir_.file("again.pcap"), {2000, 7, false});
  EXPECT_EQ(read_file(path), read_file(dir_.file("again.pcap")));
  write_synthetic_capture(dir_.file("other.pcap"), {2000, 8, false});
  EXPECT_NE(read_file(path), read_file(dir_.file("other.pcap")));

  // The mix holds every protocol the annotation names, and tshark finds no bad checksum.
  std::map<std::string, int> protocols;
  for (const ByteBuffer& frame : synthetic_frames(2000, 7)) {
    pcap::PacketRecordHeader record;
    // The link type must be set for the frame to be read as Ethernet; the record's other fields
    // stay at their defaults.
    record.link_type = 1;
    protocols[pcap::reannotate_packet(record, frame).protocol] += 1;
  }
  // A protocol that never occurred is created here with a count of zero, and so fails the check.
  for (const char* p : {"HTTP", "TCP", "DNS", "UDP", "TLS", "ARP"}) EXPECT_GT(protocols[p], 20) << p;
  const std::vector<std::string> statuses = checksum_statuses(path);
  // Without the count, a capture that tshark read in part could still pass the loop below.
  ASSERT_EQ(statuses.size(), 2000u);
  // No '1' is demanded here because ARP frames have no checksum and give empty columns. ASSERT
  // stops at the first bad frame instead of reporting up to 2000.
  for (const std::string& line : statuses) ASSERT_EQ(line.find('0'), std::string::npos) << line;

  write_synthetic_capture(dir_.file("ns.pcap"), {10, 7, true});
  expect_capinfos_format(dir_.file("ns.pcap"), "nanosecond pcap");

  // As pcapng: the same frames, and tshark reads the same packets and times.
  const std::string ng = dir_.file("synthetic.pcapng");
  const SyntheticCaptureSummary ng_summary = write_synthetic_capture(ng, {2000, 7, true, SyntheticFormat::Pcapng});
  // The packet bytes leave out the container's own overhead, so they agree between the formats
  // while the file sizes are checked separately.
  EXPECT_EQ(ng_summary.packet_bytes, summary.packet_bytes);
  EXPECT_EQ(ng_summary.file_bytes, std::filesystem::file_size(ng));
  expect_capinfos_format(ng, "pcapng");
  const std::vector<std::string> fields = {"-T", "fields", "-e", "frame.cap_len", "-e", "frame.time_epoch"};
  // This file is written on the next line and must exist before tshark runs. It uses nanosecond
  // times like the pcapng file; the first capture has the coarser format and could not serve as
  // the reference for times.
  std::vector<std::string> classic_argv = {"tshark", "-n", "-r", dir_.file("ns-2000.pcap")};
  write_synthetic_capture(dir_.file("ns-2000.pcap"), {2000, 7, true});
  std::vector<std::string> ng_argv = {"tshark", "-n", "-r", ng};
  classic_argv.insert(classic_argv.end(), fields.begin(), fields.end());
  ng_argv.insert(ng_argv.end(), fields.begin(), fields.end());
  // Comparing the whole output checks the number of packets, their order, their captured lengths
  // and their times at once.
  EXPECT_EQ(run_checker(classic_argv), run_checker(ng_argv));
}

}  // namespace

}  // namespace synthetic_test
