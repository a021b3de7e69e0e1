// Exports after the Vendor preset of captures made in code, run through the worker's own operations as the window
// runs them: where the preset leaves an original identifier (a VXLAN frame's inner headers, a RIP next hop, a
// DHCPv6 DUID, DNS authority and additional records, the inner header an ESP packet carries), the brief, the
// review report and the leak list say so, and tshark reads the original at the listed packet and offset of the
// export; where every identifier sits in a place the preset rewrites, the export is still verified clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "backend/edit_ops.hpp"
#include "backend/export_ops.hpp"
#include "backend/session_ops.hpp"
#include "support/frames.hpp"
#include "support/incident_frames.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/tunnel_frames.hpp"

namespace residual_exports_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using namespace pcaptest;

constexpr MacAddress kClientMac = tindraltest::kIncidentClientMac;
constexpr MacAddress kServerMac = tindraltest::kIncidentServerMac;
constexpr const char* kClient = tindraltest::kIncidentClient;
constexpr const char* kServer = tindraltest::kIncidentServer;
constexpr const char* kHost = tindraltest::kIncidentHost;

void append(ByteBuffer& out, const ByteBuffer& more) { out.insert(out.end(), more.begin(), more.end()); }
ByteBuffer wire_name(std::string_view name) {
  ByteBuffer out;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    out.push_back(static_cast<std::uint8_t>(dot - start));
    for (std::size_t i = start; i < dot; ++i) out.push_back(static_cast<std::uint8_t>(name[i]));
    start = dot + 1;
  }
  out.push_back(0);
  return out;
}

ByteBuffer client_to_server(Bytes udp_payload, std::uint16_t sport, std::uint16_t dport) {
  return tindraltest::incident_client_to_server(udp_payload, sport, dport);
}

// VXLAN (UDP 4789) whose inner Ethernet and IPv4 headers repeat the outer MACs and addresses.
ByteBuffer vxlan_frame() {
  ByteBuffer vxlan = {0x08, 0, 0, 0, 0, 0, 100, 0};
  append(vxlan, ethernet(ipv4_udp(ipv4_fields(kClient, kServer), 5000, 5001, bytes_of("inner")), 0x0800, {},
                         kServerMac, kClientMac));
  return client_to_server(vxlan, 40000, 4789);
}

// A RIPv2 response from the router to 224.0.0.9 whose one route names the router itself as its next hop.
ByteBuffer rip_frame() {
  ByteBuffer rip = {2, 2, 0, 0, 0, 2, 0, 0, 10, 50, 0, 0, 255, 255, 0, 0, 10, 24, 8, 14, 0, 0, 0, 1};
  return ethernet(ipv4_udp(ipv4_fields(kClient, "224.0.0.9"), 520, 520, rip), 0x0800, {},
                  MacAddress{0x01, 0x00, 0x5e, 0, 0, 9}, kClientMac);
}

// A DHCPv6 Solicit whose client identifier is a DUID-LLT holding the client's MAC.
ByteBuffer dhcpv6_frame() {
  ByteBuffer solicit = {1, 0x12, 0x34, 0x56, 0, 1, 0, 14, 0, 1, 0, 1, 0x2c, 0x4d, 0x5e, 0x6f};
  solicit.insert(solicit.end(), kClientMac.begin(), kClientMac.end());
  append(solicit, {0, 8, 0, 2, 0, 0});  // elapsed time
  return ethernet(ipv6_udp(ip6("fe80::21a:2bff:fe3c:4d5e"), ip6("ff02::1:2"), 546, 547, solicit), 0x86DD, {},
                  MacAddress{0x33, 0x33, 0, 1, 0, 2}, kClientMac);
}

// The query, and its answer whose authority (NS) and additional (A) records name the queried host's domain and
// the host itself in full, where the DNS scrubber does not walk.
std::vector<ByteBuffer> dns_frames() {
  ByteBuffer response = {0x41, 0x20, 0x81, 0x80, 0, 1, 0, 1, 0, 1, 0, 1};
  append(response, wire_name(kHost));
  append(response, {0, 1, 0, 1});
  append(response, {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 172, 16, 40, 9});
  append(response, wire_name("acme-prod.internal"));
  const ByteBuffer ns = wire_name("ns1.acme-prod.internal");
  append(response, {0, 2, 0, 1, 0, 0, 0, 60, 0, static_cast<std::uint8_t>(ns.size())});
  append(response, ns);
  append(response, wire_name(kHost));
  append(response, {0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 172, 16, 40, 9});
  return {ethernet(ipv4_udp(ipv4_fields(kClient, "10.24.0.53"), 51420, 53, dns_query(0x4120, kHost)), 0x0800, {},
                   kServerMac, kClientMac),
          ethernet(ipv4_udp(ipv4_fields("10.24.0.53", kClient), 53, 51420, response), 0x0800, {}, kClientMac,
                   kServerMac)};
}

