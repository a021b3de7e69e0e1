#include "pcap/text/address_text.hpp"

#include <array>

namespace pcap::text {
namespace {

void append_decimal_octet(std::string& out, std::uint8_t value) {
  if (value >= 100) out.push_back(static_cast<char>('0' + value / 100));
  if (value >= 10) out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void append_dotted_quad(std::string& out, const std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    append_decimal_octet(out, bytes[i]);
  }
}

void append_hex_group(std::string& out, std::uint16_t group) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (group >> shift) & 0x0F;
    if (digit != 0 || started || shift == 0) {
      out.push_back(kHex[digit]);
      started = true;
    }
  }
}

}  // namespace

std::string format_ipv4_text(std::span<const std::uint8_t, 4> address) {
  std::string out;
  out.reserve(15);
  append_dotted_quad(out, address.data());
  return out;
}

std::string format_ipv6_text(std::span<const std::uint8_t, 16> address) {
  std::array<std::uint16_t, 8> groups{};
  for (int i = 0; i < 8; ++i) groups[i] = static_cast<std::uint16_t>((address[2 * i] << 8) | address[2 * i + 1]);

  std::string out;
  out.reserve(39);
  const bool ipv4_mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 &&
                           groups[4] == 0 && groups[5] == 0xFFFF;
  if (ipv4_mapped) {
    out = "::ffff:";
    append_dotted_quad(out, address.data() + 12);
    return out;
  }

  // The first longest run of at least two zero groups.
  int best_start = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }

  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_length - 1;
      continue;
    }
    if (i != 0 && i != best_start + best_length) out.push_back(':');
    append_hex_group(out, groups[i]);
  }
  return out;
}

}  // namespace pcap::text
