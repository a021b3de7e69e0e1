/*
 * Builds pcapng blocks as bytes in memory. The method for each kind of block assembles a body in a
 * local string, pads it where needed and hands it to block(), which adds the type and the two
 * lengths around it. The byte order is shared through big_: a section header sets it and later
 * blocks read it, so the header comes before the blocks it governs. take() empties the buffer but
 * leaves big_ alone, which lets a long file go out in pieces.
 */
#include "support/pcapng_builder.hpp"

#include <cstdio>

#include "support/pcap_writer.hpp"

namespace pcaptest {

namespace {

// Counts from the start of s, so s must itself begin on a 4-byte boundary of the block. Five bytes
// grow to eight; eight stay eight.
void pad4(std::string& s) {
  while (s.size() % 4 != 0) s.push_back('\0');
}

}  // namespace

PcapngOption if_tsresol(std::uint8_t v) { return {9, std::string(1, static_cast<char>(v))}; }

std::string PcapngBuilder::options_text(const std::vector<PcapngOption>& options, bool end_of_options) const {
  std::string out;
  for (const PcapngOption& o : options) {
    put_u16(out, o.code, big_);
    // The unpadded size goes into the length field so a reader can tell value from padding: a
    // one-byte value writes length 1, the byte and three zeros.
    put_u16(out, static_cast<std::uint16_t>(o.value.size()), big_);
    out += o.value;
    pad4(out);
  }
  // The end marker is code 0 with length 0. An empty list gets no marker, even with end_of_options
  // set.
  if (end_of_options && !options.empty()) put_u32(out, 0, big_);
  return out;
}

PcapngBuilder& PcapngBuilder::block(std::uint32_t type, std::string_view body, PcapngFraming framing) {
  // The 12 bytes are the type and both length fields, so a 20-byte body gives 32. The body is not
  // padded here; callers do that first.
  const std::uint32_t length = framing.total_length.value_or(static_cast<std::uint32_t>(12 + body.size()));
  put_u32(bytes_, type, big_);
  put_u32(bytes_, length, big_);
  bytes_.append(body);
  // Falls back to the length as overridden, so setting only total_length leaves the two fields in
  // agreement.
  put_u32(bytes_, framing.trailer.value_or(length), big_);
  return *this;
}

PcapngBuilder& PcapngBuilder::section_header(bool big_endian, const std::vector<PcapngOption>& options) {
  // Must be set before the first put, since the body, the options and the framing all read it.
  big_ = big_endian;
  std::string body;
  // Written in the section's own order, this is how a reader detects that order: little-endian
  // gives 4D 3C 2B 1A.
  put_u32(body, 0x1A2B3C4D, big_);
  put_u16(body, 1, big_);
  put_u16(body, 0, big_);
  put_u32(body, 0xFFFFFFFF, big_);
  put_u32(body, 0xFFFFFFFF, big_);
  body += options_text(options, true);
  return block(0x0A0D0D0A, body);
}

PcapngBuilder& PcapngBuilder::section_header_with_magic(std::string_view magic, PcapngFraming framing) {
  // Later blocks become little-endian too, whatever the previous section used.
  big_ = false;
  std::string body(magic);
  put_u16(body, 1, false);
  put_u16(body, 0, false);
  put_u32(body, 0xFFFFFFFF, false);
  put_u32(body, 0xFFFFFFFF, false);
  return block(0x0A0D0D0A, body, framing);
}

PcapngBuilder& PcapngBuilder::interface(std::uint16_t link_type, std::uint32_t snaplen,
                                        const std::vector<PcapngOption>& options, bool end_of_options) {
  std::string body;
  put_u16(body, link_type, big_);
  put_u16(body, 0, big_);
  put_u32(body, snaplen, big_);
  body += options_text(options, end_of_options);
  return block(1, body);
}

PcapngBuilder& PcapngBuilder::enhanced_packet(std::uint32_t interface_id, std::uint64_t ticks, std::string_view data,
                                              std::optional<std::uint32_t> original_len,
                                              std::optional<std::uint32_t> captured_len_field) {
  const auto len = static_cast<std::uint32_t>(data.size());
  std::string body;
  body.reserve(20 + data.size() + 3);
  put_u32(body, interface_id, big_);
  // The high word comes first in either byte order; only the bytes within each word change.
  put_u32(body, static_cast<std::uint32_t>(ticks >> 32), big_);
  put_u32(body, static_cast<std::uint32_t>(ticks), big_);
  // An override changes this field alone. The data is still written whole and the block length
  // follows the data.
  put_u32(body, captured_len_field.value_or(len), big_);
  put_u32(body, original_len.value_or(len), big_);
  body.append(data);
  pad4(body);
  return block(6, body);
}

PcapngBuilder& PcapngBuilder::simple_packet(std::string_view data, std::optional<std::uint32_t> original_len) {
  std::string body;
  put_u32(body, original_len.value_or(static_cast<std::uint32_t>(data.size())), big_);
  body.append(data);
  pad4(body);
  return block(3, body);
}

PcapngBuilder& PcapngBuilder::name_resolution(std::uint32_t ipv4, std::string_view name) {
  std::string value;
  put_u32(value, ipv4, true);  // the address in network order
  value.append(name);
  value.push_back('\0');
  std::string body;
  put_u16(body, 1, big_);  // nrb_record_ipv4
  // Counts the address, the name and its NUL but not the padding: a three-letter name gives 8.
  put_u16(body, static_cast<std::uint16_t>(value.size()), big_);
  body += value;
  pad4(body);
  put_u32(body, 0, big_);  // nrb_record_end
  return block(4, body);
}

PcapngBuilder& PcapngBuilder::interface_statistics(std::uint32_t interface_id, std::uint64_t ticks) {
  std::string body;
  put_u32(body, interface_id, big_);
  put_u32(body, static_cast<std::uint32_t>(ticks >> 32), big_);
  put_u32(body, static_cast<std::uint32_t>(ticks), big_);
  return block(5, body);
}

PcapngBuilder& PcapngBuilder::custom_block(std::uint32_t pen, std::string_view data, bool copyable) {
  std::string body;
  put_u32(body, pen, big_);
  body.append(data);
  pad4(body);
  return block(copyable ? 0x00000BAD : 0x40000BAD, body);
}

PcapngBuilder& PcapngBuilder::append_raw(std::string_view bytes) {
  bytes_.append(bytes);
  return *this;
}

std::string PcapngBuilder::take() {
  std::string out;
  out.swap(bytes_);
  return out;
}

void PcapngBuilder::write(const std::string& path) const {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes_.data(), 1, bytes_.size(), f);
    std::fclose(f);
  }
}

}  // namespace pcaptest
