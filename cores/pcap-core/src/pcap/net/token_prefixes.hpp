// Token prefixes that the example capture plants, the HTTP scrubber redacts and the secrets scan looks for.
// They are assembled at run time from pieces so that no source file holds a text in a real provider's key
// format (which would trip the secret scanners of code hosts and mirrors).
#pragma once

#include <string>

namespace pcap::net {

// The characters of an e-mail address as the scrubber and the secrets scan both read one: the local part
// (letters, digits, "+", "-", ".", "_") and the domain (letters, digits, "-", ".").
inline bool is_email_local_part_char(unsigned char b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '+' || b == '-' ||
         b == '.' || b == '_';
}
inline bool is_email_domain_char(unsigned char b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.';
}

// The 8-character live secret-key prefix of the payment provider's API keys (two lower-case letters, an
// underscore, four lower-case letters and an underscore).
inline std::string payment_live_secret_key_prefix() {
  std::string prefix = "sk";
  prefix += '_';
  prefix += "live";
  prefix += '_';
  return prefix;
}

// The same provider's live publishable-key and test secret-key prefixes (8 characters, same form).
inline std::string payment_live_publishable_key_prefix() {
  std::string prefix = "pk";
  prefix += '_';
  prefix += "live";
  prefix += '_';
  return prefix;
}
inline std::string payment_test_secret_key_prefix() {
  std::string prefix = "sk";
  prefix += '_';
  prefix += "test";
  prefix += '_';
  return prefix;
}

// The source-code host's personal access-token and OAuth access-token prefixes (three lower-case letters and
// an underscore).
inline std::string code_host_personal_token_prefix() {
  std::string prefix = "gh";
  prefix += 'p';
  prefix += '_';
  return prefix;
}
inline std::string code_host_oauth_token_prefix() {
  std::string prefix = "gh";
  prefix += 'o';
  prefix += '_';
  return prefix;
}

// The cloud provider's access-key-id prefix (four upper-case letters).
inline std::string cloud_access_key_id_prefix() {
  std::string prefix = "AK";
  prefix += "IA";
  return prefix;
}

// The first three characters of every JSON Web Token: the base64url form of the opening of a JSON object.
inline std::string json_web_token_prefix() {
  std::string prefix = "ey";
  prefix += 'J';
  return prefix;
}

}  // namespace pcap::net
