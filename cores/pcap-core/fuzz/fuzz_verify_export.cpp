// Export verification over arbitrary file contents: never an error for what the file holds (only I/O fails),
// a failed read-back is one message, otherwise at most 16 messages and no counter above the packets read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pcap/editing/verification.hpp"
#include "scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = pcapfuzz::write_scratch_file("export.pcap", data, size);
  if (path.empty()) return 0;
  pcap::IndexedCapture source;
  source.source_path = path;
  auto report = pcap::verify_export_file(source, path);
  if (!report) std::abort();
  if (report->output_bytes != size || report->input_sha256 != report->output_sha256) std::abort();
  if (!report->parse_ok) {
    if (report->errors.size() != 1 || report->packets_verified != 0) std::abort();
  } else {
    if (report->errors.size() > pcap::kVerificationMessages) std::abort();
    if (report->ipv4_checksums_ok + report->ipv4_checksums_bad > report->packets_verified) std::abort();
    if (report->transport_checksums_ok + report->transport_checksums_bad > report->packets_verified) std::abort();
  }
  return 0;
}
