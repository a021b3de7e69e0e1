#include "e2e/fixtures.hpp"

#include <gtest/gtest.h>

#include "support/frames.hpp"
#include "support/pcap_writer.hpp"
#include "support/process.hpp"
#include "support/synthetic.hpp"
#include "testing/temp_dir.hpp"

namespace e2e {

namespace {

std::string text_of(const pcaptest::ByteBuffer& frame) {
  return {reinterpret_cast<const char*>(frame.data()), frame.size()};
}

}  // namespace

std::string http_frame(std::uint8_t ttl, std::optional<std::uint8_t> last_byte) {
  pcaptest::Ipv4Fields ip = pcaptest::ipv4_fields(kHttpClient, kHttpServer);
  ip.ttl = ttl;
  auto request = pcaptest::http_request("GET", "/v1/secrets", "vault.example",
                                        {std::string("Authorization: ") + kPlantedAuthorization});
  if (last_byte) request.back() = *last_byte;
  return text_of(pcaptest::ethernet(
      pcaptest::ipv4_tcp(
          ip, pcaptest::tcp_fields(51514, 80, pcaptest::tcp_flags::kTcpPsh | pcaptest::tcp_flags::kTcpAck), request),
      0x0800));
}

std::optional<Fixtures> make_fixtures(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  Fixtures f{dir / "mixed.pcap", dir / "Büro Mitschnitt.pcapng", dir / "bad.pcap", 0};

  const std::string http = http_frame(kHttpTtl);
  const auto dns = pcaptest::ethernet(
      pcaptest::ipv4_udp(pcaptest::ipv4_fields("192.168.77.53", kHttpClient), 53, 40001,
                         pcaptest::dns_response(0x4d2, kPlantedHost, 0, pcaptest::ip4(kPlantedHostAddress))),
      0x0800);
  f.http_frame_length = http.size();

  pcaptest::ClassicPcapFileWriter out(f.mixed.string());
  std::uint32_t usec = 0;
  out.add(1700000000, usec, http);
  out.add(1700000000, usec += 700, text_of(dns));
  pcaptest::SyntheticTraffic traffic(63);
  for (std::uint64_t i = 2; i < kMixedPackets; ++i) {
    usec += 900;
    out.add(1700000000 + usec / 1000000, usec % 1000000, text_of(traffic.next()));
  }
  if (!out.close()) {
    ADD_FAILURE() << "could not write " << f.mixed;
    return std::nullopt;
  }
  pcaptest::run_checker({"editcap", "-F", "pcapng", f.mixed.string(), f.pcapng.string()});
  tindraltest::write_file(f.bad.string(), "This is a text file, not a packet capture.\n");
  if (!std::filesystem::exists(f.pcapng)) return std::nullopt;
  return f;
}

}  // namespace e2e
