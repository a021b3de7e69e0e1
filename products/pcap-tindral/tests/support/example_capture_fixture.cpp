// The example capture fixture of the deliverable tests.
#include "support/example_capture_fixture.hpp"

#include "pcap/capture/sample_capture.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/import.hpp"

namespace tindraltest {

pcap::IndexedCapture index_example_capture(const pcaptest::TempDir& dir) {
  const std::string path = dir.file("checkout-incident.pcap");
  // ADD_FAILURE records the failure without leaving the function, so the explicit return is what
  // keeps indexing from running on a capture that was not written.
  if (auto written = pcap::write_sample_capture(path); !written) {
    ADD_FAILURE() << written.error().message;
    return {};
  }
  auto indexed = pcap::index_capture_file(path, dir.file("example.sqlite"));
  if (!indexed) {
    ADD_FAILURE() << indexed.error().message;
    return {};
  }
  return *indexed;
}

void store_example_rules(const pcap::IndexedCapture& capture) {
  // Rewriting an IPv4 address makes the header checksum stale, and the TCP or UDP checksum too,
  // since its pseudo-header covers the addresses; the repair is therefore listed second.
  pcap::PcapEditRule anonymise;
  anonymise.label = "Anonymize IPv4";
  anonymise.action = pcap::action::AnonymizeIpv4{};
  pcap::PcapEditRule repair;
  repair.label = "Repair checksums";
  repair.action = pcap::action::RepairChecksums{};
  auto stored = pcap::replace_edit_rules(capture, {anonymise, repair});
  if (!stored) ADD_FAILURE() << stored.error().message;
}

}  // namespace tindraltest
