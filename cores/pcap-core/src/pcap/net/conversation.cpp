/*
 * Turns the two sides of a packet into one text that is the same for both directions, by sorting
 * the endpoint texts before joining them. conversation_key_text goes through conversation_key and
 * conversation_key_of_endpoints to write_conversation_key, the one place where the key's form is
 * decided. A caller that already holds endpoint texts can enter at either of the last two.
 */
#include "pcap/net/conversation.hpp"

#include <charconv>
#include <utility>

namespace pcap::net {

void append_endpoint_text(std::string& out, std::string_view address, std::optional<std::uint16_t> port) {
  out.append(address);
  if (port) {
    // A 16-bit port has at most five digits, so the conversion always fits and its error code can
    // be ignored.
    char buf[8];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *port);
    (void)ec;
    out.push_back(':');
    out.append(buf, end);
  }
}

std::string endpoint_text(std::string_view address, std::optional<std::uint16_t> port) {
  std::string out;
  append_endpoint_text(out, address, port);
  return out;
}

std::size_t write_conversation_key(std::string& out, std::string_view protocol, std::string_view source_text,
                                   std::string_view destination_text) {
  std::string_view a = source_text;
  std::string_view b = destination_text;
  // char_traits<char> compares as unsigned char, and a proper prefix is smaller: the bytewise order.
  if (b < a) std::swap(a, b);
  // The endpoint views must not point into `out`, whose content is overwritten from here on.
  out.clear();
  for (char c : protocol) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (out == "HTTP" || out == "TLS") out.assign("TCP");
  out.append(":").append(a).append("<->").append(b);
  return a.size();
}

ConversationKey conversation_key_of_endpoints(std::string_view protocol, std::string source_text,
                                             std::string destination_text) {
  ConversationKey key;
  write_conversation_key(key.key, protocol, source_text, destination_text);
  // Must use the same strict comparison as write_conversation_key, or A and B would disagree with
  // the key. It is taken before the moves below, which empty the texts it reads.
  const bool swapped = destination_text < source_text;
  key.endpoint_a = swapped ? std::move(destination_text) : std::move(source_text);
  key.endpoint_b = swapped ? std::move(source_text) : std::move(destination_text);
  return key;
}

std::optional<ConversationKey> conversation_key(std::string_view protocol, const std::optional<std::string>& src,
                                                const std::optional<std::string>& dst,
                                                std::optional<std::uint16_t> src_port,
                                                std::optional<std::uint16_t> dst_port) {
  if (!src || !dst) return std::nullopt;
  return conversation_key_of_endpoints(protocol, endpoint_text(*src, src_port), endpoint_text(*dst, dst_port));
}

std::optional<std::string> conversation_key_text(std::string_view protocol, const std::optional<std::string>& src,
                                                 const std::optional<std::string>& dst,
                                                 std::optional<std::uint16_t> src_port,
                                                 std::optional<std::uint16_t> dst_port) {
  auto key = conversation_key(protocol, src, dst, src_port, dst_port);
  if (!key) return std::nullopt;
  // A member of a local is not moved implicitly on return; without std::move the text would be
  // copied.
  return std::move(key->key);
}

}  // namespace pcap::net
