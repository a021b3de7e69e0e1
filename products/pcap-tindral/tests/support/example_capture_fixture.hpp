// The built-in example capture for the deliverable tests: written and indexed in a test's folder, with the
// two stored rules that change packets but drop none.
#pragma once

#include "pcap/index/store/schema.hpp"
#include "support/temp_dir.hpp"

namespace tindraltest {

// Writes "checkout-incident.pcap" into the folder and indexes it into "example.sqlite" beside it. Fails the
// current test on an error (and then returns an empty handle).
pcap::IndexedCapture index_example_capture(const pcaptest::TempDir& dir);

// Stores "Anonymize IPv4" and "Repair checksums", in that order. Fails the current test on an error.
void store_example_rules(const pcap::IndexedCapture& capture);

}  // namespace tindraltest