// ESP with NULL encryption in tunnel mode: after the SPI and the sequence number, the inner IPv4 header repeats
// the outer addresses.
ByteBuffer esp_frame() {
  ByteBuffer esp = {0, 0, 0x10, 0x01, 0, 0, 0, 1};
  append(esp, ipv4_udp(ipv4_fields(kClient, kServer), 5000, 5001, bytes_of("data")));
  append(esp, {1, 2, 2, 4});  // padding, pad length, next header (IPv4)
  append(esp, ByteBuffer(12, 0x5c));  // integrity check value
  return ethernet(ipv4(ipv4_fields(kClient, kServer, 50), esp), 0x0800, {}, kServerMac, kClientMac);
}

// Where an original must remain: the leak kind, the packet and offset in the export, its bytes as a tshark
// byte string, and a tshark field (read with the preferences given) whose values include the original text.
struct Residual {
  pcap::LeakKind kind;
  std::uint64_t packet;
  std::uint64_t offset;
  std::string bytes;
  std::string field;
  std::string value;
  std::vector<std::string> preferences = {};
};

struct Fixture {
  std::string name;
  std::vector<ByteBuffer> frames;
  std::vector<Residual> residuals;
  bool all_inspected = true;
};

class ResidualExports : public TempDirTest {
 protected:
  // The capture written and opened, the Vendor preset applied; the snapshot after it.
  SessionSnapshot sanitise(const std::vector<ByteBuffer>& frames, const std::string& name) {
    const std::string path = dir_.file(name + ".pcap");
    EXPECT_TRUE(tindraltest::write_frames_capture(path, frames));
    state_ = new_worker_state(dir_.path() / ("indexes-" + name));
    auto opened = handle_open_capture(state_, path, AiBriefOptions{});
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
    auto sanitised = handle_apply_recipe_preset(state_, RecipePreset::Vendor, "", default_view(AiBriefOptions{}));
    EXPECT_TRUE(sanitised) << (sanitised ? "" : sanitised.error().message);
    return sanitised ? std::move(*sanitised) : SessionSnapshot{};
  }

  // The export with its manifest, the JSON brief and the review report's text.
  struct Outputs {
    fs::path capture, manifest;
    std::string json_brief, review;
  };
  Outputs deliver(const std::string& name) {
    Outputs out;
    out.capture = dir_.path() / (name + "-sanitized.pcap");
    auto exported = handle_export_capture(state_, out.capture.string(), false, {}, true, true);
    EXPECT_TRUE(exported) << (exported ? "" : exported.error().message);
    if (exported && exported->manifest_path) out.manifest = *exported->manifest_path;
    AiBriefOptions json;
    json.format = kAiBriefJson;
    auto brief = handle_generate_ai_brief(state_, {}, json);
    EXPECT_TRUE(brief);
    if (brief) out.json_brief = brief->text;
    const std::string review = (dir_.path() / (name + "-review.pdf")).string();
    EXPECT_TRUE(handle_export_review_pdf(state_, review, false, {}));
    out.review = run_checker({"pdftotext", "-layout", review, "-"});
    return out;
  }

  ~ResidualExports() override { release_worker_state(state_); }

  WorkerState state_ = new_worker_state(dir_.path() / "unused");
};

bool lists(const pcap::SecretsScanReport& scan, const Residual& r) {
  return std::any_of(scan.leaks.begin(), scan.leaks.end(), [&](const pcap::LeakRecord& leak) {
    return leak.kind == r.kind && leak.packet_number == r.packet && leak.offset == r.offset;
  });
}

