// Seeds of the scrubber targets, made by the test-support builders: HTTP requests and responses with
// credentials, tokens and e-mail addresses; DNS queries and responses; TLS ClientHello records.
#include "pcap/net/token_prefixes.hpp"
#include "seeds.hpp"
#include "support/frames.hpp"

namespace seeds_scrub {

namespace {

using namespace pcaptest;

// Gives the HTTP, DNS and TLS scrubber targets complete application messages, without link, IP or
// transport headers. Each seed function covers one protocol and turns the support builders' byte
// buffers into strings, and the constants at the end register it under its target.
std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<pcapfuzz::Seed> http_seeds() {
  // The prefix comes from the library, so the seed follows if that definition changes.
  const std::string key = pcap::net::payment_live_secret_key_prefix() + "0befc27b11f06518";
  // Sensitive values sit both in headers and in the bodies, one form-encoded and one JSON. The
  // last seed has no CR LF at all, so its header block ends at a double LF.
  return {
      {"request", text_of(http_request("POST", "/login", "shop.example",
                                       {"Authorization: Bearer abcdef123456", "Cookie: session=42",
                                        "X-Forwarded-For: 192.0.2.1", "Referer: https://shop.example/cart"},
                                       "user=alice@example.com&key=" + key))},
      {"response", text_of(http_response("HTTP/1.1 200 OK", {"Set-Cookie: id=123456789012"},
                                         "{\"t\":\"" + pcap::net::json_web_token_prefix() + "abc.def.ghi\"}"))},
      {"bare-lf", "GET / HTTP/1.0\nHost: a.example\n\nbody"},
  };
}

std::vector<pcapfuzz::Seed> dns_seeds() {
  // The response with code 0 carries an address record; the one with code 3, name does not exist,
  // has no address to give.
  return {
      {"query", text_of(dns_query(0x1234, "www.shop.example.internal"))},
      {"response", text_of(dns_response(0x1234, "mail.example.org", 0, ip4("192.0.2.25")))},
      {"nxdomain", text_of(dns_response(7, "missing.example", 3, std::nullopt))},
  };
}

std::vector<pcapfuzz::Seed> tls_seeds() {
  // The two server names are 26 and 3 bytes long, for a scrubber that has to deal with the space a
  // name leaves.
  return {
      {"client-hello", text_of(tls_client_hello("secret-service.example.com"))},
      {"short-name", text_of(tls_client_hello("a.b"))},
  };
}

const pcapfuzz::RegisterSeeds http("fuzz_scrub_http", http_seeds);
const pcapfuzz::RegisterSeeds dns("fuzz_scrub_dns", dns_seeds);
const pcapfuzz::RegisterSeeds tls("fuzz_scrub_tls", tls_seeds);

}  // namespace

}  // namespace seeds_scrub
