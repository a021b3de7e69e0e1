// The privacy inventory over imported captures edited with plain SQL: its JSON form, the bounds, scope, drops and
// copies, prefixes, examples, index and file errors, and a cross-check of its counts with tshark.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "pcap/json/write.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "support/effective_capture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace privacy_inventory_test {

namespace {

using namespace pcap;
using namespace pcaptest;
using Buffer = std::vector<std::uint8_t>;

// Puts 42 bytes of headers before the payload: 14 of Ethernet, 20 of IPv4 and 8 of UDP. The byte
// counts expected further down rest on this sum.
Buffer udp_frame(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                 const Buffer& payload) {
  return ethernet(ipv4_udp(ipv4_fields(src, dst), sport, dport, payload), 0x0800);
}

// The segment carries ACK and PSH, as data on an open connection does; no handshake comes before
// it, so each frame must be readable by itself.
Buffer tcp_frame(std::string_view src, std::string_view dst, std::uint16_t sport, std::uint16_t dport,
                 const Buffer& payload) {
  return ethernet(ipv4_tcp(ipv4_fields(src, dst), tcp_fields(sport, dport, tcp_flags::kTcpAck | tcp_flags::kTcpPsh),
                           payload),
                  0x0800);
}

class PrivacyInventoryTest : public TempDirTest {
 protected:
  // Writes the frames to a capture and indexes it. A links list shorter than the frames is
  // allowed: frames past its end are Ethernet, so most tests leave it out.
  IndexedCapture capture(const std::vector<Buffer>& frames, std::vector<std::uint32_t> links = {}) {
    std::vector<FixtureFrame> fixture;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      fixture.push_back({frames[i], i < links.size() ? links[i] : kLinkEthernet});
    }
    // The counter gives every capture its own file name, so a test can hold several at once
    // without one overwriting another.
    return effective_capture(dir_.path().string(), "c" + std::to_string(++count_) + ".pcap", fixture);
  }
  // For scans that must succeed. A failure is recorded with its message and an empty inventory is
  // returned, so tests that expect an error call the scan directly.
  static PrivacyInventory inventory(const IndexedCapture& c, std::uint64_t examples = 5, std::uint64_t limit = 65536,
                                    std::optional<PacketFilter> filter = std::nullopt) {
    // The limit is the number of bytes inspected per packet, and examples is the number kept per
    // category.
    auto r = scan_privacy_inventory(c, filter, examples, limit);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : PrivacyInventory{};
  }
  int count_ = 0;
};

// The category's numeric value is its position in the list, which works because categories without
// findings are listed too. The reference points into inv, so the inventory must outlive it.
const ExposureSummary& exposure(const PrivacyInventory& inv, ExposureCategory c) {
  return inv.exposures.at(static_cast<std::size_t>(c));
}

// Unlike the exposures, this list holds just the kinds that occurred, so it is searched by kind
// and the result may be empty.
std::optional<UnresolvedSummary> unresolved(const PrivacyInventory& inv, UnresolvedKind kind) {
  for (const UnresolvedSummary& u : inv.unresolved) {
    if (u.kind == kind) return u;
  }
  return std::nullopt;
}

