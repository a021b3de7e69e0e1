// The example capture: read back with the classic reader, checked by capinfos and tshark, annotated, and
// written through a temporary file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pcap/capture/annotation.hpp"
#include "pcap/capture/classic_pcap.hpp"
#include "pcap/capture/sample_capture.hpp"
#include "pcap/net/token_prefixes.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace sample_capture_test {

namespace {

// What one pass over a capture file yields. The two vectors run in parallel: index i in both
// belongs to frame i + 1.
struct ReadBack {
  pcap::PcapGlobalHeader header;
  std::vector<pcap::PacketRecordHeader> records;
  std::vector<pcap::PacketAnnotation> annotations;
};

// Reads a whole capture with the classic reader and annotates each record on the way. ASSERT
// macros need a void function, so errors are added as failures and whatever was read so far is
// returned; callers check the count before they index.
ReadBack read_back(const std::string& path) {
  ReadBack out;
  auto file = pcap::CaptureFile::open(path);
  if (!file) {
    ADD_FAILURE() << file.error().text();
    return out;
  }
  EXPECT_EQ(pcap::detect_capture_format(*file).value(), pcap::CaptureFormat::ClassicPcap);
  out.header = pcap::read_pcap_global_header(*file).value();
  const std::uint64_t size = file->size().value();
  std::uint64_t previous = 0;
  for (;;) {
    // The reader gets the number of the previous packet, 0 at the start, and the record it returns
    // carries the number for the next round. Without the update of previous at the end of the loop
    // the numbering would not advance.
    auto next = pcap::read_next_pcap_record(*file, out.header, size, previous);
    if (!next) {
      ADD_FAILURE() << next.error().text();
      break;
    }
    // A result without a record is the normal end of the file, unlike the error handled above.
    if (!next->has_value()) break;
    out.records.push_back((*next)->header);
    out.annotations.push_back(pcap::reannotate_packet((*next)->header, (*next)->bytes));
    previous = (*next)->header.packet_number;
  }
  return out;
}

// Runs tshark over the file and returns one row per frame with one column per requested field, in
// the order asked for. The -n option turns name resolution off, so addresses and ports come out as
// numbers.
std::vector<std::vector<std::string>> tshark_fields(const std::string& path, const std::vector<std::string>& fields,
                                                    const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {"tshark", "-n", "-r", path};
  argv.insert(argv.end(), options.begin(), options.end());
  // With occurrence=f a field that occurs several times in a frame gives only its first value, so
  // a column never holds a joined list.
  argv.insert(argv.end(), {"-T", "fields", "-E", "occurrence=f"});
  for (const std::string& f : fields) argv.insert(argv.end(), {"-e", f});
  std::istringstream lines(pcaptest::run_checker(argv));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::size_t start = 0;
    // Each round takes the text before the next tab, and the rest of the line is added after the
    // loop. Empty fields keep their column this way: "a\t\tb" gives "a", "" and "b", and the
    // column count stays equal to the field count.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      row.push_back(line.substr(start, tab - start));
    row.push_back(line.substr(start));
    rows.push_back(row);
  }
  return rows;
}

class SampleCapture : public pcaptest::TempDirTest {
 protected:
  // The file sits two folders deep, and the tests that write the capture first do not create those
  // folders themselves.
  std::string path() const { return dir_.file("index/nested/checkout-incident.pcap"); }
};

