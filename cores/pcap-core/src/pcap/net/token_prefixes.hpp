// Token prefixes that the example capture plants and the secrets scan looks for. They are assembled at run
// time from pieces so that no source file holds a text in a real provider's key format (which would trip
// the secret scanners of code hosts and mirrors).
#pragma once

#include <string>

namespace pcap::net {

// The 8-character live secret-key prefix of the payment provider's API keys (two lower-case letters, an
// underscore, four lower-case letters and an underscore).
inline std::string payment_live_secret_key_prefix() {
  std::string prefix = "sk";
  prefix += '_';
  prefix += "live";
  prefix += '_';
  return prefix;
}

}  // namespace pcap::net
