/*
 * Writes classic pcap captures in either byte order, with microsecond or nanosecond magic.
 * ClassicPcapWriter gathers the whole capture in memory and can add malformed records or raw
 * bytes, while ClassicPcapFileWriter streams records to disk and reports through close whether
 * everything was written. Both keep the format given at construction, so that the records match
 * the byte order of the header.
 */
#include "support/pcap_writer.hpp"

namespace pcaptest {

void put_u16(std::string& out, std::uint16_t v, bool big_endian) {
  if (big_endian) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
  } else {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  }
}

// Splits the value into halves and orders them like the bytes within: 0xA1B2C3D4 becomes A1 B2 C3
// D4 in big-endian and D4 C3 B2 A1 in little-endian.
void put_u32(std::string& out, std::uint32_t v, bool big_endian) {
  if (big_endian) {
    put_u16(out, static_cast<std::uint16_t>(v >> 16), true);
    put_u16(out, static_cast<std::uint16_t>(v), true);
  } else {
    put_u16(out, static_cast<std::uint16_t>(v), false);
    put_u16(out, static_cast<std::uint16_t>(v >> 16), false);
  }
}

std::string bytes_text(std::span<const std::byte> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The fields add up to the 24 bytes of a pcap file header. A reader learns both the byte order and
// the unit of the fraction from the magic, so it must be written in the same order as the rest.
std::string classic_pcap_header(const ClassicPcapFormat& f) {
  std::string out;
  put_u32(out, f.nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4, f.big_endian);
  put_u16(out, f.version_major, f.big_endian);
  put_u16(out, f.version_minor, f.big_endian);
  put_u32(out, static_cast<std::uint32_t>(f.thiszone), f.big_endian);
  put_u32(out, f.sigfigs, f.big_endian);
  put_u32(out, f.snaplen, f.big_endian);
  put_u32(out, f.link_type, f.big_endian);
  return out;
}

std::string classic_pcap_record(const ClassicPcapFormat& f, std::uint32_t sec, std::uint32_t frac,
                                std::string_view data, std::optional<std::uint32_t> original_len,
                                std::optional<std::uint32_t> captured_len_field) {
  // A 16-byte header, then the data as given. Both lengths default to the data's size, but
  // captured_len_field can contradict it: 60 bytes with a field of 1000 give a record that claims
  // 1000 and carries 60.
  std::string out;
  const auto len = static_cast<std::uint32_t>(data.size());
  put_u32(out, sec, f.big_endian);
  put_u32(out, frac, f.big_endian);
  put_u32(out, captured_len_field.value_or(len), f.big_endian);
  put_u32(out, original_len.value_or(len), f.big_endian);
  out.append(data);
  return out;
}

ClassicPcapWriter::ClassicPcapWriter(ClassicPcapFormat format) : format_(format), bytes_(classic_pcap_header(format)) {}

ClassicPcapWriter& ClassicPcapWriter::add(std::uint32_t sec, std::uint32_t frac, std::string_view data,
                                          std::optional<std::uint32_t> original_len) {
  bytes_ += classic_pcap_record(format_, sec, frac, data, original_len);
  return *this;
}

ClassicPcapWriter& ClassicPcapWriter::add_claiming(std::uint32_t sec, std::uint32_t frac,
                                                   std::uint32_t captured_len_field, std::uint32_t original_len,
                                                   std::string_view data) {
  bytes_ += classic_pcap_record(format_, sec, frac, data, original_len, captured_len_field);
  return *this;
}

ClassicPcapWriter& ClassicPcapWriter::append_raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

void ClassicPcapWriter::write(const std::string& path) const {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes_.data(), 1, bytes_.size(), f);
    std::fclose(f);
  }
}

ClassicPcapFileWriter::ClassicPcapFileWriter(const std::string& path, ClassicPcapFormat format) : format_(format) {
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = file_ == nullptr;
  if (!file_) return;
  // setvbuf must run before the first write to the stream; the 1 MiB buffer saves system calls
  // when many small records are added.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  const std::string header = classic_pcap_header(format_);
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
}

ClassicPcapFileWriter::~ClassicPcapFileWriter() { close(); }

void ClassicPcapFileWriter::add(std::uint32_t sec, std::uint32_t frac, std::string_view data,
                                std::optional<std::uint32_t> original_len) {
  if (!file_) return;
  // Only the header is assembled here; the data goes to the stream directly, without a copy into a
  // string.
  std::string head;
  const auto len = static_cast<std::uint32_t>(data.size());
  put_u32(head, sec, format_.big_endian);
  put_u32(head, frac, format_.big_endian);
  put_u32(head, len, format_.big_endian);
  put_u32(head, original_len.value_or(len), format_.big_endian);
  if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() ||
      std::fwrite(data.data(), 1, data.size(), file_) != data.size())
    failed_ = true;
}

// Buffered bytes may reach the disk only in fclose, so a write error can first show here. failed_
// is never cleared, and a repeated call, such as the destructor's, gives the same answer without
// closing twice.
bool ClassicPcapFileWriter::close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace pcaptest
