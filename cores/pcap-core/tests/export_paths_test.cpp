// The export's refusals and its atomicity: every refused or failed export leaves the folder as it was, the old
// target byte for byte, and no temporary file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pcap/editing/export.hpp"
#include "support/effective_capture.hpp"
#include "support/temp_dir.hpp"

namespace export_paths_test {

namespace {

namespace fs = std::filesystem;
using namespace pcap;

// SetUp leaves a folder with a ten-packet capture and its index, an old target with known bytes
// and a subfolder. Refusals are then measured against that state by expect_refused.
class ExportPaths : public pcaptest::TempDirTest {
 protected:
  void SetUp() override {
    capture = pcaptest::effective_capture(dir_.path().string(), "in.pcap", pcaptest::udp_frames(10));
    target = dir_.file("old.pcap");
    pcaptest::write_file(target, "old bytes");
    fs::create_directory(dir_.file("folder"));
  }
  // Lists the paths of everything below the folder, not the contents, so a leftover temporary file
  // shows up as a difference.
  std::set<std::string> entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) out.insert(e.path().string());
    return out;
  }
  // Exports to output, expects the failure text, and checks that nothing changed.
  void expect_refused(const std::string& output, const std::string& text, const char* what) {
    const auto before = entries();
    auto r = export_capture(capture.source_path, capture.index_path, output);
    ASSERT_FALSE(r) << what;
    // An empty text accepts any message.
    if (!text.empty()) {
      EXPECT_EQ(r.error().message, text) << what;
    }
    EXPECT_EQ(entries(), before) << what;
    EXPECT_EQ(pcaptest::read_file(target), "old bytes") << what;
  }
  IndexedCapture capture;
  std::string target;
};

TEST_F(ExportPaths, RefusedOutputsCreateNothing) {
  const std::string source = capture.source_path.string();
  const std::string index = capture.index_path.string();
  // The hard link and the symbolic link have names of their own but lead to the source file, so
  // comparing path strings would not catch them.
  ASSERT_EQ(::link(source.c_str(), dir_.file("hard.pcap").c_str()), 0);
  fs::create_symlink(source, dir_.file("soft.pcap"));
  const std::string same_source = "export output must not overwrite the source capture";
  const std::string journal_named = "export output must not overwrite a capture index journal";
  // The first two outputs are empty or end in "..", which names no file. For "missing/.." that is
  // decided before the absent folder matters, or the text would be the one for "missing/out.pcap".
  struct Case {
    std::string output;
    std::string text;
  } cases[] = {
      {"", "export output path must name a file"},
      {dir_.file("missing/.."), "export output path must name a file"},
      {dir_.file("missing/out.pcap"), "No such file or directory (os error 2)"},
      {dir_.file("folder"), "Is a directory (os error 21)"},
      {source, same_source},
      {dir_.file("hard.pcap"), same_source},
      {dir_.file("soft.pcap"), same_source},
      {index, "export output must not overwrite the capture index"},
      {index + "-wal", journal_named},
      {index + "-shm", journal_named},
      {index + "-journal", journal_named},
  };
  for (const Case& c : cases) expect_refused(c.output, c.text, c.output.c_str());
  expect_refused(dir_.path().string() + "/.", "", "the folder itself");
  // Written before the call, so that the file belongs to the state expect_refused records first
  // and the comparison still holds.
  pcaptest::write_file(index + "-wal", "wal");
  expect_refused(index + "-wal", "export output must not overwrite the capture index journal", "existing -wal");
}

