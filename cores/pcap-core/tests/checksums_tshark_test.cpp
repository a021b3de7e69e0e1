// tshark as the independent judge of the checksum code and of the detail decoder: captures generated here over
// every supported link type, with right, wrong, absent and unverifiable checksums, are read by tshark and by
// our code, and both must say the same; after the repair tshark must find every applicable checksum good.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pcap/editing/checksums.hpp"
#include "pcap/index/store/decode.hpp"
#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pcap {
namespace checksums_tshark_test {

using CS = ChecksumState;

using Bytes = std::vector<std::uint8_t>;
using pcaptest::Checksum;

Bytes filler(std::size_t n, unsigned seed) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(i * 7 + seed);
  return out;
}

// The IP packets of the fixture, before the link header, made by the test builders (right checksums unless a
// case asks for a broken one).
struct IpCase {
  const char* what;
  Bytes packet;
};

std::vector<IpCase> ip_cases() {
  using namespace pcaptest;
  const auto v4 = [](std::uint16_t flags_and_fragment = 0x4000) {
    Ipv4Fields f = ipv4_fields("10.1.2.3", "192.0.2.77");
    f.flags_and_fragment = flags_and_fragment;
    return f;
  };
  const Ipv6Address a6 = ip6("2001:db8::1"), b6 = ip6("2001:db8:0:1::2");
  const TcpFields tcp = tcp_fields(40000, 443, tcp_flags::kTcpPsh | tcp_flags::kTcpAck, 512, 1000, 2000);
  const Bytes data = filler(80, 1);
  Bytes udp4_zero = ipv4_udp(v4(), 5000, 53, data);
  udp4_zero[26] = udp4_zero[27] = 0;
  Bytes udp6_zero = ipv6_udp(a6, b6, 5001, 5353, data);
  udp6_zero[46] = udp6_zero[47] = 0;
  return {
      {"tcp4", ipv4_tcp(v4(), tcp, data)},
      {"udp4", ipv4_udp(v4(), 5000, 53, data)},
      {"tcp6", ipv6_tcp(a6, b6, tcp, data)},
      {"udp6", ipv6_udp(a6, b6, 5001, 5353, data)},
      {"bad ip header", ipv4_tcp(v4(), tcp, data, Checksum::Correct, Checksum::Broken)},
      {"bad tcp4", ipv4_tcp(v4(), tcp, data, Checksum::Broken)},
      {"bad udp4", ipv4_udp(v4(), 5000, 53, data, Checksum::Broken)},
      {"udp4 zero", udp4_zero},
      {"bad tcp6", ipv6_tcp(a6, b6, tcp, data, Checksum::Broken)},
      {"udp6 zero", udp6_zero},
      {"first fragment", ipv4_tcp(v4(0x2000), tcp, data)},
      {"later fragment", ipv4(v4(0x00b9), filler(64, 2))},
      {"bad first fragment", ipv4_udp(v4(0x2000), 5000, 53, data, Checksum::Broken)},
  };
}

Bytes with_link(std::uint32_t link, const Bytes& packet, bool big_endian_family = false) {
  const bool v6 = (packet[0] >> 4) == 6;
  const std::uint16_t type = v6 ? 0x86DD : 0x0800;
  switch (link) {
    case pcaptest::kLinkNull: return pcaptest::null_loopback(packet, v6 ? 30 : 2, big_endian_family);
    case pcaptest::kLinkEthernet: return pcaptest::ethernet(packet, type);
    case pcaptest::kLinkSll: return pcaptest::sll(packet, type);
    case pcaptest::kLinkSll2: return pcaptest::sll2(packet, type);
    default: return packet;
  }
}

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string write_capture(const std::string& path, std::uint32_t link, const std::vector<Bytes>& frames,
                          const std::vector<std::uint32_t>& original = {}) {
  pcaptest::ClassicPcapFormat format;
  format.link_type = link;
  pcaptest::ClassicPcapWriter writer(format);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    writer.add(1700000000 + std::uint32_t(i), 0, as_text(frames[i]),
               original.empty() ? std::nullopt : std::optional<std::uint32_t>(original[i]));
  }
  writer.write(path);
  return path;
}

std::vector<std::vector<std::string>> tshark_rows(const std::string& path, const std::vector<std::string>& fields,
                                                  const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {"tshark", "-n", "-r", path};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-T", "fields", "-E", "occurrence=a", "-E", "aggregator=,"});
  for (const auto& f : fields) argv.insert(argv.end(), {"-e", f});
  std::istringstream out(pcaptest::run_checker(argv));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> row;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      row.push_back(line.substr(start, tab - start));
    }
    row.push_back(line.substr(start));
    rows.push_back(row);
  }
  return rows;
}

