// The open's baseline scans, taken from the rows while they are imported, equal the scans of the committed index
// (the secrets scan with the identifiers it collects, the privacy inventory and the summary): on the sample
// incident, on a synthetic mixed capture, and on a pcapng capture whose finer units show late, so that the import
// takes its rows back and writes them again. The open computes each result once.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "backend/session_ops.hpp"
#include "pcap/index/store/summary.hpp"
#include "pcap/privacy/inventory/inventory.hpp"
#include "pcap/privacy/inventory/residual.hpp"
#include "support/pcapng_builder.hpp"
#include "support/synthetic.hpp"
#include "support/temp_dir.hpp"

namespace opening_scans_test {

namespace {

using namespace tindral;

// Opens `source` and checks the session's baselines against scans of its index.
void expect_scans_of_the_index(const std::filesystem::path& source, bool sample = false) {
  pcaptest::TempDir dir;
  WorkerState state = new_worker_state(dir.path() / "indexes");
  Result<SessionSnapshot> opened = sample ? handle_open_sample_incident(state, {})
                                          : open_capture_session(state, source, "capture", false, {});
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  const WorkerSession& session = *state.session;

  pcap::ResidualIdentifiers identifiers;
  Result<pcap::SecretsScanReport> secrets =
      pcap::scan_secrets(session.capture, std::nullopt, pcap::SecretsScanOptions{.collect = &identifiers});
  ASSERT_TRUE(secrets.has_value()) << secrets.error().message;
  Result<pcap::PrivacyInventory> privacy =
      pcap::build_privacy_inventory(session.capture, kInventoryExamples, kInventoryBytesPerPacket);
  ASSERT_TRUE(privacy.has_value()) << privacy.error().message;
  Result<pcap::CaptureSummary> summary = pcap::read_capture_summary(session.capture);
  ASSERT_TRUE(summary.has_value()) << summary.error().message;

  EXPECT_EQ(session.baseline_secrets, *secrets);
  EXPECT_EQ(opened->secrets, *secrets);
  EXPECT_EQ(session.baseline_privacy, *privacy);
  EXPECT_EQ(opened->privacy, *privacy);
  EXPECT_EQ(opened->summary, *summary);
  ASSERT_NE(session.baseline_identifiers, nullptr);
  EXPECT_EQ(session.baseline_identifiers->ipv4_count(), identifiers.ipv4_count());
  EXPECT_EQ(session.baseline_identifiers->mac_count(), identifiers.mac_count());
  EXPECT_EQ(session.baseline_identifiers->ipv6_count(), identifiers.ipv6_count());
  EXPECT_EQ(session.baseline_identifiers->name_count(), identifiers.name_count());
  EXPECT_EQ(session.baseline_identifiers->memory_bytes(), identifiers.memory_bytes());
  EXPECT_EQ(session.identifiers_revision, session.revision);
  EXPECT_EQ(session.computed, (ResultComputations{1, 1, 1, 1, 1, 1}));
}

TEST(OpeningScans, TheSampleIncidentsBaselinesAreTheScansOfItsIndex) {
  expect_scans_of_the_index({}, true);
}

TEST(OpeningScans, ASyntheticCapturesBaselinesAreTheScansOfItsIndex) {
  pcaptest::TempDir dir;
  const std::string source = dir.file("synthetic.pcap");
  pcaptest::write_synthetic_capture(source, pcaptest::SyntheticCaptureOptions{.packets = 6000, .seed = 5});
  expect_scans_of_the_index(source);
}

TEST(OpeningScans, ScansBeginAgainWhenTheImportWritesItsRowsAgain) {
  pcaptest::TempDir dir;
  // Microseconds first, then an interface in nanoseconds: its first packet makes the import start over.
  pcaptest::PcapngBuilder b;
  b.section_header().interface(1).interface(1, 262144, {pcaptest::if_tsresol(9)});
  pcaptest::SyntheticTraffic traffic(7);
  for (std::uint64_t i = 0; i < 9000; ++i) {
    const pcaptest::ByteBuffer& frame = traffic.next();
    const std::string_view data(reinterpret_cast<const char*>(frame.data()), frame.size());
    const bool late = i >= 5000 && i % 2 == 0;
    b.enhanced_packet(late ? 1 : 0, late ? 1700000000000000000ull + i * 1000 : 1700000000000000ull + i, data);
  }
  const std::string source = dir.file("finer-later.pcapng");
  b.write(source);
  expect_scans_of_the_index(source);
}

}  // namespace

}  // namespace opening_scans_test