TEST_F(ResidualExports, WhatThePresetLeavesIsListedAndNoVerdictSaysClean) {
  using pcap::LeakKind;
  const std::vector<ByteBuffer> dns = dns_frames();
  // Offsets: Ethernet 14, IPv4 20, UDP 8; the DNS response's records follow its 45-byte question.
  const std::vector<Fixture> fixtures = {
      {"vxlan",
       {vxlan_frame()},
       {{LeakKind::Mac, 1, 56, "00:1a:2b:3c:4d:5e", "eth.src", "00:1a:2b:3c:4d:5e"},
        {LeakKind::Ipv4, 1, 76, "0a:18:08:0e", "ip.src", kClient},
        {LeakKind::Ipv4, 1, 80, "ac:10:28:09", "ip.dst", kServer}}},
      {"rip", {rip_frame()}, {{LeakKind::Ipv4, 1, 58, "0a:18:08:0e", "rip.next_hop", kClient}}},
      {"dhcpv6",
       {dhcpv6_frame()},
       {{LeakKind::Mac, 1, 78, "00:1a:2b:3c:4d:5e", "dhcpv6.duidllt.link_layer_addr", "00:1a:2b:3c:4d:5e"}}},
      {"dns",
       dns,
       {{LeakKind::DnsHost, 2, 42 + 12 + 33 + 16, "09:61:63:6d:65", "dns.resp.name", "acme-prod.internal"},
        {LeakKind::DnsHost, 2, 42 + 12 + 33 + 16 + 20 + 10 + 4, "09:61:63:6d:65", "dns.ns", "ns1.acme-prod.internal"},
        {LeakKind::DnsHost, 2, 42 + 12 + 33 + 16 + 20 + 10 + 24, "08:63:68:65:63:6b", "dns.resp.name", kHost},
        {LeakKind::Ipv4, 2, 42 + 12 + 33 + 16 + 20 + 10 + 24 + 29 + 10, "ac:10:28:09", "dns.a", kServer}}},
      {"esp",
       {esp_frame()},
       {{LeakKind::Ipv4, 1, 54, "0a:18:08:0e", "ip.src", kClient,
         {"-o", "esp.enable_null_encryption_decode_heuristic:TRUE"}}},
       false},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const SessionSnapshot snapshot = sanitise(f.frames, f.name);
    EXPECT_GT(snapshot.secrets.total_leaks, 0u);
    EXPECT_EQ(snapshot.ai_brief.text.find("VERIFIED CLEAN"), std::string::npos) << snapshot.ai_brief.text;
    EXPECT_NE(snapshot.ai_brief.text.find("UNSCRUBBED WARNING"), std::string::npos);
    const Outputs out = deliver(f.name);
    EXPECT_NE(out.json_brief.find("\"sanitizedClean\": false"), std::string::npos);
    EXPECT_EQ(out.review.find("CLEAN (0 detected"), std::string::npos) << out.review;
    EXPECT_NE(out.review.find("EXPOSURES REMAINING"), std::string::npos) << out.review;
    const std::string unresolved = run_checker(
        {"python3", "-c", "import json,sys; print(json.load(open(sys.argv[1]))['privacyAfter']['coverage']"
                          "['unresolvedPackets'])",
         out.manifest.string()});
    EXPECT_EQ(unresolved, f.all_inspected ? "0\n" : "1\n");
    for (const Residual& r : f.residuals) {
      SCOPED_TRACE(r.field);
      EXPECT_TRUE(lists(snapshot.secrets, r)) << "packet " << r.packet << " offset " << r.offset;
      const std::string at = run_checker({"tshark", "-n", "-r", out.capture.string(), "-Y",
                                          "frame.number == " + std::to_string(r.packet) + " && frame[" +
                                              std::to_string(r.offset) + ":" +
                                              std::to_string((r.bytes.size() + 1) / 3) + "] == " + r.bytes,
                                          "-T", "fields", "-e", "frame.number"});
      EXPECT_EQ(at, std::to_string(r.packet) + "\n");
      std::vector<std::string> fields = {"tshark", "-n", "-r", out.capture.string(), "-Y",
                                         "frame.number == " + std::to_string(r.packet), "-T", "fields", "-e", r.field};
      fields.insert(fields.end(), r.preferences.begin(), r.preferences.end());
      const std::string values = run_checker(fields);
      EXPECT_NE(values.find(r.value), std::string::npos) << values;
    }
  }
}

