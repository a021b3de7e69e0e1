// App::new through the recording fake context over the real worker: the order of the kit calls, the settings
// it starts from (none, one with a language, a broken one), the first requests and their tickets, the
// command-line open, and the sweep of what earlier runs left in the index folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "support/app_harness.hpp"
#include "backend/worker_protocol.hpp"
#include "support/worker_harness.hpp"

// Starts App against a fake GUI context and the real worker, then compares the kit calls the
// context recorded, App's own state and the requests the worker was sent. Settings, theme and
// language inputs have to be in place before start() runs, because the start reads them once.
// Where the sent requests matter, App is dropped before the log is read. The later tests fill or
// block the index folder first and look at what the start left there. environ is declared here
// because posix_spawnp takes the child's environment as an argument.
extern char** environ;

namespace app_start_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using pcaptest::read_file;
using pcaptest::write_file;
using tindraltest::AppTest;

std::string settings_with(const std::string& theme, const std::string& language) {
  return R"({"schema_version":1,"theme":")" + theme + R"(","language":)" + language +
         R"(,"left_rail_open":true,"right_inspector_open":true,"auto_repair_checksums":false,)"
         R"("verify_after_export":true,"anonymize_prefix":"10.9.0.0/16","recent_captures":[]})";
}

void write_settings_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  write_file(path.string(), text);
}

TEST_F(AppTest, WithoutASettingsFileItStartsDarkWithTheDefaultPrefixAndListsInterfacesFirst) {
  auto app = start(std::nullopt, log_.around());
  ASSERT_TRUE(app);
  EXPECT_EQ(ctx_->calls(), (std::vector<std::string>{"load_kit_fonts", "resolve_startup_language", "install_theme:dark"}));
  EXPECT_FALSE(app->notice.has_value());
  EXPECT_EQ(app->form.anonymize_prefix_draft, "10.77.0.0/16");
  EXPECT_TRUE(app->form.startup_visible);
  EXPECT_EQ(app->next_request_id, 2u);
  EXPECT_FALSE(fs::exists(settings_file()));
  // The interface listing used ticket {1, 1}, so the first session reset gives 2, the generation a
  // command-line open runs in.
  EXPECT_EQ(reset_session_view(*app), 2u);
  // Once App is gone it can send nothing more, so the single entry below covers its whole life.
  app.reset();
  const auto sent = log_.entries();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, request_kind_v<requests::ListInterfaces>);
  EXPECT_EQ(sent[0].ticket, (RequestTicket{1, 1}));
}

// The settings language is set after the start-up language is resolved, so it wins, and the theme
// is installed last.
TEST_F(AppTest, TheSettingsLanguageAndThemeFollowTheStartUpLanguageInOrder) {
  write_settings_file(settings_file(), settings_with("light", "\"de\""));
  auto app = start();
  ASSERT_TRUE(app);
  EXPECT_EQ(ctx_->calls(), (std::vector<std::string>{"load_kit_fonts", "resolve_startup_language", "set_language:de",
                                                     "install_theme:light"}));
  EXPECT_EQ(ctx_->current_language(), zintu::Language::de);
  EXPECT_EQ(app->form.anonymize_prefix_draft, "10.9.0.0/16");
  EXPECT_FALSE(app->form.auto_repair_draft);
  EXPECT_TRUE(app->form.verify_draft);
}

// A code that names no language leads to no set_language call at all, so the French start-up
// language stays. The "system" theme takes the light desktop set here, which must be done before
// start().
TEST_F(AppTest, AnUnknownLanguageCodeKeepsTheStartUpLanguage) {
  ctx_->startup_language = zintu::Language::fr;
  write_settings_file(settings_file(), settings_with("system", "\"xx-nowhere\""));
  ctx_->desktop = DesktopTheme::Light;
  auto app = start();
  ASSERT_TRUE(app);
  EXPECT_EQ(ctx_->calls(), (std::vector<std::string>{"load_kit_fonts", "resolve_startup_language", "install_theme:light"}));
  EXPECT_EQ(ctx_->current_language(), zintu::Language::fr);
}

TEST_F(AppTest, ABrokenSettingsFileStartsOnDefaultsWithTheWarningAndStaysUntouched) {
  write_settings_file(settings_file(), "{ \"theme\": ");
  const auto before = workertest::identity(settings_file());
  auto app = start();
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->kind, NoticeKind::Warning);
  EXPECT_EQ(app->notice->title, "Settings could not be loaded");
  EXPECT_TRUE(app->notice->detail.starts_with("Settings file contains invalid JSON: "));
  EXPECT_TRUE(app->notice->detail.ends_with(
      ". Using default settings in memory; the existing file will be kept as settings.json.bak."))
      << app->notice->detail;
  EXPECT_EQ(app->settings, AppSettings{});
  // The file is compared after App is dropped, so neither the start nor the shutdown may rewrite
  // it. The copy that the notice promises is not made by starting alone.
  app.reset();
  EXPECT_EQ(workertest::identity(settings_file()), before);
  EXPECT_EQ(read_file(settings_file().string()), "{ \"theme\": ");
}

