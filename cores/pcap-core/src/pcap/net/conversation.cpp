#include "pcap/net/conversation.hpp"

#include <charconv>
#include <utility>

namespace pcap::net {

std::string endpoint_text(std::string_view address, std::optional<std::uint16_t> port) {
  std::string out(address);
  if (port) {
    char buf[8];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *port);
    (void)ec;
    out.push_back(':');
    out.append(buf, end);
  }
  return out;
}

ConversationKey conversation_key_of_endpoints(std::string_view protocol, std::string source_text,
                                             std::string destination_text) {
  std::string a = std::move(source_text);
  std::string b = std::move(destination_text);
  // std::string compares bytes as unsigned char, and a proper prefix is smaller: the bytewise order.
  if (b < a) a.swap(b);

  std::string key;
  key.reserve(protocol.size() + a.size() + b.size() + 4);
  for (char c : protocol) key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (key == "HTTP" || key == "TLS") key = "TCP";
  key.append(":").append(a).append("<->").append(b);
  return ConversationKey{std::move(key), std::move(a), std::move(b)};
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
  return std::move(key->key);
}

}  // namespace pcap::net