TEST_F(SampleCapture, ReadsBackAsThirtySevenFrames) {
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  // The size is the 24-byte file header, 37 record headers of 16 bytes and 4115 bytes of frames:
  // 24 + 592 + 4115 = 4731. Any change to a frame's length has to be carried over here and into
  // the table below.
  EXPECT_EQ(std::filesystem::file_size(path()), 4731u);
  EXPECT_EQ(pcaptest::read_file(path()), std::string(reinterpret_cast<const char*>(pcap::build_sample_capture().data()),
                                                     pcap::build_sample_capture().size()));
  const ReadBack back = read_back(path());
  EXPECT_EQ(back.header.link_type, 1u);
  EXPECT_EQ(back.header.units_per_second, 1000000u);
  EXPECT_FALSE(back.header.byte_swapped);
  EXPECT_EQ(back.header.snaplen, 65535u);
  EXPECT_EQ(back.header.version_major, 2);
  EXPECT_EQ(back.header.version_minor, 4);
  ASSERT_EQ(back.records.size(), 37u);
  // The fractions are microseconds, as units_per_second says, so the capture runs from 0.010 s to
  // 1.805 s after the base second, 1.795 s in all.
  EXPECT_EQ(back.records.front().timestamp_sec, 1732800000u);
  EXPECT_EQ(back.records.front().timestamp_frac, 10000u);
  EXPECT_EQ(back.records.back().timestamp_sec, 1732800001u);
  EXPECT_EQ(back.records.back().timestamp_frac, 805000u);

  // The lengths follow from the headers: 42 is Ethernet plus ARP (14 + 28), 54 a TCP segment
  // without payload over IPv4 (14 + 20 + 20), and 74 the same over IPv6 (14 + 40 + 20).
  std::vector<std::uint32_t> lengths = {42, 42, 87, 103, 91, 91, 91, 91, 91, 91, 54, 54, 54, 151, 54, 54, 54, 54, 400,
                                        400, 400, 54, 265, 54, 54, 74, 74, 133, 114};
  lengths.insert(lengths.end(), 8, 93);
  for (std::size_t i = 0; i < back.records.size(); ++i) {
    EXPECT_EQ(back.records[i].packet_number, i + 1);
    EXPECT_EQ(back.records[i].captured_len, lengths[i]) << "frame " << i + 1;
    // Captured and original length agree, so no frame is cut off by the snap length.
    EXPECT_EQ(back.records[i].original_len, lengths[i]) << "frame " << i + 1;
  }
  pcaptest::expect_capinfos_format(path(), "pcap");
}

TEST_F(SampleCapture, TsharkFindsEveryChecksumGood) {
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  // The three preferences switch checksum validation on; without it tshark reports a checksum as
  // unverified instead of good.
  const auto rows = tshark_fields(path(), {"frame.number", "ip.checksum.status", "tcp.checksum.status",
                                           "udp.checksum.status"},
                                  {"-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-o",
                                   "udp.check_checksum:TRUE"});
  ASSERT_EQ(rows.size(), 37u);
  // Counting the checked columns keeps the test from passing when tshark prints nothing at all. Of
  // 37 frames 2 are ARP and 4 are IPv6, which leaves 31 with an IPv4 header checksum.
  int checked = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
      // An empty column means that the frame does not have that protocol, such as TCP in a UDP
      // frame.
      if (row[i].empty()) continue;
      EXPECT_EQ(row[i], "1") << "frame " << row[0] << " field " << i;  // 1 is "Good"
      ++checked;
    }
  }
  EXPECT_EQ(checked, 31 + 35);  // 31 IPv4 headers; 31 transport checksums over IPv4 and 4 over IPv6
}