// A tunnel whose inner frame holds addresses of its own: the preset rewrites the outer headers only, so the
// export keeps the inner originals (tshark finds them). Where the scan walks the encapsulation they are listed
// leaks; where it does not (sFlow, OpenFlow) the packet is uninspected. Either way no verdict says clean.
TEST_F(ResidualExports, ATunnelsInnerFrameIsSearchedOrItsPacketIsNotCalledInspected) {
  const ByteBuffer inner =
      ethernet(ipv4_udp(ipv4_fields("192.168.77.5", "192.168.77.6"), 5000, 5001, bytes_of("inner")), 0x0800, {},
               MacAddress{0x00, 0x50, 0x56, 0x44, 0x55, 0x66}, MacAddress{0x00, 0x50, 0x56, 0x11, 0x22, 0x33});
  for (const TunnelKind& kind : tunnel_kinds()) {
    SCOPED_TRACE(kind.name);
    const SessionSnapshot snapshot =
        sanitise({tunnelled_frame(kind.tunnel, inner, ipv4_fields(kClient, kServer), kServerMac, kClientMac),
                  client_to_server(bytes_of("hello"), 40000, 9999)},
                 kind.name);
    EXPECT_EQ(snapshot.ai_brief.text.find("VERIFIED CLEAN"), std::string::npos) << snapshot.ai_brief.text;
    const bool listed = std::any_of(snapshot.secrets.leaks.begin(), snapshot.secrets.leaks.end(),
                                    [](const pcap::LeakRecord& leak) { return leak.text == "192.168.77.5"; });
    EXPECT_EQ(listed, kind.walked);
    if (!kind.walked) {
      EXPECT_NE(snapshot.ai_brief.text.find("CLEAN ON INSPECTED PACKETS (uninspected packets: 1)"), std::string::npos)
          << snapshot.ai_brief.text;
    }
    const Outputs out = deliver(kind.name);
    EXPECT_NE(out.json_brief.find("\"sanitizedClean\": false"), std::string::npos);
    EXPECT_EQ(out.review.find("CLEAN (0 detected"), std::string::npos) << out.review;
    EXPECT_EQ(out.review.find("EXPOSURES REMAINING") != std::string::npos, kind.walked) << out.review;
    const std::string found = run_checker({"tshark", "-n", "-r", out.capture.string(), "-Y",
                                           "frame contains c0:a8:4d:05", "-T", "fields", "-e", "frame.number"});
    EXPECT_EQ(found, "1\n");
  }
}

// When no packet could be inspected (here only sFlow datagrams), nothing is called clean, not even "on inspected
// packets": the brief and the report say that nothing was inspected.
TEST_F(ResidualExports, ACaptureOfWhichNoPacketWasInspectedIsNotInspected) {
  const ByteBuffer inner = ethernet(ipv4_udp(ipv4_fields("192.168.77.5", "192.168.77.6"), 1, 2, bytes_of("x")), 0x0800);
  const ByteBuffer sampled = tunnelled_frame(Tunnel::Sflow, inner, ipv4_fields(kClient, kServer), kServerMac, kClientMac);
  const SessionSnapshot snapshot = sanitise({sampled, sampled}, "sflow-only");
  EXPECT_EQ(snapshot.secrets.total_leaks, 0u);
  EXPECT_NE(snapshot.ai_brief.text.find("Privacy status: **NOT INSPECTED (0 of 2 packets)**"), std::string::npos)
      << snapshot.ai_brief.text;
  const Outputs out = deliver("sflow-only");
  EXPECT_NE(out.json_brief.find("\"sanitizedClean\": false"), std::string::npos);
  EXPECT_NE(out.review.find("NOT INSPECTED \xE2\x80\x94 NO PACKET COULD BE SCANNED"), std::string::npos) << out.review;
  EXPECT_EQ(out.review.find("CLEAN ON INSPECTED"), std::string::npos) << out.review;
  EXPECT_EQ(out.review.find("CLEAN (0 detected"), std::string::npos) << out.review;
}

// Every identifier where the preset rewrites it: the outer headers, the DNS question and answer, the Host header
// and the TLS server name. The export stays verified clean, as it was before the search.
TEST_F(ResidualExports, IdentifiersOnlyWhereThePresetRewritesThemStayClean) {
  const std::vector<ByteBuffer> frames = tindraltest::identifiers_where_rewritten_frames();
  const SessionSnapshot snapshot = sanitise(frames, "clean");
  EXPECT_GT(snapshot.baseline_secrets.total_leaks, 0u);
  EXPECT_EQ(snapshot.secrets.total_leaks, 0u);
  EXPECT_NE(snapshot.ai_brief.text.find("Privacy status: **VERIFIED CLEAN (0 detected secret/identifier leaks)**"),
            std::string::npos)
      << snapshot.ai_brief.text;
  const Outputs out = deliver("clean");
  EXPECT_NE(out.json_brief.find("\"sanitizedClean\": true"), std::string::npos);
  EXPECT_NE(out.review.find("CLEAN (0 detected exposures across all inspected packets)"), std::string::npos)
      << out.review;
  // Nothing of the originals is in the export's bytes: tshark finds none of the addresses or the name.
  const std::string found = run_checker({"tshark", "-n", "-r", out.capture.string(), "-Y",
                                         "frame contains 0a:18:08:0e || frame contains ac:10:28:09 || "
                                         "frame contains 00:1a:2b:3c:4d:5e || frame contains \"acme-prod\"",
                                         "-T", "fields", "-e", "frame.number"});
  EXPECT_EQ(found, "");
}

}  // namespace

}  // namespace residual_exports_test