TEST_F(PrivacyInventoryTest, JsonFormMatchesTheGoldenText) {
  // A cooked-mode frame, whose 16-byte link header stands where the other frame has 14 bytes of
  // Ethernet. Its IPv4 addresses are still found, although its link type is reported as
  // unsupported.
  Buffer sll_frame = sll(ipv4_udp(ipv4_fields("192.0.2.1", "192.0.2.2"), 1, 2, bytes_of("x")), 0x0800);
  const IndexedCapture c = capture({udp_frame("10.0.0.1", "10.0.0.2", 40000, 9, bytes_of("hello world")),
                                    sll_frame},
                                   {kLinkEthernet, kLinkSll});
  const PrivacyInventory inv = inventory(c);
  std::string out;
  json::Writer w(out, json::Layout::Pretty);
  // The two entries write a key with its value, so they need an open object around them.
  w.begin_object();
  json_entry_privacy_inventory(w, "privacyAfter", inv);
  // An absent inventory is written as null under its key and is not left out.
  json_entry_privacy_inventory(w, "privacyBefore", std::nullopt);
  w.end_object();
  // The byte count is spliced in from the inventory, so the text comparison cannot catch a wrong
  // one; the sum after it does that. The one-letter payload of the second packet is no printable
  // finding.
  const std::string golden = R"js({
  "privacyAfter": {
    "coverage": {
      "status": "partial",
      "scope": "full",
      "effectivePacketsScanned": 2,
      "sourcePacketsScanned": 2,
      "duplicatePacketsScanned": 0,
      "droppedPacketsExcluded": 0,
      "bytesInspected": )js" + std::to_string(inv.coverage.bytes_inspected) + R"js(,
      "packetInspectionLimitBytes": 65536,
      "packetsPrefixTruncated": 0,
      "unresolvedPackets": 1,
      "limitations": [
        {
          "code": "partial.protocol-scope",
          "message": "Decoders inspect Ethernet/VLAN, ARP, IPv4, IPv6, TCP, UDP, DNS question names, HTTP/1 Host, and TLS ClientHello SNI; other protocol bytes are not classified."
        },
        {
          "code": "partial.no-reassembly",
          "message": "IP fragments and TCP streams are not reassembled, so values split across packets can be missed."
        },
        {
          "code": "partial.no-decryption",
          "message": "Encrypted payloads are not decrypted; TLS coverage is limited to visible ClientHello SNI."
        },
        {
          "code": "partial.bounded-prefix",
          "message": "At most 65536 bytes are inspected per effective packet."
        },
        {
          "code": "partial.bounded-examples",
          "message": "At most 5 examples are retained per category; examples are samples, not a complete value list."
        }
      ]
    },
    "exposures": [
      {
        "category": "ipv4_identifier",
        "occurrences": 4,
        "packets": 2,
        "examples": [
          {
            "packetNumber": 1,
            "value": "10.0.0.1"
          },
          {
            "packetNumber": 1,
            "value": "10.0.0.2"
          },
          {
            "packetNumber": 2,
            "value": "192.0.2.1"
          },
          {
            "packetNumber": 2,
            "value": "192.0.2.2"
          }
        ]
      },
      {
        "category": "ipv6_identifier",
        "occurrences": 0,
        "packets": 0,
        "examples": []
      },
      {
        "category": "mac_identifier",
        "occurrences": 2,
        "packets": 1,
        "examples": [
          {
            "packetNumber": 1,
            "value": "02:00:00:00:00:0a"
          },
          {
            "packetNumber": 1,
            "value": "02:00:00:00:00:0b"
          }
        ]
      },
      {
        "category": "dns_name",
        "occurrences": 0,
        "packets": 0,
        "examples": []
      },
      {
        "category": "http_host",
        "occurrences": 0,
        "packets": 0,
        "examples": []
      },
      {
        "category": "tls_sni",
        "occurrences": 0,
        "packets": 0,
        "examples": []
      },
      {
        "category": "printable_payload",
        "occurrences": 1,
        "packets": 1,
        "examples": [
          {
            "packetNumber": 1,
            "value": "hello world"
          }
        ]
      }
    ],
    "unresolved": [
      {
        "kind": "unsupported_link_type",
        "packets": 1,
        "examples": [
          {
            "packetNumber": 2,
            "value": "LINKTYPE_113 (UDP)"
          }
        ]
      }
    ]
  },
  "privacyBefore": null
})js";
  EXPECT_EQ(out, golden);
  // 14 + 20 + 8 + 11 = 53 bytes for the Ethernet packet and 16 + 20 + 8 + 1 = 45 for the other, 98
  // in all.
  EXPECT_EQ(inv.coverage.bytes_inspected, 14u + 20 + 8 + 11 + 16 + 20 + 8 + 1);
}