TEST_F(SampleCapture, TsharkAddressesAndPortsEqualTheAnnotation) {
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  const ReadBack back = read_back(path());
  ASSERT_EQ(back.annotations.size(), 37u);
  const auto rows = tshark_fields(path(), {"ip.src", "ip.dst", "ipv6.src", "ipv6.dst", "arp.src.proto_ipv4",
                                           "arp.dst.proto_ipv4", "tcp.srcport", "tcp.dstport", "udp.srcport",
                                           "udp.dstport"});
  ASSERT_EQ(rows.size(), 37u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(r.size(), 10u);
    // Picks the first column that is filled, in the order IPv4, IPv6, ARP for addresses and TCP,
    // UDP for ports. The lambda returns a copy, so the temporary string made from "" in the port
    // calls below does not outlive its use.
    const auto first = [](const std::string& a, const std::string& b, const std::string& c) {
      return !a.empty() ? a : !b.empty() ? b : c;
    };
    const pcap::PacketAnnotation& a = back.annotations[i];
    EXPECT_EQ(a.src.value_or(""), first(r[0], r[2], r[4])) << "frame " << i + 1;
    EXPECT_EQ(a.dst.value_or(""), first(r[1], r[3], r[5])) << "frame " << i + 1;
    const std::string sport = first(r[6], r[8], "");
    const std::string dport = first(r[7], r[9], "");
    // A missing port must match an empty column, which is the case for the ARP frames.
    EXPECT_EQ(a.src_port ? std::to_string(*a.src_port) : "", sport) << "frame " << i + 1;
    EXPECT_EQ(a.dst_port ? std::to_string(*a.dst_port) : "", dport) << "frame " << i + 1;
  }
}

TEST_F(SampleCapture, AnnotatesAsTheIncidentTells) {
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  const ReadBack back = read_back(path());
  ASSERT_EQ(back.annotations.size(), 37u);
  const auto& a = back.annotations;
  // Frame numbers start at 1 and the vector at 0, so the table can use the same numbers as tshark.
  const auto protocol_of = [&](std::size_t frame) { return a[frame - 1].protocol; };
  for (std::size_t f : {1, 2}) EXPECT_EQ(protocol_of(f), "ARP");
  for (std::size_t f = 3; f <= 6; ++f) EXPECT_EQ(protocol_of(f), "DNS") << f;
  for (std::size_t f = 7; f <= 10; ++f) EXPECT_EQ(protocol_of(f), "UDP") << f;
  // Frames 11 to 13 are 54 bytes long and have no payload, so a segment can be labelled TLS
  // without carrying a record.
  for (std::size_t f = 11; f <= 15; ++f) EXPECT_EQ(protocol_of(f), "TLS") << f;
  for (std::size_t f = 16; f <= 25; ++f) EXPECT_EQ(protocol_of(f), "HTTP") << f;
  // These two are also bare headers, yet they stay TCP, while the two frames after them carry
  // requests and answers and become HTTP.
  for (std::size_t f : {26, 27}) EXPECT_EQ(protocol_of(f), "TCP");
  for (std::size_t f : {28, 29}) EXPECT_EQ(protocol_of(f), "HTTP");
  for (std::size_t f = 30; f <= 37; ++f) EXPECT_EQ(protocol_of(f), "UDP") << f;

  struct Info {
    std::size_t frame;
    std::string info;
  };
  const Info infos[] = {
      {1, "Who has 172.16.40.9? Tell 10.24.8.14"},
      {2, "172.16.40.9 is at 00:16:3e:7a:8b:9c"},
      {3, "id 0x4120 qd 1 an 0"},
      {4, "id 0x4120 qd 1 an 1"},
      {6, "id 0x4121 qd 1 an 0"},
      {7, "49100 -> 8125 Len=49"},
      {11, "[SYN] Win=64240 Len=0"},
      {12, "[SYN, ACK] Win=65160 Len=0"},
      {14, "record type 22 version 3.1 length 92"},
      {15, "[ACK] Win=65160 Len=0"},
      {19, "POST /v1/checkout/authorize HTTP/1.1"},
      {22, "[ACK] Win=0 Len=0"},
      {23, "HTTP/1.1 504 Gateway Timeout"},
      {25, "[ACK, RST] Win=0 Len=0"},
      {26, "[SYN] Win=64000 Len=0"},
      {28, "GET /healthz HTTP/1.1"},
      {29, "HTTP/1.1 200 OK"},
      {37, "49207 -> 8125 Len=51"},
  };
  // The numbers in the texts agree with the frame lengths checked earlier: frame 7 has 91 - 42 =
  // 49 payload bytes, and frame 14 has 151 - 54 = 97, a 5-byte record header and the 92 bytes it
  // announces.
  for (const Info& i : infos) EXPECT_EQ(a[i.frame - 1].info.value_or(""), i.info) << "frame " << i.frame;
  EXPECT_EQ(a[25].src, "fd00:ac10:24:1::14");
  EXPECT_EQ(a[25].dst, "fd00:ac10:24:1::9");
  // ARP has no IP header, so source and destination are the sender and target addresses from the
  // ARP body.
  EXPECT_EQ(a[0].src, "10.24.8.14");
  EXPECT_EQ(a[0].dst, "172.16.40.9");
}