TEST_F(ExportPaths, LinksAndFifosAtTheOutputAreReplacedNotFollowedOrOpened) {
  fs::create_symlink(dir_.file("nowhere.pcap"), dir_.file("dangling.pcap"));
  // Opening a FIFO for writing waits until a reader opens it, so an export that opened the output
  // itself would hang here.
  ASSERT_EQ(::mkfifo(dir_.file("fifo.pcap").c_str(), 0600), 0);
  for (const char* name : {"dangling.pcap", "fifo.pcap"}) {
    auto r = export_capture(capture.source_path, capture.index_path, dir_.file(name));
    ASSERT_TRUE(r) << name << ": " << r.error().message;
    // symlink_status does not follow links, so this proves that the name itself is now a regular
    // file. The absence of nowhere.pcap below shows that the link was not written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_.file(name)))) << name;
    EXPECT_EQ(r->bytes_written, fs::file_size(dir_.file(name))) << name;
  }
  EXPECT_FALSE(fs::exists(dir_.file("nowhere.pcap")));
}

TEST_F(ExportPaths, FailuresWhileWritingKeepTheOldTarget) {
  // 24 + 3 * 96 + 20 = 332 bytes keep the file header, three whole records of 16 + 80 bytes, and
  // of the fourth its header and 4 data bytes. The failure thus comes after three packets that can
  // still be read.
  struct Case {
    const char* name;
    const char* sql;
    std::uintmax_t source_size;  // 0: unchanged
    const char* text;
  } cases[] = {
      {"a source capture cut short", "", 24 + 3 * 96 + 20, "failed to fill whole buffer"},
      {"a negative length", "update packets set captured_len=-1 where packet_number=4", 0, "out of range"},
      {"a link type past 32 bits", "update packets set link_type=4294967296 where packet_number=1", 0, "out of range"},
  };
  for (const Case& c : cases) {
    pcaptest::TempDir dir;
    const auto cap = pcaptest::effective_capture(dir.path().string(), "in.pcap", pcaptest::udp_frames(10));
    if (*c.sql) pcaptest::edit_index(cap, c.sql);
    if (c.source_size) fs::resize_file(cap.source_path, c.source_size);
    const std::string out = dir.file("old.pcap");
    pcaptest::write_file(out, "old bytes");
    // Counted after old.pcap is in place, so a temporary file left beside it would raise the
    // number.
    const auto count = std::distance(fs::directory_iterator(dir.path()), {});
    auto r = export_capture(cap.source_path, cap.index_path, out);
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().message.find(c.text), std::string::npos) << c.name << ": " << r.error().message;
    EXPECT_EQ(pcaptest::read_file(out), "old bytes") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), count) << c.name;
  }
}

// A disk that fills up midway: the export runs in a child process whose file size limit is smaller than the
// output, with SIGXFSZ ignored so that the write fails with EFBIG instead of killing the process.
TEST_F(ExportPaths, AWriteThatFailsMidwayLeavesNoTrace) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    // The whole output would take 24 + 10 * 96 = 984 bytes, so a limit of 500 is hit partway. It
    // is set in the child because it would otherwise bind the later writes of the test process.
    const rlimit limit{500, 500};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto r = export_capture(capture.source_path, capture.index_path, target);
    // Checks made in the child would not reach the parent's test report, so it sends the message
    // through the pipe. It leaves with _exit, which runs neither the destructors nor the exit
    // handlers of the copied test process.
    const std::string message = r ? std::string("exported") : r.error().message;
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buf[256];
  // Reads until end of file, which comes once the child has exited, because the parent closed its
  // own write end before.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(message, "File too large (os error 27)");
  EXPECT_EQ(pcaptest::read_file(target), "old bytes");
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_NE(e.path().filename().string().rfind(".tmp", 0), 0u) << e.path();
}

TEST_F(ExportPaths, ADryRunOnAMissingIndexCreatesNothing) {
  const std::string missing = dir_.file("gone.sqlite");
  // SQLite's default way of opening creates a missing database, which would leave gone.sqlite
  // behind; the dry run has to fail instead.
  auto r = export_preflight(missing, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing));
  auto e = export_capture(capture.source_path, missing, dir_.file("out.pcap"));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(dir_.file("out.pcap")));
}

}  // namespace

}  // namespace export_paths_test
