// Sections: ARP · Quotes · DNS.
#include "pcap/net/embedded_addresses.hpp"

#include <algorithm>

namespace pcap::net {

// [SECTION] ARP

std::optional<ArpAddressOffsets> locate_arp_addresses(Bytes bytes, std::size_t offset) noexcept {
  // The offset is compared first so that the unsigned subtraction cannot wrap.
  if (offset > bytes.size() || bytes.size() - offset < 28) return std::nullopt;
  if (read_be16(bytes, offset) != 1 || read_be16(bytes, offset + 2) != 0x0800 || bytes[offset + 4] != 6 ||
      bytes[offset + 5] != 4) {
    return std::nullopt;
  }
  // The addresses follow the 8 fixed bytes back to back: 8 + 6 = 14, 14 + 4 = 18, 18 + 6 = 24, and
  // the last ends at 28, the length checked above. The operation code at 6 is not read, so
  // requests and replies are treated alike.
  return ArpAddressOffsets{offset + 8, offset + 14, offset + 18, offset + 24};
}

// [SECTION] Quotes

namespace {

// The field of `length` bytes at `at`, when it lies wholly before `end`.
std::optional<std::size_t> field_inside(std::size_t at, std::size_t length, std::size_t end) noexcept {
  // Written as a subtraction so that a large `at` cannot overflow a sum. Two bytes at 40 with end
  // 41 give none.
  if (at > end || end - at < length) return std::nullopt;
  return at;
}

// The quoted transport checksum field: TCP's at 16, UDP's at 6 from the quoted transport header.
void locate_quoted_transport(QuotedIpHeader& quote, std::uint8_t protocol, std::size_t transport) noexcept {
  // 0 marks a protocol without a known checksum place; neither real offset is 0.
  const std::size_t at = protocol == 6 ? 16 : protocol == 17 ? 6 : 0;
  if (at == 0) return;
  quote.transport_checksum = field_inside(transport + at, 2, quote.end);
  // Set only together with the offset. A quote with just 8 transport bytes holds UDP's checksum
  // (bytes 6 and 7) but not TCP's at 16, and then both stay unset.
  if (quote.transport_checksum) quote.transport_protocol = protocol;
}

// The message's bounds and its quote's start, shared by both versions: the end cut to the bytes, the 8-byte
// message header and the quote's first byte present.
std::optional<QuotedIpHeader> quote_frame(Bytes bytes, std::size_t offset, std::size_t end) noexcept {
  end = std::min(end, bytes.size());
  // 9 is the 8-byte message header plus one quoted byte, which lets both callers read the type and
  // the version byte without a check of their own.
  if (offset > end || end - offset < 9) return std::nullopt;
  QuotedIpHeader quote;
  quote.message_checksum = offset + 2;
  quote.header_offset = offset + 8;
  quote.end = end;
  return quote;
}

}  // namespace

std::optional<QuotedIpHeader> locate_icmp_quote(Bytes bytes, std::size_t offset, std::size_t end) noexcept {
  std::optional<QuotedIpHeader> quote = quote_frame(bytes, offset, end);
  if (!quote) return std::nullopt;
  const std::uint8_t type = bytes[offset];
  if (type != 3 && type != 4 && type != 5 && type != 11 && type != 12) return std::nullopt;
  const std::size_t h = quote->header_offset;
  // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20.
  const std::size_t header_length = std::size_t{bytes[h] & 0x0Fu} * 4;
  if ((bytes[h] >> 4) != 4 || header_length < 20) return std::nullopt;
  quote->address_length = 4;
  // Each field is tested by itself because a quote may be cut short anywhere; the result is
  // returned even when some or all of them are missing.
  quote->source = field_inside(h + 12, 4, quote->end);
  quote->destination = field_inside(h + 16, 4, quote->end);
  quote->header_checksum = field_inside(h + 10, 2, quote->end);
  // A later fragment quotes no transport header; the protocol byte needs the first 10 bytes.
  if (quote->header_checksum && (read_be16(bytes, h + 6) & 0x1FFF) == 0) {
    // The transport starts after any IPv4 options, so a first byte of 0x46 puts it at h + 24. The
    // 0x1FFF mask above keeps the fragment offset and drops the flag bits.
    locate_quoted_transport(*quote, bytes[h + 9], h + header_length);
  }
  return quote;
}

std::optional<QuotedIpHeader> locate_icmpv6_quote(Bytes bytes, std::size_t offset, std::size_t end) noexcept {
  std::optional<QuotedIpHeader> quote = quote_frame(bytes, offset, end);
  if (!quote) return std::nullopt;
  const std::uint8_t type = bytes[offset];
  if (type < 1 || type > 4) return std::nullopt;
  const std::size_t h = quote->header_offset;
  if ((bytes[h] >> 4) != 6) return std::nullopt;
  quote->address_length = 16;
  quote->source = field_inside(h + 8, 16, quote->end);
  quote->destination = field_inside(h + 24, 16, quote->end);
  // The destination ends at 24 + 16 = 40, the end of the fixed header, so its presence also proves
  // that the next-header byte at 6 can be read.
  if (quote->destination) locate_quoted_transport(*quote, bytes[h + 6], h + 40);
  return quote;
}

// [SECTION] DNS

DnsAnswerWalk::DnsAnswerWalk(Bytes bytes, std::size_t offset, std::size_t end) noexcept
    : bytes_(bytes), end_(std::min(end, bytes.size())) {
  // Every early return leaves answers_left_ at 0, so next() then gives none at once.
  if (offset > end_ || end_ - offset < 12) return;
  const std::size_t questions = read_be16(bytes_, offset + 4);
  std::size_t at = offset + 12;
  for (std::size_t q = 0; q < questions; ++q) {
    const std::optional<std::size_t> after = skip_name(at);
    // skip_name never gives a position past end_, so the subtraction cannot wrap. The 4 bytes are
    // the question's type and class.
    if (!after || end_ - *after < 4) return;
    at = *after + 4;
  }
  at_ = at;
  answers_left_ = read_be16(bytes_, offset + 6);
}

std::optional<std::size_t> DnsAnswerWalk::skip_name(std::size_t at) const noexcept {
  // Each step moves forward by at least one byte, so the walk ends within the message.
  for (;;) {
    if (at >= end_) return std::nullopt;
    const std::uint8_t length = bytes_[at];
    if (length == 0) return at + 1;
    // Both top bits set mean a two-byte compression pointer, which also ends the name.
    if (length >= 192) return end_ - at >= 2 ? std::optional<std::size_t>(at + 2) : std::nullopt;
    if (length >= 64) return std::nullopt;
    at += 1 + std::size_t{length};
  }
}

std::optional<DnsAnswerAddress> DnsAnswerWalk::next() noexcept {
  while (answers_left_ > 0) {
    --answers_left_;
    const std::optional<std::size_t> after = skip_name(at_);
    // The 10 bytes after the name are type, class, time to live and data length (2 + 2 + 4 + 2).
    if (!after || end_ - *after < 10) break;
    const std::uint16_t type = read_be16(bytes_, *after);
    const std::size_t data_length = read_be16(bytes_, *after + 8);
    const std::size_t data = *after + 10;
    if (end_ - data < data_length) break;
    // Moved on before the type is looked at, so records that are passed over advance the walk too.
    at_ = data + data_length;
    if ((type == 1 && data_length == 4) || (type == 28 && data_length == 16)) {
      return DnsAnswerAddress{data, data_length};
    }
  }
  // A break leaves at_ on the record that did not fit; clearing the count keeps later calls from
  // reading it again.
  answers_left_ = 0;
  return std::nullopt;
}

std::optional<DnsMessageBounds> dns_message_bounds(Bytes bytes, std::size_t offset, std::size_t end,
                                                   bool tcp) noexcept {
  end = std::min(end, bytes.size());
  if (offset > end) return std::nullopt;
  if (!tcp) return DnsMessageBounds{offset, end};
  if (end - offset < 2) return std::nullopt;
  const std::size_t declared = read_be16(bytes, offset);
  // With offset 50 and end 112, a prefix of 20 ends the message at 72, while one of 100 is cut to
  // 112. Bytes after the declared length are left out.
  return DnsMessageBounds{offset + 2, std::min(end, offset + 2 + declared)};
}

}  // namespace pcap::net
