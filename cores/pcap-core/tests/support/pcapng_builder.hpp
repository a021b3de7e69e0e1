// A pcapng block builder for tests, benchmarks and fuzz seeds: section headers in either byte order, interface
// descriptions with options (if_tsresol among them), enhanced, simple, name resolution, interface statistics and
// custom blocks, and deliberately wrong blocks (any total length, trailer or byte-order magic, raw bytes).
// Every block is written in the byte order of the latest section header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcaptest {

struct PcapngOption {
  std::uint16_t code = 0;
  std::string value;  // padded to a multiple of 4 when written
};

// if_tsresol (code 9) with its one value byte: 10^v, or 2^(v & 0x7F) when the top bit is set.
PcapngOption if_tsresol(std::uint8_t v);

// Overrides of a block's framing, for blocks that are wrong on purpose.
struct PcapngFraming {
  std::optional<std::uint32_t> total_length;  // the length field (default: 12 + body size)
  std::optional<std::uint32_t> trailer;       // the trailing length (default: the length field's value)
};

class PcapngBuilder {
 public:
  PcapngBuilder() = default;

  // A section header block: byte-order magic, version 1.0, section length -1, options.
  PcapngBuilder& section_header(bool big_endian = false, const std::vector<PcapngOption>& options = {});
  // A section header whose four byte-order bytes are `magic` as given (a wrong magic); the rest little-endian.
  PcapngBuilder& section_header_with_magic(std::string_view magic, PcapngFraming framing = {});
  // An interface description block; the option list is closed by opt_endofopt unless end_of_options is false.
  PcapngBuilder& interface(std::uint16_t link_type, std::uint32_t snaplen = 262144,
                           const std::vector<PcapngOption>& options = {}, bool end_of_options = true);
  // An enhanced packet block: `ticks` in the interface's units, split into the high and low words.
  PcapngBuilder& enhanced_packet(std::uint32_t interface_id, std::uint64_t ticks, std::string_view data,
                                 std::optional<std::uint32_t> original_len = {},
                                 std::optional<std::uint32_t> captured_len_field = {});
  PcapngBuilder& simple_packet(std::string_view data, std::optional<std::uint32_t> original_len = {});
  // A name resolution block with one IPv4 record (address, name) and the end record.
  PcapngBuilder& name_resolution(std::uint32_t ipv4, std::string_view name);
  // An interface statistics block with a timestamp and no options.
  PcapngBuilder& interface_statistics(std::uint32_t interface_id, std::uint64_t ticks);
  // A custom block (0x00000BAD copyable, 0x40000BAD not) with a private enterprise number and data.
  PcapngBuilder& custom_block(std::uint32_t pen, std::string_view data, bool copyable = true);
  // Any block: type, body as given (not padded), and the framing as asked.
  PcapngBuilder& block(std::uint32_t type, std::string_view body, PcapngFraming framing = {});
  PcapngBuilder& append_raw(std::string_view bytes);

  bool big_endian() const { return big_; }
  const std::string& bytes() const { return bytes_; }
  // Moves the bytes built so far out (for streaming a large file in pieces); the byte order stays.
  std::string take();
  std::string cut(std::size_t keep) const { return bytes_.substr(0, keep); }
  void write(const std::string& path) const;

 private:
  std::string options_text(const std::vector<PcapngOption>& options, bool end_of_options) const;
  bool big_ = false;
  std::string bytes_;
};

}  // namespace pcaptest
