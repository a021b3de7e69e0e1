// Writes the seed corpus of the report fuzz target into <dir>/fuzz_report_pdf/: a few documents in the
// target's input form, covering every block kind, CJK, characters above U+FFFF and invalid UTF-8.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string text(const std::string& t) { return std::string(1, static_cast<char>(t.size())) + t; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "fuzz_report_pdf";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> seeds = {
      text(""),
      text("Title") + '\0' + '\1' + text("Heading") + '\1' + text("A paragraph of words."),
      text("\xE4\xB8\xAD\xE6\x96\x87") + '\2' + '\2' + '\2' + '\2' + text("No.") + text("Info") + text("1") +
          text("caf\xC3\xA9") + text("2") + text("\xE2\x80\x94"),
      text("x") + '\3' + '\2' + text("key") + text("value") + text("k\t2") + text("v\r\n2"),
      text("\xF0\x9F\x84\xB0\xF0\x9F\x98\x80\xFF\xC3") + '\1' + text("line\nfeed\x07"),
      text("t") + '\0' + '\x09' + text(std::string(200, 'W')),
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream f(dir / ("seed-" + std::to_string(i)), std::ios::binary);
    f << seeds[i];
  }
  return 0;
}
