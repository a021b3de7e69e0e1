// Seeds of the report fuzz target (fuzz_report_pdf): a few documents in the target's input form, covering
// every block kind, CJK, characters above U+FFFF and invalid UTF-8. The shared seeds program writes them.
#include <string>
#include <vector>

#include "seed_registry.hpp"

namespace seeds {

namespace {

std::string text(const std::string& t) { return std::string(1, static_cast<char>(t.size())) + t; }

static tindralfuzz::RegisterSeeds report("fuzz_report_pdf", [] {
  const std::vector<std::string> inputs = {
      text(""),
      text("Title") + '\0' + '\1' + text("Heading") + '\1' + text("A paragraph of words."),
      text("\xE4\xB8\xAD\xE6\x96\x87") + '\2' + '\2' + '\2' + '\2' + text("No.") + text("Info") + text("1") +
          text("caf\xC3\xA9") + text("2") + text("\xE2\x80\x94"),
      text("x") + '\3' + '\2' + text("key") + text("value") + text("k\t2") + text("v\r\n2"),
      text("\xF0\x9F\x84\xB0\xF0\x9F\x98\x80\xFF\xC3") + '\1' + text("line\nfeed\x07"),
      text("t") + '\0' + '\x09' + text(std::string(200, 'W')),
  };
  std::vector<tindralfuzz::Seed> seeds;
  for (std::size_t i = 0; i < inputs.size(); ++i) seeds.push_back({"seed-" + std::to_string(i), inputs[i]});
  return seeds;
});

}  // namespace

}  // namespace seeds