TEST_F(AppTest, ACommandLinePathHidesTheStartupScreenAndOpensInGenerationTwo) {
  struct Case {
    std::string path;
    std::string busy;
  };
  // The second name holds a byte that is not valid UTF-8 and the third path is empty; both fall
  // back to the generic busy text. None of these files is created, so the test asks only that the
  // open is answered, not that it succeeds.
  const std::vector<Case> cases = {
      {(dir_.path() / "trace.pcap").string(), "Indexing trace.pcap…"},
      {(dir_.path() / "bad\xff.pcap").string(), "Indexing capture…"},
      {"", "Indexing capture…"},
  };
  for (const Case& c : cases) {
    // A fresh log for each case keeps the expected count at two: the interface listing, then the
    // open.
    tindraltest::RequestLog log;
    auto app = start(c.path, log.around());
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->form.startup_visible);
    EXPECT_EQ(app->busy_text, c.busy);
    EXPECT_EQ(app->pending_operation, (RequestTicket{2, 2}));
    EXPECT_EQ(app->generation, 2u);
    EXPECT_TRUE(receive_answer(*app, RequestTicket{2, 2}).has_value());
    app.reset();
    const auto sent = log.entries();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].kind, request_kind_v<requests::OpenCapture>);
    EXPECT_EQ(sent[1].ticket, (RequestTicket{2, 2}));
    // The path reaches the worker byte for byte, including the 0xFF that the busy text could not
    // show.
    EXPECT_EQ(sent[1].path, c.path);
  }
}

// [SECTION] The index folder's sweep

// flock(1) holding a lock file until the test ends; it reports on its standard output once it holds it.
class HeldElsewhere {
 public:
  // Returns only after the child has reported that it holds the lock, so a test can start App
  // straight afterwards without a race.
  explicit HeldElsewhere(const fs::path& lock_path) {
    int out[2], in[2];
    // With O_CLOEXEC the child keeps just the copies that dup2 places on descriptors 0 and 1. If
    // it inherited the write end of its own input pipe, cat would never see the end of input and
    // the destructor would wait forever.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string lock = lock_path.string();
    // -o: the command does not inherit the lock; flock itself holds it until the command ends, which is when
    // the test closes its standard input.
    std::vector<std::string> args = {"flock", "-o", lock, "sh", "-c", "echo held; exec cat >/dev/null"};
    // These pointers refer to the strings in args, so args must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawnp(&pid_, "flock", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    char buffer[8] = {};
    // flock runs the command only once it has the lock, so these five bytes prove it is held. The
    // parent's copy of the write end is already closed, so a child that dies early gives a short
    // read and a failed check instead of a hang.
    EXPECT_EQ(::read(out[0], buffer, 5), 5);  // "held\n"
    ::close(out[0]);
  }
  // Closing the pipe comes first: it ends cat, then flock, which releases the lock. Waiting before
  // closing would block forever.
  ~HeldElsewhere() {
    ::close(stdin_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  // Write end of the child's standard input; the lock lasts as long as this stays open.
  int stdin_ = -1;
};

TEST_F(AppTest, TheStartSweepsScratchFilesNobodyHoldsAndKeepsTheRest) {
  fs::create_directories(index_dir());
  const auto file = [&](const std::string& name) { return (index_dir() / name).string(); };
  for (const char* name : {"idx-x.sqlite", "idx-x.sqlite-wal", "idx-x.sqlite-shm", "idx-x.lock",  // unheld lock
                           "idx-old.sqlite", "idx-old.sqlite-wal",                                  // no lock file
                           "verify-v.pcap", "verify-v.lock", "idx-lone.lock",                       // unheld
                           "idx-held.sqlite", "idx-held.lock",                                      // held elsewhere
                           "idx-dir.sqlite",                                                        // lock is a folder
                           "live-eth0-abc123.pcap", "checkout-incident.pcap", "notes.txt"}) {
    // Every file holds the same single byte, so only the names and the locks can decide what is
    // swept.
    write_file(file(name), "x");
  }
  // A folder cannot be opened for writing as a lock file, so its index counts as not provably free
  // and is kept.
  fs::create_directory(file("idx-dir.lock"));
  // Built after the lock file is written and before the start, and it lives to the end of the
  // test, so the lock is held during the whole sweep.
  HeldElsewhere held(file("idx-held.lock"));

  auto app = start();
  ASSERT_TRUE(app);
  EXPECT_EQ(workertest::scratch_files(index_dir()),
            (std::vector<std::string>{"idx-dir.lock", "idx-dir.sqlite", "idx-held.lock", "idx-held.sqlite"}));
  for (const char* kept : {"live-eth0-abc123.pcap", "checkout-incident.pcap", "notes.txt"}) {
    EXPECT_TRUE(fs::exists(file(kept))) << kept;
  }
}

// A regular file sits at the index folder's path, so listing it fails; the start must still
// succeed and leave that file's text alone.
TEST_F(AppTest, AnIndexFolderThatCannotBeListedNeverFailsTheStart) {
  fs::create_directories(index_dir().parent_path());
  write_file(index_dir().string(), "a file where the folder should be");
  auto app = start();
  ASSERT_TRUE(app);
  EXPECT_EQ(read_file(index_dir().string()), "a file where the folder should be");
}

}  // namespace

}  // namespace app_start_test
