/*
 * Helpers that turn a report into PDF bytes, move bytes to and from files, and turn a PDF back
 * into gray images whose dark pixels can be counted. Rendering runs pdftoppm into a temporary
 * folder, then sorts and parses the images it left there. Failures are recorded with EXPECT, so
 * the helpers still return a value, possibly empty, and the calling test goes on.
 */
#include "report_test_support.hpp"

#include <algorithm>
#include <cctype>

namespace pdftest {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  tindraltest::write_file(path.string(), std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  const std::string bytes = tindraltest::read_file(path.string());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> build_or_fail(const pdf::ReportDocument& document) {
  auto bytes = pdf::build_pdf(document);
  // The streamed message is evaluated only when the check fails, so error() is not asked of a
  // successful result.
  EXPECT_TRUE(bytes) << pdf::display_report_error(bytes.error());
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

std::size_t GrayPage::dark_pixels(int top, int bottom) const {
  std::size_t n = 0;
  // Rows outside the image are clipped, so a band that is too large is harmless and an inverted
  // one counts 0.
  for (int row = std::max(top, 0); row < std::min(bottom, height); ++row)
    for (int col = 0; col < width; ++col) n += pixels[static_cast<std::size_t>(row * width + col)] < 128;
  return n;
}

std::vector<GrayPage> render_pages(const std::filesystem::path& pdf_file) {
  TempDir dir;
  const auto r = run_process({"pdftoppm", "-r", "72", "-gray", pdf_file.string(), (dir.path() / "page").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path());
  // Shorter names sort first, so page-9 comes before page-10 even without zero padding.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.string().size() != b.string().size() ? a.string().size() < b.string().size() : a < b;
  });
  std::vector<GrayPage> pages;
  for (const auto& file : files) {
    const auto bytes = read_file(file);
    // Binary PGM: "P5" width height maxval, each separated by whitespace, then the pixels.
    std::size_t at = 0;
    auto token = [&] {
      while (at < bytes.size() && std::isspace(bytes[at])) ++at;
      std::string t;
      while (at < bytes.size() && !std::isspace(bytes[at])) t.push_back(static_cast<char>(bytes[at++]));
      return t;
    };
    GrayPage page;
    if (token() != "P5") continue;
    page.width = std::stoi(token());
    page.height = std::stoi(token());
    token();
    // Skips exactly one whitespace byte after maxval. The pixels start right there, and a dark one
    // may itself have the value of a space or newline.
    ++at;
    page.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    // A truncated image is left out, so the caller sees too few pages.
    if (page.pixels.size() < static_cast<std::size_t>(page.width * page.height)) continue;
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace pdftest
