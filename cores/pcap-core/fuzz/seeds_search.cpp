// Seeds of the search target: patterns found, folded, capped and missing, and hex texts of every token form.
#include "seeds.hpp"

namespace seeds_search {

namespace {

std::string packet(std::string_view bytes) { return std::string(1, static_cast<char>(bytes.size())) + std::string(bytes); }

std::vector<pcapfuzz::Seed> search_seeds() {
  return {
      {"folded", std::string("\x01\x05\x03") + "get" + packet("xxGETxxGetxx") + packet("get")},
      {"capped", std::string("\x00\x01\x02") + "zz" + packet("zzzz") + packet("zz..zz") + packet("z")},
      {"hex-context", std::string("\x02\x10\x01") + "\x00" + packet(std::string("\x00\x41\x00\x7f", 4))},
      {"longer-than-packets", std::string("\x00\x10\x08") + "abcdefgh" + packet("abc")},
      {"hex-tokens", "0x47,0X45-54:20 47\t45"},
      {"hex-invalid", "474 0x"},
  };
}

const pcapfuzz::RegisterSeeds seeds("fuzz_search_scan", search_seeds);

}  // namespace

}  // namespace seeds_search