TEST(SampleCaptureContent, CarriesThePlantedSecretsAndNames) {
  // The capture is searched as one byte string, which finds a text only if it lies unbroken within
  // a frame.
  const pcap::sample::ByteBuffer bytes = pcap::build_sample_capture();
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Authorization: Bearer " + pcap::net::payment_live_secret_key_prefix() + "0b3bfd6b10940fff003f\r\n"),
            std::string::npos);
  EXPECT_EQ(pcap::net::payment_live_secret_key_prefix().size(), 8u);
  // DNS stores a name as labels with length bytes instead of dots, so the dotted text would not be
  // found and the encoded form is searched for.
  const auto missing = pcap::sample::encode_dns_name(pcap::sample::kMissingHost);  // only asked for in DNS
  EXPECT_NE(text.find(std::string(missing.begin(), missing.end())), std::string::npos);
  for (std::string_view name : {pcap::sample::kCheckoutHost, pcap::sample::kPaymentsHost,
                                pcap::sample::kMeshHost, pcap::sample::kWorkerHost, pcap::sample::kCustomerEmail,
                                pcap::sample::kOnCallEmail}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(".internal")) << name;
  }
  EXPECT_EQ(pcap::sample::kDemoZone.size(), 18u);
  EXPECT_EQ(bytes, pcap::build_sample_capture());  // the same bytes every time
}

TEST_F(SampleCapture, SecondWriteReplacesTheFile) {
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  // Other content goes in between the two writes, so the size check shows that the second write
  // really replaced the file.
  pcaptest::write_file(path(), "an older, different file");
  ASSERT_TRUE(pcap::write_sample_capture(path()));
  EXPECT_EQ(std::filesystem::file_size(path()), 4731u);
  // Nothing but the capture is left in the folder.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path()).parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SampleCapture, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string old = "the capture that is open";
  // The old file is put in place before the first capture write, so the folder has to be created
  // here.
  std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
  pcaptest::write_file(path(), old);
  // A file-size limit below the capture's size makes the write itself fail (EFBIG) half way.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. It has to be ignored before the limit is lowered, so that
  // the write returns an error instead.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
  // again without privileges. The 1000 bytes lie well below the capture's 4731.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = pcap::write_sample_capture(path());
  // Limit and handler are restored before the first assertion, because a failing ASSERT returns at
  // once and would leave the limit on for the tests that follow.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, pcap::ErrorKind::Io);
  EXPECT_EQ(result.error().text(), "File too large (os error 27)");
  // The old content survives only if the new bytes are written elsewhere first and take the
  // target's name after the write has succeeded.
  EXPECT_EQ(pcaptest::read_file(path()), old);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path()).parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SampleCapture, TargetThatIsAFolderFailsWithTheOsText) {
  // Creating a folder below the path makes the path itself a folder that is not empty, so no file
  // can take its name.
  std::filesystem::create_directories(path() + "/inside");
  const auto result = pcap::write_sample_capture(path());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, pcap::ErrorKind::Io);
  // Only the presence of a text is checked, since its wording comes from the operating system.
  EXPECT_FALSE(result.error().text().empty());
}

}  // namespace

}  // namespace sample_capture_test