TEST_F(PrivacyInventoryTest, BoundsScopeDropsCopiesPrefixesAndExamples) {
  // Clamps and the notes that carry them.
  const IndexedCapture empty = capture({});
  // The values passed in and those the scan must actually use.
  struct Clamp {
    std::uint64_t examples, limit, want_examples, want_limit;
  };
  // The limit is held between 256 and 1048576 bytes and the examples at no more than 32. Each row
  // moves at most one of the two, so a failure points to one bound.
  for (const Clamp& k : {Clamp{5, 0, 5, 256}, Clamp{5, 100, 5, 256}, Clamp{5, 5000000, 5, 1048576},
                         Clamp{100, 65536, 32, 65536}}) {
    const PrivacyInventory inv = inventory(empty, k.examples, k.limit);
    EXPECT_EQ(inv.coverage.packet_inspection_limit_bytes, k.want_limit);
    // The notes must quote the values after clamping, or the report would promise more than was
    // inspected.
    EXPECT_EQ(inv.coverage.limitations, inventory_coverage_notes(k.want_examples, k.want_limit));
  }
  EXPECT_EQ(inventory(empty, 100).coverage.limitations[4].message,
            "At most 32 examples are retained per category; examples are samples, not a complete value list.");

  // The empty capture.
  const PrivacyInventory none = inventory(empty);
  // The size is required before the loop indexes seven entries.
  ASSERT_EQ(none.exposures.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    // All categories appear in order with zero counts, even though nothing was scanned.
    EXPECT_EQ(none.exposures[i], (ExposureSummary{static_cast<ExposureCategory>(i), 0, 0, {}}));
  }
  EXPECT_TRUE(none.unresolved.empty());
  EXPECT_EQ(none.coverage.effective_packets_scanned + none.coverage.bytes_inspected, 0u);
  EXPECT_EQ(none.coverage.scope, InventoryScope::Full);
  // Coverage stays partial for an empty capture too, since the decoders' limits hold whatever the
  // input.
  EXPECT_EQ(none.coverage.status, CoverageStatus::Partial);

  // Any filter, even an empty one, gives scope "subset".
  EXPECT_EQ(inventory(empty, 5, 65536, PacketFilter{}).coverage.scope, InventoryScope::Subset);

  // Packets 1 .. 9; 2 is dropped (its copy after 3 and its copies left out), 4 gets two copies of itself.
  std::vector<Buffer> frames;
  // Each packet has its own source address, which makes it traceable in the examples. Packets 3
  // and 9 share a destination so that a repeated value can be tested.
  for (int i = 1; i <= 9; ++i) {
    frames.push_back(udp_frame("10.0.0." + std::to_string(i), i == 3 || i == 9 ? "10.9.9.9" : "10.0.0.99", 1000,
                               2000, bytes_of("\x01")));
  }
  const IndexedCapture c = capture(frames);
  // In a duplicate row the second value is the packet copied and the third the packet the copy
  // follows. The last value tells the two copies of packet 4 apart.
  edit_index(c, "update packets set mark='drop' where packet_number=2;"
                "insert into packet_duplicates values ('a',2,3,1);"
                "insert into packet_duplicates values ('b',4,4,1);"
                "insert into packet_duplicates values ('c',4,4,2);");
  // With no examples allowed, the counts must still be complete.
  const PrivacyInventory inv = inventory(c, 0);
  EXPECT_EQ(inv.coverage.dropped_packets_excluded, 1u);
  EXPECT_EQ(inv.coverage.source_packets_scanned, 8u);
  EXPECT_EQ(inv.coverage.duplicate_packets_scanned, 2u);
  // 9 packets less the dropped one make 8, and the two copies of packet 4 bring it to 10. The copy
  // of packet 2 does not count because its source is dropped.
  EXPECT_EQ(inv.coverage.effective_packets_scanned, 10u);
  EXPECT_EQ(exposure(inv, ExposureCategory::Ipv4Identifier).packets, 10u);
  EXPECT_TRUE(exposure(inv, ExposureCategory::Ipv4Identifier).examples.empty());  // bound 0

  // The kept packets have ten distinct addresses, eight sources and two destinations, so a bound
  // of 32 cuts none off.
  const PrivacyInventory with_examples = inventory(c, 32);
  std::map<std::string, InventoryExample> by_value;
  for (const InventoryExample& x : exposure(with_examples, ExposureCategory::Ipv4Identifier).examples) {
    // An insert that fails means the value was listed twice, so this proves that examples are
    // distinct.
    EXPECT_TRUE(by_value.emplace(x.value, x).second) << x.value;
  }
  EXPECT_EQ(by_value.at("10.9.9.9").packet_number, 3u);  // seen in 3 and 9: one example, from 3
  EXPECT_EQ(by_value.at("10.0.0.4").packet_number, 4u);  // the source's number for its copies
  // The address of the dropped packet must not come back through its duplicate row.
  EXPECT_EQ(by_value.count("10.0.0.2"), 0u);

  // A 1,514-byte packet at the limit 256, and a 300-character printable run.
  const IndexedCapture big = capture({udp_frame("10.0.0.1", "10.0.0.2", 1, 2, Buffer(1514 - 42, 0x41))});
  // 256 is the smallest limit the scan accepts, so the value is used as given.
  const PrivacyInventory cut = inventory(big, 5, 256);
  EXPECT_EQ(cut.coverage.bytes_inspected, 256u);
  EXPECT_EQ(cut.coverage.packets_prefix_truncated, 1u);
  const auto prefix = unresolved(cut, UnresolvedKind::PacketPrefixTruncated);
  // Required before the optional is dereferenced in the next check.
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->examples, (std::vector<InventoryExample>{{"inspected 256 of 1514 packet bytes", 1}}));
  // The cut prefix leaves out "shorter than its declared length"; the transport note stays.
  ASSERT_EQ(cut.unresolved.size(), 2u);
  // After 14 bytes of Ethernet and 20 of IPv4, 222 bytes of the prefix are left for a UDP datagram
  // of 1480, so the transport part is reported as incomplete.
  EXPECT_EQ(cut.unresolved[0].examples, (std::vector<InventoryExample>{{"UDP transport header is incomplete", 1}}));

  std::string run(300, 'r');
  // A different first letter shows that the example starts at the beginning of the run.
  run[0] = 'S';
  const IndexedCapture long_run = capture({udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of(" \t" + run)),
                                           udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of(" \t\r\n "))});
  const PrivacyInventory runs = inventory(long_run);
  const ExposureSummary& printable = exposure(runs, ExposureCategory::PrintablePayload);
  // Two packets were scanned but just one counts: a payload of whitespace alone is no printable
  // finding.
  EXPECT_EQ(printable.occurrences, 1u);
  ASSERT_EQ(printable.examples.size(), 1u);
  // The text is trimmed before it is cut, since it starts at the 'S' and not at the blanks. 159
  // characters and the ellipsis make 160.
  EXPECT_EQ(printable.examples[0].value, run.substr(0, 159) + "\u2026");
  EXPECT_EQ(inventory_example_text(" \t\n "), "");
  // Each tab or line break becomes one space, so the two characters \r\n give two spaces; runs are
  // not collapsed, and blanks at the ends are removed.
  EXPECT_EQ(inventory_example_text(" a\tb\r\nc "), "a b  c");
}