// tshark's checksum status as our state: 1 Good and 3 Not present are valid, 0 Bad and 4 Illegal invalid,
// 2 Unverified and no field at all not applicable.
CS tshark_state(const std::string& status) {
  if (status == "1" || status == "3") return CS::Valid;
  if (status == "0" || status == "4") return CS::Invalid;
  return CS::NotApplicable;
}

const std::vector<std::string> kChecksumOptions = {"-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE",
                                                   "-o", "udp.check_checksum:TRUE", "-o", "ip.defragment:FALSE"};
const std::vector<std::string> kChecksumFields = {"ip.checksum.status", "tcp.checksum.status", "udp.checksum.status"};

struct Fixture {
  std::uint32_t link;
  std::vector<Bytes> frames;
  std::vector<std::string> names;
};

Fixture fixture(std::uint32_t link) {
  Fixture f{link, {}, {}};
  for (const IpCase& c : ip_cases()) {
    f.frames.push_back(with_link(link, c.packet));
    f.names.push_back(c.what);
    if (link == 0) {
      f.frames.push_back(with_link(link, c.packet, true));
      f.names.push_back(std::string(c.what) + " (big-endian family)");
    }
    if (link == 1) {
      const bool v6 = (c.packet[0] >> 4) == 6;
      f.frames.push_back(pcaptest::ethernet(c.packet, v6 ? 0x86DD : 0x0800, {{0x8100, 100, 1, false}}));
      f.names.push_back(std::string(c.what) + " (VLAN)");
    }
  }
  return f;
}

// The one place where we part from tshark on purpose: an IPv6 UDP checksum of 0 in a packet cut short. tshark
// calls it illegal from the field alone; we call it not applicable like every transport checksum whose bytes
// are not all present, so that a repaired packet never checks invalid for a checksum nobody can compute.
bool cut_ipv6_udp_zero(const std::string& name, bool cut) { return cut && name.starts_with("udp6 zero"); }

void expect_tshark_agrees(const std::string& path, std::uint32_t link, const std::vector<Bytes>& frames,
                          const std::vector<std::string>& names, bool cut) {
  auto rows = tshark_rows(path, kChecksumFields, kChecksumOptions);
  ASSERT_EQ(rows.size(), frames.size()) << path;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PacketChecksumStatus ours = check_packet_checksums(link, frames[i]);
    const std::string& transport_status = rows[i][1].empty() ? rows[i][2] : rows[i][1];
    EXPECT_EQ(ours.ipv4_header, tshark_state(rows[i][0])) << "link " << link << ": " << names[i];
    if (cut_ipv6_udp_zero(names[i], cut) && transport_status == "4") {
      EXPECT_EQ(ours.transport, CS::NotApplicable);
      continue;
    }
    EXPECT_EQ(ours.transport, tshark_state(transport_status)) << "link " << link << ": " << names[i];
  }
}

class ChecksumsTshark : public pcaptest::TempDirTest {};

// One capture per link type, each its own test so that they run in parallel.
class ChecksumsTsharkLink : public pcaptest::TempDirTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ChecksumsTsharkLink, CheckAgreesAndRepairIsGood) {
  Fixture f = fixture(GetParam());
  const std::string base = "link" + std::to_string(f.link);
  const std::string original = write_capture(dir_.file(base + ".pcap"), f.link, f.frames);
  expect_tshark_agrees(original, f.link, f.frames, f.names, false);

  // A copy cut by editcap to 60 bytes a packet: the transport checksums become unverifiable.
  const std::string cut_path = dir_.file(base + "-cut.pcap");
  pcaptest::run_checker({"editcap", "-s", "60", original, cut_path});
  std::vector<Bytes> cut;
  std::vector<std::uint32_t> lengths;
  for (const Bytes& frame : f.frames) {
    cut.emplace_back(frame.begin(), frame.begin() + std::min<std::size_t>(60, frame.size()));
    lengths.push_back(std::uint32_t(frame.size()));
  }
  expect_tshark_agrees(cut_path, f.link, cut, f.names, true);

