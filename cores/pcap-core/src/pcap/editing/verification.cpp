/*
 * Checks a written capture by hashing the source and the output, reading the output back as a
 * capture, and recomputing the checksums of the packets found there. verify_export_file drives
 * this in a fixed order: digests, output size, packet walk, then a second pass that reads each
 * packet's bytes at the offsets the walk collected. I/O trouble ends it with an error and no
 * report, while an output that does not parse still yields a report. The serializer only writes
 * out a finished report.
 */
#include "pcap/editing/verification.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/fd.hpp"
#include "base/temp_file.hpp"
#include "pcap/editing/checksums.hpp"
#include "pcap/index/store/packet_bytes.hpp"

namespace pcap {
namespace {

Result<tindral::Fd> open_for_reading(const std::filesystem::path& path) {
  auto fd = tindral::open_regular_file(path.string());
  if (!fd) return fail(tindral::regular_file_error(fd.error()));
  return std::move(*fd);
}

// Looks the path up anew on each call instead of asking an open descriptor, so a later call
// notices that the file was removed or replaced by a shorter one.
Result<std::uint64_t> stat_file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(tindral::io_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

struct DigestContextFree {
  void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};

}  // namespace

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  auto fd = open_for_reading(path);
  if (!fd) return fail(fd.error());
  // The owner frees the context on every way out, including the early returns on a failed read.
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return fail("SHA-256 is not available");
  constexpr std::size_t kChunk = 65536;
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);  // read() fills what is used
  for (;;) {
    const ssize_t n = ::read(fd->get(), buffer.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;  // interrupted, not failed
      return fail(tindral::io_error(errno));
    }
    if (n == 0) break;
    // A read may deliver fewer bytes than asked, so only the first n are hashed; how the file is
    // split into reads does not change the digest.
    EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, then the low four: byte 0xA7 becomes "a7". SHA-256 gives 32 bytes,
    // hence 64 digits.
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

Result<VerificationReport> verify_export_file(const IndexedCapture& capture, const std::filesystem::path& output) {
  VerificationReport report;
  auto input_digest = sha256_file_hex(capture.source_path);
  if (!input_digest) return fail(input_digest.error());
  report.input_sha256 = std::move(*input_digest);
  auto output_digest = sha256_file_hex(output);
  if (!output_digest) return fail(output_digest.error());
  report.output_sha256 = std::move(*output_digest);
  auto size = stat_file_size(output);
  if (!size) return fail(size.error());
  report.output_bytes = *size;

  std::vector<CapturePacketLocation> packets;
  if (auto walk = for_each_capture_packet(output, packets); !walk) {
    // A file that vanished or shrank since it was hashed is an I/O failure, not a capture that failed to parse.
    auto now = stat_file_size(output);
    if (!now) return fail(now.error());
    // The earlier size is the yardstick: with 1000 bytes recorded and 600 found now, the walk's
    // failure is put down to the lost bytes. An unchanged or larger size leaves it a parse
    // failure.
    if (*now < report.output_bytes) return fail(Error(tindral::kShortReadText, ErrorKind::Io));
    report.parse_ok = false;
    report.errors.push_back("post-export parse failed: " + walk.error().text());
    return report;
  }
  report.parse_ok = true;

  auto fd = open_for_reading(output);
  if (!fd) return fail(fd.error());
  // The reader takes over the descriptor here, so fd must not be used afterwards.
  PacketByteReader reader(std::move(*fd));
  for (const CapturePacketLocation& packet : packets) {
    ++report.packets_verified;
    std::span<const std::uint8_t> bytes;
    // A packet with no captured bytes skips the read and is checked as an empty span; it still
    // counts as verified.
    if (packet.captured_len > 0) {
      auto read = reader.view(packet.data_offset, packet.captured_len);
      if (!read) return fail(read.error());
      bytes = *read;
    }
    const PacketChecksumStatus status = check_packet_checksums(packet.link_type, bytes);
    if (status.ipv4_header == ChecksumState::Valid) {
      ++report.ipv4_checksums_ok;
    } else if (status.ipv4_header == ChecksumState::Invalid) {
      ++report.ipv4_checksums_bad;
      // The limit caps messages, not counts, and both checks share it. If 20 packets each fail
      // both checks, the first 8 fill the 16 messages, yet both bad counters reach 20.
      if (report.errors.size() < kVerificationMessages)
        report.errors.push_back("packet #" + std::to_string(packet.packet_number) +
                                " has invalid IPv4 header checksum");
    }
    if (status.transport == ChecksumState::Valid) {
      ++report.transport_checksums_ok;
    } else if (status.transport == ChecksumState::Invalid) {
      ++report.transport_checksums_bad;
      if (report.errors.size() < kVerificationMessages)
        report.errors.push_back("packet #" + std::to_string(packet.packet_number) +
                                " has invalid L4 transport checksum");
    }
  }
  return report;
}

Result<void> serialize_verification_report(const VerificationReport& report, json::Writer& writer) {
  writer.begin_object();
  writer.key("inputSha256");
  writer.string(report.input_sha256);
  writer.key("outputSha256");
  writer.string(report.output_sha256);
  // The array's order is the order of the keys in the JSON, so moving an entry changes the output.
  const std::pair<const char*, std::uint64_t> counters[] = {
      {"outputBytes", report.output_bytes},
      {"packetsVerified", report.packets_verified},
      {"ipv4ChecksumsOk", report.ipv4_checksums_ok},
      {"ipv4ChecksumsBad", report.ipv4_checksums_bad},
      {"transportChecksumsOk", report.transport_checksums_ok},
      {"transportChecksumsBad", report.transport_checksums_bad},
  };
  for (const auto& [name, value] : counters) {
    writer.key(name);
    writer.unsigned_integer(value);
  }
  writer.key("parseOk");
  writer.boolean(report.parse_ok);
  writer.key("errors");
  writer.begin_array();
  for (const std::string& e : report.errors) writer.string(e);
  writer.end_array();
  writer.end_object();
  return {};
}

}  // namespace pcap
