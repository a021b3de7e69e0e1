// Seeds of the palette matching target: the application's kind of titles with and without matches, texts in
// other scripts, invalid bytes, and a label that has to be cut.
#include <string>
#include <vector>

#include "seed_registry.hpp"

namespace seeds_palette_match {

namespace {

using tindralfuzz::Seed;

std::string seed(char width, std::string title, std::string detail, std::string group, std::string query) {
  std::string out(1, width);
  for (const std::string* part : {&title, &detail, &group, &query}) {
    out += *part;
    out += '\0';
  }
  out.pop_back();
  return out;
}

static tindralfuzz::RegisterSeeds palette("fuzz_palette_match", [] {
  return std::vector<Seed>{
      {"contiguous", seed(60, "Open Capture (.pcap / .pcapng)\xE2\x80\xA6", "", "File", "open")},
      {"subsequence", seed(40, "Replay Packets to Target\xE2\x80\xA6", "", "Deliver", "rpt")},
      {"group", seed(40, "Switch to Replay & Export", "", "Navigate", "navigate")},
      {"greek", seed(30, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "", "", "\xCF\x83\xCE\xBF\xCF\x86")},
      {"invalid", seed(10,
                       "A\xFF\xFE"
                       "B\xC3",
                       "\xE0\x80", "", " AB ")},
      {"nan-width", seed(static_cast<char>(255), "Pcapng", "", "", "")},
  };
});

}  // namespace

}  // namespace seeds_palette_match
