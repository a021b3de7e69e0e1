// Seeds of fuzz_filter_query: a query of every token kind, Unicode white space, bytes that are not UTF-8, one
// long token and thousands of short ones, each within the target's input limit.
#include <string>
#include <vector>

#include "seed_registry.hpp"

namespace seeds_filter_query {

namespace {

using tindralfuzz::Seed;

static tindralfuzz::RegisterSeeds filter_query("fuzz_filter_query", [] {
  std::vector<Seed> seeds;
  seeds.push_back({"every-kind",
                   "tcp Udp proto:dns ip:10.0.0.1 IP:fe80::1 src:1.2.3.4 dst:5.6.7.8 port:+443 sport:53 dport:8080 "
                   "kept edited Dropped free words"});
  seeds.push_back({"refused", "port:65536 port:-1 port: sport: dport:x proto: src: Src:1.2.3.4 ip: ip drop"});
  seeds.push_back({"unicode-space", "\xe3\x80\x80" "foo\xc2\xa0tcp\xe2\x80\xa8" "bar\xe2\x80\x83"});
  seeds.push_back({"invalid-utf8", "a\xff\xfe tcp \xc3 \xe2\x80 src:\xc0\xaf"});
  seeds.push_back({"long-token", "src:" + std::string(8000, 'x')});
  std::string many;
  for (int i = 0; i < 2700; ++i) many += i % 3 == 0 ? "tcp " : "w ";
  seeds.push_back({"many-tokens", many});
  return seeds;
});

}  // namespace

}  // namespace seeds_filter_query
