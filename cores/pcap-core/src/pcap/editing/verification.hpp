// The verification of an exported capture, independent of the index and of the writer: SHA-256 of the source
// and of the output, the output's size, the output read back as a capture packet by packet, and the IPv4 header
// and TCP/UDP checksum counts. Also the report's JSON form and the SHA-256 file digest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pcap/index/store/schema_records.hpp"
#include "pcap/json/write.hpp"
#include "pcap/result.hpp"

namespace pcap {

inline constexpr std::size_t kVerificationMessages = 16;

// In the order of its JSON form ("inputSha256", "outputSha256", "outputBytes", "packetsVerified",
// "ipv4ChecksumsOk", "ipv4ChecksumsBad", "transportChecksumsOk", "transportChecksumsBad", "parseOk", "errors").
// A packet a check does not apply to (no IPv4 header; no TCP or UDP; a segment not wholly captured; an IPv4
// fragment) is in neither counter of that check.
struct VerificationReport {
  std::string input_sha256;   // 64 lower-case hexadecimal digits
  std::string output_sha256;
  std::uint64_t output_bytes = 0;
  std::uint64_t packets_verified = 0;
  std::uint64_t ipv4_checksums_ok = 0;
  std::uint64_t ipv4_checksums_bad = 0;
  std::uint64_t transport_checksums_ok = 0;
  std::uint64_t transport_checksums_bad = 0;
  bool parse_ok = false;
  std::vector<std::string> errors;  // at most 16 checksum messages, or the one read-back failure
  friend bool operator==(const VerificationReport&, const VerificationReport&) = default;
};

// The SHA-256 of the file as 64 lower-case hexadecimal digits, read sequentially in 65,536-byte chunks. Fails
// with the I/O error ("{OS text} (os error N)") of opening or of any read.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Verifies the written file `output` against the source capture (capture.source_path). Fails with the I/O
// error of hashing either file, taking the output's size, opening it for the read-back, or reading a packet's
// bytes (also when the output shrank under the verification); then there is no report. An output that does not
// read back as a capture is no failure: parse_ok false, the one message "post-export parse failed: {reader's
// text}", digests and size filled, counters 0. Each packet is judged with its own link type (the file header's,
// or its pcapng interface's). Reads only; holds three numbers per packet and one packet's bytes at a time.
Result<VerificationReport> verify_export_file(const IndexedCapture& capture, const std::filesystem::path& output);

// Writes the report as one object with its keys in the order above, through the enclosing document's writer
// (and so its layout). The writer cannot fail, so neither can this.
Result<void> serialize_verification_report(const VerificationReport& report, json::Writer& writer);

}  // namespace pcap
