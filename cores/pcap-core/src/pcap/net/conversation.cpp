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

std::optional<ConversationKey> conversation_key(std::string_view protocol, const std::optional<std::string>& src,
                                                const std::optional<std::string>& dst,
                                                std::optional<std::uint16_t> src_port,
                                                std::optional<std::uint16_t> dst_port) {
  if (!src || !dst) return std::nullopt;
  std::string a = endpoint_text(*src, src_port);
  std::string b = endpoint_text(*dst, dst_port);
  // std::string compares bytes as unsigned char, and a proper prefix is smaller: the bytewise order.
  if (b < a) a.swap(b);

  std::string proto(protocol);
  for (char& c : proto) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (proto == "HTTP" || proto == "TLS") proto = "TCP";

  std::string key;
  key.reserve(proto.size() + a.size() + b.size() + 4);
  key.append(proto).append(":").append(a).append("<->").append(b);
  return ConversationKey{std::move(key), std::move(a), std::move(b)};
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