TEST_F(PrivacyInventoryTest, EditedPayloadsAreReadOnlyToTheLimitAndRowFaultsAreHandled) {
  const IndexedCapture c = capture({udp_frame("10.0.0.1", "10.0.0.2", 1, 2, bytes_of("abc")),
                                    udp_frame("10.0.0.3", "10.0.0.4", 1, 2, bytes_of("abc"))});
  // Six MiB of edited payload: only the limit is read; a negative link type reads as 0.
  edit_index(c, "update packets set edited_payload=zeroblob(6291456) where packet_number=1;"
                "update packets set link_type=-5 where packet_number=2;");
  const PrivacyInventory inv = inventory(c, 5, 4096);
  // Packet 1 adds its first 4096 bytes. Packet 2 is below the limit and adds all of its 42 header
  // bytes and 3 payload bytes.
  EXPECT_EQ(inv.coverage.bytes_inspected, 4096u + 45);
  EXPECT_EQ(inv.coverage.packets_prefix_truncated, 1u);
  const auto link = unresolved(inv, UnresolvedKind::UnsupportedLinkType);
  ASSERT_TRUE(link);
  // The label still names the protocol, so the row was read normally apart from the replaced
  // number.
  EXPECT_EQ(link->examples.at(0).value, "LINKTYPE_0 (UDP)");

  // A capture file shorter than a row says is the read error, with no partial inventory.
  std::filesystem::resize_file(c.source_path, std::filesystem::file_size(c.source_path) - 10);
  // Clearing the edited payload sends packet 1 back to the capture file for its bytes. The 10
  // bytes cut off are the end of the file, where the last packet lies.
  edit_index(c, "update packets set edited_payload=null");
  // The scan is called directly, since the fixture's helper would count the expected error as a
  // failure.
  auto r = scan_privacy_inventory(c, std::nullopt, 5, 65536);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "failed to fill whole buffer");
  EXPECT_EQ(r.error().kind, tindral::ErrorKind::Io);

  // A missing capture file and a damaged index are errors too.
  IndexedCapture missing = c;
  // Only this copy points to the absent file; c keeps its path for the check that follows.
  missing.source_path = dir_.file("gone.pcap");
  EXPECT_FALSE(scan_privacy_inventory(missing, std::nullopt, 5, 65536));
  edit_index(c, "update packets set protocol=x'00ff' where packet_number=1");
  EXPECT_FALSE(scan_privacy_inventory(c, std::nullopt, 5, 65536));
}

