// The native file-dialog facility without a desktop: pending results, file URIs, zenity's argument vector,
// and whole dialogs through a zenity stand-in script when there is no session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dialog/file_dialog.hpp"
#include "support/pending_wait.hpp"
#include "support/zenity_args.hpp"
#include "testing/temp_dir.hpp"

namespace file_dialog_test {

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Polling before completion leaves a waker behind. Two polls followed by one completion give one
// wake, not two, so repeated polling does not pile up wakers.
TEST(PendingResult, GivesItsValueOnceAndWakesThePoller) {
  auto [pending, completer] = PendingResult<int>::make();
  int wakes = 0;
  EXPECT_EQ(pending.poll([&] { ++wakes; }), std::nullopt);
  EXPECT_EQ(pending.poll([&] { ++wakes; }), std::nullopt);
  EXPECT_FALSE(completer.abandoned());
  // The thread works on its own copy of the completer, and join orders its write to wakes before
  // the read below, so a plain int is enough.
  std::thread([c = completer] { c.complete(7); }).join();
  EXPECT_EQ(wakes, 1);
  completer.complete(8);  // ignored
  EXPECT_EQ(pending.poll([] {}), 7);
  EXPECT_TRUE(pending.delivered());
  // The death test polls in a child process, so the abort does not end this one.
  EXPECT_DEATH(pending.poll([] {}), "polled after it delivered");
}

TEST(PendingResult, MappedAndDroppedResults) {
  auto [pending, completer] = PendingResult<std::optional<std::string>>::make();
  // Two levels of "nothing" meet here: an empty poll means not finished yet, while an empty string
  // option is a finished answer. Completing with nullopt therefore yields the length of "none", 4.
  auto mapped = std::move(pending).map([](std::optional<std::string> s) { return s.value_or("none").size(); });
  EXPECT_EQ(mapped.poll([] {}), std::nullopt);
  completer.complete(std::nullopt);
  EXPECT_EQ(mapped.poll([] {}), 4u);

  // Moving the result into a local whose scope closes at once drops the receiving side. The
  // producer can see that through abandoned(), and completing afterwards must do no harm.
  auto [dropped, producer] = PendingResult<int>::make();
  { auto gone = std::move(dropped); }
  EXPECT_TRUE(producer.abandoned());
  producer.complete(1);  // goes nowhere
}

TEST(FileUri, DecodesLocalFileUris) {
  EXPECT_EQ(file_uri_to_path("file:///home/u/out%20file.pcap"), "/home/u/out file.pcap");
  // The host "localhost" counts as local. Escapes are decoded byte by byte: %E2%82%AC becomes the
  // three UTF-8 bytes of the euro sign, and %2F becomes an ordinary slash.
  EXPECT_EQ(file_uri_to_path("file://localhost/tmp/%E2%82%AC%2Fx"), "/tmp/\xE2\x82\xAC/x");
  // A percent sign without two hex digits after it stays as it is, both at the end of the text and
  // before "zz"; the URI is not rejected for it.
  EXPECT_EQ(file_uri_to_path("file:///tmp/100%"), "/tmp/100%");
  EXPECT_EQ(file_uri_to_path("file:///tmp/%zz"), "/tmp/%zz");
  // Another host, another scheme or a missing path gives no path at all, rather than a guess at a
  // local one.
  EXPECT_EQ(file_uri_to_path("file://other-host/tmp/x"), std::nullopt);
  EXPECT_EQ(file_uri_to_path("https://example.invalid/x"), std::nullopt);
  EXPECT_EQ(file_uri_to_path("file:"), std::nullopt);
}

FileDialog sample_dialog() {
  FileDialog d;
  d.set_title("Export Verified PCAP").set_directory("/data/caps").set_file_name("Branch-Office-edited.pcap");
  d.add_filter("Classic PCAP", {"pcap"}).add_filter("All files", {"*"});
  return d;
}

TEST(Zenity, ArgumentVectors) {
  using V = std::vector<std::string>;
  const FileDialog d = sample_dialog();
  // Folder and file name are joined into one --filename. A filter's extensions become globs,
  // "pcap" giving "*.pcap", while "*" stays a bare "*".
  EXPECT_EQ(zenity_arguments(d, FileDialogMode::Save),
            (V{"--file-selection", "--save", "--confirm-overwrite", "--title=Export Verified PCAP",
               "--filename=/data/caps/Branch-Office-edited.pcap", "--file-filter=Classic PCAP | *.pcap",
               "--file-filter=All files | *"}));
  // Title, folder and name are unset here, and their options are left out rather than passed
  // empty.
  FileDialog open;
  open.add_filter("Packet Captures", {"cap", "pcap", "pcapng"});
  EXPECT_EQ(zenity_arguments(open, FileDialogMode::OpenFile),
            (V{"--file-selection", "--file-filter=Packet Captures | *.cap *.pcap *.pcapng"}));
  // The folder already ends in a slash, and no second one is added. The closing slash makes zenity
  // start inside the folder instead of preselecting an entry named x.
  open.set_directory("/x/");
  EXPECT_EQ(zenity_arguments(open, FileDialogMode::OpenFiles),
            (V{"--file-selection", "--multiple", "--separator=\n", "--filename=/x/",
               "--file-filter=Packet Captures | *.cap *.pcap *.pcapng"}));
  EXPECT_EQ(zenity_arguments(FileDialog{}, FileDialogMode::Folder), (V{"--file-selection", "--directory"}));
}

// A zenity stand-in that records its arguments, warns on standard error like the real one, prints what the
// test asks and exits with the given status.
class ZenityStandIn : public ::testing::Test {
 protected:
  // Runs before each dialog is opened, since the bus address has to point at a socket that does
  // not exist by the time the portal is tried.
  void SetUp() override {
    dir_ = folder_.path();
    // No session bus: the portal cannot be reached and the fallback runs.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  // The output is pasted between single quotes in the shell script, so it must not contain one;
  // newlines pass through unchanged. The warning goes to standard error to show that it does not
  // end up in the chosen path.
  FileDialog with_stand_in(const std::string& output, int status) {
    const std::string script = (dir_ / "zenity").string();
    // The stream is a temporary, closed at the end of this statement. The script is thus complete
    // before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\n" << platformtest::record_args_line(dir_ / "args")
                          << "echo '(zenity:1): Gtk-WARNING **: cannot open display' >&2\nprintf '%s' '" << output
                          << "'\nexit " << status << "\n";
    ::chmod(script.c_str(), 0755);
    FileDialog d = sample_dialog();
    d.zenity = script;
    return d;
  }
  std::vector<std::string> recorded_args() { return platformtest::recorded_args(dir_ / "args"); }
  tindraltest::TempDir folder_;
  fs::path dir_;
};

TEST_F(ZenityStandIn, SaveGivesTheChosenPathOnce) {
  // The newline zenity prints after the path is not part of the result, whereas the space inside
  // the name is.
  auto pending = save_file(with_stand_in("/data/caps/out file.pcap\n", 0));
  EXPECT_EQ(platformtest::wait_for_result(pending), "/data/caps/out file.pcap");
  EXPECT_EQ(recorded_args(), zenity_arguments(sample_dialog(), FileDialogMode::Save));
}

TEST_F(ZenityStandIn, CancelAndFailuresGiveNothing) {
  auto cancelled = pick_file(with_stand_in("", 1));
  EXPECT_EQ(platformtest::wait_for_result(cancelled), std::nullopt);
  // Paths are split at newlines only, so "/b c.pcap" stays whole, and the final newline adds no
  // empty third entry.
  auto many = pick_files(with_stand_in("/a.pcap\n/b c.pcap\n", 0));
  EXPECT_EQ(platformtest::wait_for_result(many), (std::vector<std::string>{"/a.pcap", "/b c.pcap"}));
  // A program that cannot be started looks the same to the caller as a cancelled dialog: no
  // result, and the wait still ends.
  FileDialog missing = sample_dialog();
  missing.zenity = (dir_ / "no-such-zenity").string();
  auto none = pick_folder(missing);
  EXPECT_EQ(platformtest::wait_for_result(none), std::nullopt);
}

}  // namespace

}  // namespace file_dialog_test