  // After the repair every applicable checksum is good; fragments and cut packets keep their transport bytes.
  for (auto* frames : {&f.frames, &cut}) {
    std::vector<Bytes> before = *frames;
    for (Bytes& frame : *frames) repair_checksums_in_packet(1, f.link, frame);
    const bool is_cut = frames == &cut;
    const std::string path = write_capture(dir_.file(base + (is_cut ? "-cut" : "") + "-repaired.pcap"), f.link,
                                           *frames, is_cut ? lengths : std::vector<std::uint32_t>{});
    auto rows = tshark_rows(path, kChecksumFields, kChecksumOptions);
    ASSERT_EQ(rows.size(), frames->size());
    for (std::size_t i = 0; i < frames->size(); ++i) {
      const PacketChecksumStatus ours = check_packet_checksums(f.link, (*frames)[i]);
      const std::string& transport_status = rows[i][1].empty() ? rows[i][2] : rows[i][1];
      const std::string what = base + ": " + f.names[i] + (is_cut ? " (cut)" : "");
      EXPECT_NE(ours.ipv4_header, CS::Invalid) << what;
      EXPECT_NE(ours.transport, CS::Invalid) << what;
      EXPECT_EQ(ours.ipv4_header, tshark_state(rows[i][0])) << what;
      if (!cut_ipv6_udp_zero(f.names[i], is_cut) || transport_status != "4") {
        EXPECT_EQ(ours.transport, tshark_state(transport_status)) << what;
      }
      if (ours.ipv4_header != CS::NotApplicable) {
        EXPECT_EQ(rows[i][0], "1") << what;
      }
      if (ours.transport == CS::NotApplicable) {
        // Only the IPv4 header checksum (bytes 10 and 11 of the IP header) may have changed.
        const Bytes& a = before[i];
        const Bytes& b = (*frames)[i];
        std::size_t diffs = 0;
        for (std::size_t k = 0; k < a.size(); ++k) diffs += a[k] != b[k];
        EXPECT_LE(diffs, 2u) << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, ChecksumsTsharkLink, ::testing::Values(0u, 1u, 101u, 113u, 276u));

TEST_F(ChecksumsTshark, DecoderFieldsMatchTshark) {
  // A mixed Ethernet capture: IPv4 TCP, a double-tagged DNS response (two 0x8100 tags: tshark shows 0x88A8
  // tags under another field name), IPv6 TCP with a TLS ClientHello, IPv4 UDP.
  using namespace pcaptest;
  const std::vector<Bytes> frames = {
      ethernet(ipv4_tcp(ipv4_fields("10.1.2.3", "192.0.2.77"), tcp_fields(40000, 80, tcp_flags::kTcpSyn, 1024,
                                                                           0xdead0007),
                        {}),
               0x0800),
      ethernet(ipv4_udp(ipv4_fields("192.0.2.53", "10.1.2.3"), 53, 40001,
                        dns_response(0xbeef, "shop.example.internal", 3, std::nullopt)),
               0x0800, {{0x8100, 100, 0, false}, {0x8100, 10, 5, true}}),
      ethernet(ipv6_tcp(ip6("2001:db8::1"), ip6("::ffff:10.0.0.1"), tcp_fields(40002, 443, tcp_flags::kTcpPsh),
                        tls_client_hello("shop.example.internal")),
               0x86DD),
      ethernet(ipv4_udp(ipv4_fields("10.9.8.7", "10.1.2.3"), 1234, 5678, filler(33, 4)), 0x0800),
  };
  const std::string path = write_capture(dir_.file("mixed.pcap"), 1, frames);
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> fields = {
      {"ip.src", {"IPv4", "src"}},          {"ipv6.src", {"IPv6", "src"}},    {"ip.ttl", {"IPv4", "ttl"}},
      {"vlan.id", {"VLAN", "id"}},          {"tcp.srcport", {"TCP", "src_port"}}, {"tcp.seq_raw", {"TCP", "seq"}},
      {"udp.length", {"UDP", "length"}},    {"dns.id", {"DNS", "id"}},
      {"tls.handshake.extensions_server_name", {"TLS", "sni"}},
  };
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.first);
  auto rows = tshark_rows(path, names, {"-d", "tcp.port==443,tls"});
  ASSERT_EQ(rows.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const DecodedLayers layers = decode_packet_layers(1, frames[i]);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      std::string ours;
      for (const DecodedLayer& layer : layers) {
        if (layer.name != fields[k].second.first) continue;
        for (const DecodedField& field : layer.fields) {
          if (field.name != fields[k].second.second) continue;
          if (!ours.empty()) ours += ',';
          ours += field.value;
        }
      }
      EXPECT_EQ(ours, rows[i][k]) << "packet " << i + 1 << " " << fields[k].first;
    }
  }
}

}  // namespace checksums_tshark_test
}  // namespace pcap