// The inventory's occurrences per category equal the distinct values per packet that tshark's fields give.
TEST_F(PrivacyInventoryTest, OccurrencesAgreeWithTshark) {
  // Between them the frames give each compared category at least one value: DNS in both
  // directions, HTTP, TLS, ARP, IPv6 and a VLAN tag in front of IPv4.
  std::vector<Buffer> frames = {
      udp_frame("10.0.0.1", "10.0.0.53", 40000, 53, dns_query(1, "www.example.com")),
      udp_frame("10.0.0.53", "10.0.0.1", 53, 40000, dns_response(1, "www.example.com", 0, ip4("93.184.216.34"))),
      tcp_frame("10.0.0.1", "93.184.216.34", 40001, 80, http_request("GET", "/index.html", "www.example.com")),
      tcp_frame("10.0.0.1", "93.184.216.35", 40002, 443, tls_client_hello("secure.example.org")),
      ethernet(arp(1, kMacA, ip4("10.0.0.1"), MacAddress{}, ip4("10.0.0.254")), 0x0806, {},
               MacAddress{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, kMacA),
      ethernet(ipv6_udp(ip6("2001:db8::1"), ip6("fe80::2"), 5353, 5353, dns_query(2, "printer.local")), 0x86DD),
      ethernet(ipv4_udp(ipv4_fields("10.0.0.7", "10.0.0.8"), 1, 2, bytes_of("plain")), 0x0800, {{0x8100, 5}}),
  };
  const IndexedCapture c = capture(frames);
  const PrivacyInventory inv = inventory(c, 32);

  // The order here fixes the order of the output columns. It is walked once to build the arguments
  // and once to read the columns, so both walks must use this same list. Printable payload is left
  // out because it has no field to compare with.
  const std::vector<std::pair<ExposureCategory, std::vector<std::string>>> fields = {
      {ExposureCategory::Ipv4Identifier, {"ip.src", "ip.dst", "arp.src.proto_ipv4", "arp.dst.proto_ipv4"}},
      {ExposureCategory::Ipv6Identifier, {"ipv6.src", "ipv6.dst"}},
      {ExposureCategory::MacIdentifier, {"eth.src", "eth.dst", "arp.src.hw_mac", "arp.dst.hw_mac"}},
      {ExposureCategory::DnsName, {"dns.qry.name"}},
      {ExposureCategory::HttpHost, {"http.host"}},
      {ExposureCategory::TlsSni, {"tls.handshake.extensions_server_name"}},
  };
  // -n keeps addresses from being turned into names. Tabs separate the fields, and commas join
  // several values of one field within a packet.
  std::vector<std::string> argv = {"tshark", "-n", "-r", c.source_path.string(), "-T", "fields", "-E", "separator=/t",
                                   "-E", "aggregator=,"};
  for (const auto& [category, names] : fields) {
    for (const std::string& f : names) argv.insert(argv.end(), {"-e", f});
  }
  std::istringstream lines(run_checker(argv));
  std::map<ExposureCategory, std::uint64_t> counted;
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    // Splits by hand so that empty columns keep their place, also at the end of the line: "a",
    // tab, tab, "b" gives three columns. Losing one would shift the later values into the wrong
    // category.
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // At the last column tab is npos, and as a length that takes the rest of the line.
      columns.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Runs on across the categories of one line, because the columns follow the fields of all
    // categories in turn.
    std::size_t column = 0;
    for (const auto& [category, names] : fields) {
      // One set for each packet and category, so a value in two fields counts once. In the ARP
      // frame kMacA is both Ethernet source and ARP sender, but it is one occurrence.
      std::set<std::string> values;
      for (std::size_t n = 0; n < names.size(); ++n, ++column) {
        // A line with fewer columns than fields gives empty cells here and no read past the end.
        std::stringstream cell(column < columns.size() ? columns[column] : "");
        std::string value;
        // Splitting at commas is sound because none of the addresses and names in these frames
        // contains one.
        while (std::getline(cell, value, ',')) {
          if (!value.empty()) values.insert(value);
        }
      }
      // Sums distinct values packet by packet, so a name seen in both the query and the response
      // adds 2 and not 1.
      counted[category] += values.size();
    }
  }
  for (const auto& [category, names] : fields) {
    EXPECT_EQ(exposure(inv, category).occurrences, counted[category]) << exposure_category_json(category);
  }
  // Two zeros would also agree, so these checks make sure that names were really found in the TLS
  // and HTTP packets.
  EXPECT_GT(counted[ExposureCategory::TlsSni], 0u);
  EXPECT_GT(counted[ExposureCategory::HttpHost], 0u);
}

}  // namespace

}  // namespace privacy_inventory_test
