// A classic pcap writer for tests, benchmarks and fuzz seeds: either byte order, microsecond or nanosecond magic,
// any snaplen, link type and header fields, captured lengths other than the original length, record headers that
// claim more data than follows, and cut-off files. In memory (ClassicPcapWriter) or streamed to a file
// (ClassicPcapFileWriter, for captures too large to hold).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <ostream>

#include "pcap/capture/records.hpp"

namespace pcaptest {

struct ClassicPcapFormat {
  bool big_endian = false;
  bool nanoseconds = false;
  std::uint32_t snaplen = 65535;
  std::uint32_t link_type = 1;
  std::uint16_t version_major = 2;
  std::uint16_t version_minor = 4;
  std::int32_t thiszone = 0;
  std::uint32_t sigfigs = 0;
};

// The 24-byte file header.
std::string classic_pcap_header(const ClassicPcapFormat& format);

// One record: the 16-byte header and the data. The original length defaults to the data's length; the captured
// length field to the data's length too, and may be set to claim more (or less) than follows.
std::string classic_pcap_record(const ClassicPcapFormat& format, std::uint32_t sec, std::uint32_t frac,
                                std::string_view data, std::optional<std::uint32_t> original_len = {},
                                std::optional<std::uint32_t> captured_len_field = {});

// Builds a whole file in memory.
class ClassicPcapWriter {
 public:
  explicit ClassicPcapWriter(ClassicPcapFormat format = {});
  const ClassicPcapFormat& format() const { return format_; }

  // Appends a record whose captured length is the data's length.
  ClassicPcapWriter& add(std::uint32_t sec, std::uint32_t frac, std::string_view data,
                         std::optional<std::uint32_t> original_len = {});
  // Appends a record header claiming `captured_len_field` bytes, followed by `data` (which may be shorter).
  ClassicPcapWriter& add_claiming(std::uint32_t sec, std::uint32_t frac, std::uint32_t captured_len_field,
                                  std::uint32_t original_len, std::string_view data = {});
  // Appends bytes as they are (a partial record header, garbage).
  ClassicPcapWriter& append_raw(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }
  // The file cut after its first `keep` bytes.
  std::string cut(std::size_t keep) const { return bytes_.substr(0, keep); }
  // Writes bytes() to a file (replacing it).
  void write(const std::string& path) const;

 private:
  ClassicPcapFormat format_;
  std::string bytes_;
};

// Streams a file record by record, holding nothing but a stdio buffer.
class ClassicPcapFileWriter {
 public:
  ClassicPcapFileWriter(const std::string& path, ClassicPcapFormat format = {});
  ~ClassicPcapFileWriter();
  ClassicPcapFileWriter(const ClassicPcapFileWriter&) = delete;
  ClassicPcapFileWriter& operator=(const ClassicPcapFileWriter&) = delete;
  bool ok() const { return file_ != nullptr; }
  void add(std::uint32_t sec, std::uint32_t frac, std::string_view data, std::optional<std::uint32_t> original_len = {});
  // Flushes and closes; returns false when a write failed.
  bool close();

 private:
  ClassicPcapFormat format_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Little helpers for tests that compare packet bytes.
std::string bytes_text(std::span<const std::byte> bytes);
void put_u16(std::string& out, std::uint16_t v, bool big_endian);
void put_u32(std::string& out, std::uint32_t v, bool big_endian);

}  // namespace pcaptest

namespace pcap {
// Test failures show capture errors in their debug form.
inline void PrintTo(const CaptureReadError& e, std::ostream* os) { *os << e.debug(); }
}  // namespace pcap
