// Application layers. Sections: DNS, HTTP, TLS, Evidence.
#include "pcap/index/store/decode_application.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "pcap/index/store/decode_network.hpp"
#include "pcap/net/bytes.hpp"
#include "pcap/text/utf8.hpp"

namespace pcap {

namespace {

using net::looks_like_tls_record;
using net::read_be16;

// The result is a view into the same bytes and copies nothing, so it must not outlive the packet
// buffer.
std::string_view as_chars(PacketBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr std::size_t kStartLineWithoutEnd = 96;  // bytes shown when a payload holds no CR LF
// Counts fields that are stored, not lines read; lines the loop skips do not use it up.
constexpr std::size_t kMaxHeaderFields = 10;

// The start line: the bytes before the first CR LF, or the first 96 bytes when there is none; "-" when they are
// not valid UTF-8.
std::string http_start_line(std::string_view payload) {
  const std::size_t crlf = payload.find("\r\n");
  const std::string_view line =
      crlf == std::string_view::npos ? payload.substr(0, kStartLineWithoutEnd) : payload.substr(0, crlf);
  // The 96-byte cut can fall inside a multi-byte character; the whole line then becomes "-", not
  // just its last character.
  return text::is_valid_utf8(line) ? std::string(line) : std::string("-");
}

}  // namespace

// [SECTION] DNS

void decode_dns_layer(DecodedLayers& layers, PacketBytes payload, std::size_t q) {
  // Twelve bytes is the fixed DNS header. A shorter payload adds no layer at all, unlike the
  // network layers, which add a "truncated" one.
  if (payload.size() < 12) return;
  const std::uint16_t id = read_be16(payload, 0);
  const std::uint16_t flags = read_be16(payload, 2);
  // The response code is the low four bits of the flags word and QR its top bit: flags 0x8183 give
  // rcode 3 and qr true, and both fields point at the same two bytes.
  const unsigned rcode = flags & 0x0F;
  std::vector<DecodedField> fields;
  fields.reserve(5);
  fields.push_back(new_decoded_field("id", hex16_text(id), q, 2));
  fields.push_back(new_decoded_field("qr", flag_text((flags & 0x8000) != 0), q + 2, 2));
  fields.push_back(new_decoded_field("rcode", std::to_string(rcode), q + 2, 2));
  fields.push_back(new_decoded_field("questions", std::to_string(read_be16(payload, 4)), q + 4, 2));
  fields.push_back(new_decoded_field("answers", std::to_string(read_be16(payload, 6)), q + 6, 2));
  layers.push_back(new_decoded_layer("DNS", fmt::format("id 0x{:04x} rcode {}", id, rcode), std::move(fields)));
}

// [SECTION] HTTP

bool looks_like_http(PacketBytes payload) {
  if (payload.size() < 4) return false;
  // The space that ends each method is part of the match, so "GETS" is not taken for "GET";
  // "HTTP/" catches responses.
  static constexpr std::array<std::string_view, 8> kPrefixes = {"GET ",   "PUT ",    "POST ",    "HEAD ",
                                                                "PATCH ", "DELETE ", "OPTIONS ", "HTTP/"};
  const std::string_view text = as_chars(payload);
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

namespace {

void decode_http_layer(DecodedLayers& layers, std::string_view payload, std::size_t q) {
  std::string start_line = http_start_line(payload);
  std::vector<DecodedField> fields;
  // Valid text is kept byte for byte, so its size is also its length in the packet; the
  // placeholder "-" is given a length of 1.
  const std::size_t start_len = start_line == "-" ? 1 : start_line.size();
  fields.push_back(new_decoded_field("start_line", start_line, q, start_len));

  const std::size_t first_crlf = payload.find("\r\n");
  if (first_crlf != std::string_view::npos) {
    const std::size_t blank = payload.find("\r\n\r\n");
    // Adding 2 keeps the CR LF of the last header line inside the range. In "GET /
    // HTTP/1.1\r\nHost: a\r\n\r\n" the blank line is found at 23, so end is 25 and the LF at 24
    // still closes the Host line. With no header lines, pos equals end and the loop does not run.
    const std::size_t end = blank == std::string_view::npos ? payload.size() : blank + 2;
    std::size_t pos = first_crlf + 2;
    std::size_t taken = 0;
    while (pos < end && taken < kMaxHeaderFields) {
      const std::size_t lf = payload.find('\n', pos);
      const bool has_lf = lf != std::string_view::npos && lf < end;
      const std::size_t line_end = has_lf ? lf : end;
      std::string_view line = payload.substr(pos, line_end - pos);
      // A bare LF also ends a line. The CR is dropped only when an LF was found, so a line cut off
      // by the end of the payload keeps all its bytes.
      if (has_lf && line.ends_with('\r')) line.remove_suffix(1);
      const std::size_t line_start = pos;
      // Advanced before the checks below, because each continue relies on it to reach the next
      // line. After a line without LF it becomes end + 1, which ends the loop.
      pos = line_end + 1;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string name_text = text::decode_utf8_lossy(line.substr(0, colon));
      const std::string_view name = text::trim_white_space(name_text);
      if (name.empty()) continue;
      const std::string value_text = text::decode_utf8_lossy(line.substr(colon + 1));
      // The field covers the whole line, name and colon included. Its length comes from the raw
      // line because lossy decoding and trimming can change the size of the texts.
      fields.push_back(new_decoded_field(std::string(name), std::string(text::trim_white_space(value_text)),
                                         q + line_start, line.size()));
      ++taken;
    }
  }
  layers.push_back(new_decoded_layer("HTTP", std::move(start_line), std::move(fields)));
}

}  // namespace

// [SECTION] TLS

TlsClientHelloInfo parse_tls_client_hello(PacketBytes payload) {
  TlsClientHelloInfo info;
  const std::size_t m = payload.size();
  // The five-byte record header comes first, then the handshake type (1 is ClientHello) and a
  // three-byte length; more than 8 bytes must be present to read them.
  if (m <= 8 || payload[5] != 1) return info;
  const std::size_t handshake_len =
      (std::size_t{payload[6]} << 16) | (std::size_t{payload[7]} << 8) | std::size_t{payload[8]};
  // The exclusive end of the hello. Taking the smaller of declared and present lets a hello cut
  // short by the capture still be walked as far as it goes.
  const std::size_t e = std::min(m, 9 + handshake_len);
  if (e <= 46) return info;
  // Byte 43 is the session id length, after 9 header bytes, 2 of version and 32 of random. c lies
  // just past the cipher suite length: a 32-byte session id gives c = 78, with that length at 76.
  const std::size_t c = 46 + payload[43];
  if (c > e) return info;
  const std::size_t k = c + read_be16(payload, c - 2);
  if (k >= e) return info;
  // k is the compression method count; skipping it, the methods and the two-byte extensions length
  // gives the first extension. With no session id, one cipher suite and one method: c = 46, k =
  // 48, x0 = 52.
  const std::size_t x0 = k + payload[k] + 3;
  if (x0 > e) return info;
  const std::size_t f = std::min(e, x0 + read_be16(payload, x0 - 2));
  // A later extension of the same type replaces the earlier value, as the walk meets them in order.
  auto utf8_or_none = [&](std::size_t at, std::size_t len) -> std::optional<std::string> {
    const std::string_view bytes = as_chars(payload.subspan(at, len));
    if (!text::is_valid_utf8(bytes)) return std::nullopt;
    return std::string(bytes);
  };
  // Each step moves at least the 4 bytes of type and length, so the walk ends even on empty
  // extensions. One that runs past f stops it, and values found before are kept.
  for (std::size_t x = x0; x + 4 <= f;) {
    const std::uint16_t type = read_be16(payload, x);
    const std::size_t g = read_be16(payload, x + 2);
    const std::size_t next = x + 4 + g;
    if (next > f) break;
    const std::size_t data = x + 4;
    if (type == 0 && g > 4) {
      // The body holds a two-byte list length, a name type byte and a two-byte name length, then
      // the name at +5. "example.com" has 11 bytes and needs g of at least 16. A name that does
      // not fit leaves an earlier value in place.
      const std::size_t name_len = read_be16(payload, data + 3);
      if (name_len + 5 <= g) info.server_name = utf8_or_none(data + 5, name_len);
    } else if (type == 16 && g > 2) {
      // The first protocol's length follows the two-byte list length: "h2" has length 2 and needs
      // g of at least 5.
      const std::size_t protocol_len = payload[data + 2];
      if (protocol_len + 3 <= g) info.alpn = utf8_or_none(data + 3, protocol_len);
    }
    x = next;
  }
  return info;
}

// HTTP is tried first. Any payload accepted as a TLS record gets a TLS layer, with "-" in both
// fields when it holds no ClientHello; the fields carry only the payload's start and no length.
void decode_application_layer(DecodedLayers& layers, PacketBytes payload, std::size_t q) {
  if (looks_like_http(payload)) {
    decode_http_layer(layers, as_chars(payload), q);
    return;
  }
  if (!looks_like_tls_record(payload)) return;
  TlsClientHelloInfo hello = parse_tls_client_hello(payload);
  std::vector<DecodedField> fields;
  fields.push_back(new_decoded_field("sni", hello.server_name.value_or("-"), std::uint32_t(q), std::nullopt));
  fields.push_back(new_decoded_field("alpn", hello.alpn.value_or("-"), std::uint32_t(q), std::nullopt));
  layers.push_back(new_decoded_layer("TLS", "TLS record", std::move(fields)));
}

// [SECTION] Evidence

std::optional<std::string> http_request_text(std::uint32_t link_type, PacketBytes bytes,
                                             std::optional<std::string_view> info) {
  auto transport = locate_transport_payload(link_type, bytes);
  if (!transport || !looks_like_http(transport->payload)) return std::nullopt;
  // An info line with visible text wins over the payload, but only after the payload itself has
  // passed the HTTP test.
  if (info) {
    const std::string_view trimmed = text::trim_white_space(*info);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return http_start_line(as_chars(transport->payload));
}

}  // namespace pcap
