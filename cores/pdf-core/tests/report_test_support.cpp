#include "report_test_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace pdftest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pdf-core-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

ProcessResult run_process(const std::vector<std::string>& argv) {
  TempDir dir;
  const auto out_path = dir.path() / "out", err_path = dir.path() / "err";
  ProcessResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  const auto out = read_file(out_path), err = read_file(err_path);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  return result;
}

std::vector<std::uint8_t> build_or_fail(const pdf::ReportDocument& document) {
  auto bytes = pdf::build_pdf(document);
  EXPECT_TRUE(bytes) << pdf::display_report_error(bytes.error());
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

std::size_t GrayPage::dark_pixels(int top, int bottom) const {
  std::size_t n = 0;
  for (int row = std::max(top, 0); row < std::min(bottom, height); ++row)
    for (int col = 0; col < width; ++col) n += pixels[static_cast<std::size_t>(row * width + col)] < 128;
  return n;
}

std::vector<GrayPage> render_pages(const std::filesystem::path& pdf_file) {
  TempDir dir;
  const auto r = run_process({"pdftoppm", "-r", "72", "-gray", pdf_file.string(), (dir.path() / "page").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path());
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
    ++at;
    page.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    if (page.pixels.size() < static_cast<std::size_t>(page.width * page.height)) continue;
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace pdftest
