// The output path guard: which outputs are refused with which text, without creating or opening anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "pcap/editing/output_path.hpp"
#include "support/temp_dir.hpp"

namespace output_path_test {

namespace {

namespace fs = std::filesystem;
using namespace pcap;

// Two checks guard an export: one compares the output with the source capture, the other with the
// index and its journals. The fixture creates real files for both, because the checks look at what
// a path leads to as well as at its spelling. Running them in a fixed order, verdict reports the
// first refusal, so a table of outputs can be matched against exact texts.
class OutputPathGuard : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    source = dir_.file("capture.pcap");
    index = dir_.file("idx.sqlite");
    pcaptest::write_file(source, "capture");
    pcaptest::write_file(index, "index");
    fs::create_directory(dir_.file("folder"));
  }
  // The verdict of the checks every output runs: "" when allowed, else the error text.
  std::string verdict(const std::string& output) const {
    // The source check runs first, so an output that fails both reports the source check's text.
    auto s = check_output_not_source(source, output);
    if (!s) return s.error().message;
    auto i = check_output_not_index(index, output);
    if (!i) return i.error().message;
    return "";
  }
  // Kept as strings so that journal suffixes such as "-wal" can simply be appended.
  std::string source, index;
};

// An output is refused for what it is, not only for its name. "missing/.." cannot be resolved and
// names no file, while "folder/.." resolves to an existing folder and passes.
TEST_F(OutputPathGuard, RefusesTheCaptureItsIndexAndJournalsByNameOrByLink) {
  // A hard link has its own name and is no symlink, so only the file's identity ties it to the
  // capture.
  ASSERT_EQ(::link(source.c_str(), dir_.file("hard.pcap").c_str()), 0);
  fs::create_symlink(source, dir_.file("soft.pcap"));
  fs::create_symlink(dir_.file("nowhere"), dir_.file("dangling.pcap"));
  ASSERT_EQ(::mkfifo(dir_.file("fifo.pcap").c_str(), 0600), 0);
  // Of the journals only -shm exists. It is therefore matched as a file, even through a link,
  // while -wal and -journal can be matched by name alone, which gives the other text.
  pcaptest::write_file(index + "-shm", "shm");
  fs::create_symlink(index + "-shm", dir_.file("shm-link"));
  const std::string same_source = "export output must not overwrite the source capture";
  const std::string journal_named = "export output must not overwrite a capture index journal";
  const std::string journal_file = "export output must not overwrite the capture index journal";
  struct Case {
    std::string output;
    std::string expected;
  } cases[] = {
      {dir_.file("out.pcap"), ""},
      {"", "export output path must name a file"},
      {dir_.file("missing/.."), "export output path must name a file"},
      {dir_.file("missing/out.pcap"), "No such file or directory (os error 2)"},
      {dir_.file("capture.pcap/x"), "Not a directory (os error 20)"},
      {dir_.file("folder"), ""},      // allowed here; the export's rename refuses it
      {dir_.file("folder/.."), ""},   // the test folder itself
      {source, same_source},
      {dir_.file("folder/../capture.pcap"), same_source},
      {dir_.file("hard.pcap"), same_source},
      {dir_.file("soft.pcap"), same_source},
      {dir_.file("dangling.pcap"), ""},  // the link itself is replaced, not what it names
      {dir_.file("fifo.pcap"), ""},      // status only: never opened, never blocks
      {index, "export output must not overwrite the capture index"},
      {index + "-wal", journal_named},
      {index + "-journal", journal_named},
      {index + "-shm", journal_file},
      {dir_.file("shm-link"), journal_file},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.output), c.expected) << "output " << c.output;
  // Checking must not create the link's missing target, nor a journal that was only asked about.
  EXPECT_FALSE(fs::exists(dir_.file("nowhere")));
  EXPECT_FALSE(fs::exists(index + "-wal"));
}

TEST_F(OutputPathGuard, RelativeOutputsResolveFromTheWorkingFolder) {
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so the old one is saved first and set again
  // at the end.
  fs::current_path(dir_.path());
  EXPECT_EQ(verdict("capture.pcap"), "export output must not overwrite the source capture");
  EXPECT_EQ(verdict("./out.pcap"), "");
  auto resolved = require_output_file_name("out.pcap");
  ASSERT_TRUE(resolved);
  // The folder part comes back canonical, so the expected path is built the same way in case the
  // temporary folder lies behind a symlink.
  EXPECT_EQ(*resolved, fs::canonical(dir_.path()).string() + "/out.pcap");
  EXPECT_EQ(verdict("."), "");
  fs::current_path(before);
}

// The output itself is fine here. An index that cannot be looked up is an error, not a reason to
// allow the export.
TEST_F(OutputPathGuard, AMissingProtectedFileIsTheSystemError) {
  auto r = check_output_not_index(dir_.file("gone.sqlite"), dir_.file("out.pcap"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

// Only the last extension of the final path component counts. The leading dot of ".pcapng" starts
// a bare name, so that file has no extension.
TEST(OutputFormat, PcapngOnlyForThatExtensionInAnyCase) {
  struct Case {
    const char* path;
    bool pcapng;
  } cases[] = {
      {"capture.pcapng", true}, {"capture.PCAPNG", true}, {"dir/x.PcapNg", true}, {"a.b.pcapng", true},
      {"capture.pcapng.tmp", false}, {"capture", false}, {".pcapng", false}, {"capture.pcap", false},
      {"capture.", false}, {"dir.pcapng/x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(extension_is_pcapng(c.path), c.pcapng) << c.path;
}

}  // namespace

}  // namespace output_path_test
