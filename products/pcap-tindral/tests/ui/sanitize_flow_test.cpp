// The Batch Rules window headless over the worker's real operations (the shell harness's real-worker form):
// a preset through the window replaces the pipeline (twice: still seven), the brief it leaves warns; a recipe
// saved from the window is JSON that Python reads and loads back onto the example opened anew; a port rewrite
// composed in the window previews, is stored and is what tshark reads in the export; a VLAN id past its range
// stores nothing. File dialogs are answered by a zenity stand-in first on PATH with no session bus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "components/text_field.hpp"
#include "support/shell_harness.hpp"
#include "support/synthetic.hpp"
#include "support/wait.hpp"
#include "support/zenity_args.hpp"
#include "testing/temp_dir.hpp"
#include "ui/sanitize/composer.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/sanitize/rule_build.hpp"

namespace sanitize_flow_test {

namespace {

namespace fs = std::filesystem;
namespace actions = tindral::actions;
using tindral::Overlay;
using tindral::RuleKind;
using tindraltest::ShellHarness;

class SanitizeFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    fs::create_directories(bin_);
    const fs::path script = bin_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\n"
                          << platformtest::record_args_line(bin_ / "args") << "cat '" << (bin_ / "answer").string()
                          << "'\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "/usr/bin:/bin";
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus) saved_bus_ = bus;
    ::setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_.path() / "no-bus").string()).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    if (saved_bus_) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus_->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  // The stand-in's next answer: the path the user chose.
  void answer(const fs::path& chosen) { std::ofstream(bin_ / "answer") << chosen.string() << "\n"; }

  // Frames (serving the worker) until the dialog has answered and what it started has come to rest.
  static bool dialog_answered(ShellHarness& h) {
    const bool answered = platformtest::wait_until([&] {
      h.frame();
      return !h.app.pending_dialog.has_value();
    });
    return answered && h.settle();
  }

  // The window open over the capture, with the startup screen gone.
  static void open_window(ShellHarness& h) {
    h.app.form.startup_visible = false;
    h.app.form.overlay = Overlay::Sanitize;
    for (int i = 0; i < 3; ++i) {
      h.kit.advance(0.5);
      h.frame();
    }
  }

  // A click on the widget labelled `label` through frames of the real shell, then the worker's answers.
  static tindral::UiActions click_on(ShellHarness& h, std::string_view label) {
    const zintu::A11yNode* node = h.labelled(label);
    if (node == nullptr) {
      ADD_FAILURE() << "nothing is labelled " << label;
      return {};
    }
    h.kit.advance(1.0);  // apart from the last click, so that this one is no double click
    tindral::UiActions pushed = h.click(node->bounds.center());
    EXPECT_TRUE(h.settle());
    h.frame();
    return pushed;
  }

  static bool open_example(ShellHarness& h) {
    reduce(h.app, actions::OpenSampleIncident{});
    return h.settle() && h.app.capture_info.has_value();
  }

  static std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  tindraltest::TempDir dir_;
  fs::path bin_;
  std::string saved_path_;
  std::optional<std::string> saved_bus_;
};

TEST_F(SanitizeFlow, VendorSupportSafeTwiceGivesSevenRulesAndTheBriefWarns) {
  ShellHarness h(tindraltest::kRealWorker);
  ASSERT_TRUE(open_example(h));
  open_window(h);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    click_on(h, "Vendor Support Safe");
    ASSERT_EQ(h.app.rules.size(), 7u) << (h.app.notice ? h.app.notice->title : "no notice");
    EXPECT_NE(h.labelled("Batch Rules (7)"), nullptr);
  }
  // The window shows no verdict of its own; the brief carries the residual search's.
  EXPECT_GT(h.app.secrets.total_leaks, 0u);
  EXPECT_NE(h.app.ai_brief.text.find("UNSCRUBBED WARNING"), std::string::npos) << h.app.ai_brief.text.substr(0, 400);

  // Saved from the window: JSON that Python reads, with the capture's name and the seven rules.
  const fs::path recipe = dir_.path() / "vendor.pcaptindral.json";
  answer(recipe);
  click_on(h, "Save");
  ASSERT_TRUE(dialog_answered(h));
  ASSERT_TRUE(fs::exists(recipe));
  const std::string read = run("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                               "print(d[\"schema\"]); print(d[\"name\"]); print(len(d[\"rules\"]))' '" +
                               recipe.string() + "'");
  EXPECT_EQ(read, "pcap-tindral.recipe.v1\ncheckout-incident.pcap recipe\n7\n");

  // Loaded onto the example opened anew: the same rules.
  const std::vector<pcap::PcapEditRule> saved = h.app.rules;
  ShellHarness fresh(tindraltest::kRealWorker);
  ASSERT_TRUE(open_example(fresh));
  open_window(fresh);
  ASSERT_TRUE(fresh.app.rules.empty());
  answer(recipe);
  click_on(fresh, "Load");
  ASSERT_TRUE(dialog_answered(fresh));
  ASSERT_EQ(fresh.app.rules.size(), saved.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(fresh.app.rules[i].label, saved[i].label);
    EXPECT_EQ(fresh.app.rules[i].action, saved[i].action);
  }
}

TEST_F(SanitizeFlow, APortRewriteComposedInTheWindowPreviewsStoresAndIsWhatTheExportHolds) {
  if (!fs::exists("/usr/bin/tshark")) GTEST_SKIP() << "/usr/bin/tshark is not installed";
  const fs::path source = dir_.path() / "synthetic.pcap";
  pcaptest::write_synthetic_capture(source.string(), {.packets = 400, .seed = 7});
  const auto count = [&](const fs::path& file, const std::string& filter) {
    const std::string out = run("tshark -n -r '" + file.string() + "' -Y '" + filter + "' 2>/dev/null | wc -l");
    return std::stoul(out.empty() ? "0" : out);
  };
  const std::size_t with_80 = count(source, "tcp.port == 80");
  const std::size_t with_8080 = count(source, "tcp.port == 8080");
  ASSERT_GT(with_80, 0u) << "the synthetic traffic holds port 80";

  ShellHarness h(tindraltest::kRealWorker);
  reduce(h.app, actions::OpenRecentCapture{.path = source.string()});
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(h.app.capture_info.has_value()) << (h.app.notice ? h.app.notice->title : "no notice");
  h.app.form.rule_kind = static_cast<std::uint64_t>(RuleKind::RewritePort);
  h.app.form.rule_field_a = "80";
  h.app.form.rule_field_b = "8080";
  open_window(h);

  // The dry run shows the worker's counts and stores nothing.
  click_on(h, "Dry-Run Preview");
  ASSERT_TRUE(h.app.rule_preview.has_value()) << (h.app.notice ? h.app.notice->title : "no notice");
  EXPECT_GT(h.app.rule_preview->packetsChanged, 0u);
  EXPECT_TRUE(h.app.rules.empty());
  h.frame();
  EXPECT_NE(h.labelled("Dry-Run Preview \u00b7 " + std::to_string(h.app.rule_preview->packetsChanged) + " pkts \u00b7 " +
                       std::to_string(h.app.rule_preview->bytesChanged) + " B \u00b7 " +
                       std::to_string(h.app.rule_preview->checksumRepairs) + " checksums"),
            nullptr);

  // The composer's rule stored as Add Rule stores it (ApplyRule of the composer's build).
  const tindral::ComposerRule built =
      tindral::build_composer_rule(RuleKind::RewritePort, "80", "8080", false, pcap::PacketFilter{});
  ASSERT_TRUE(built.rule.has_value());
  reduce(h.app, actions::ApplyRule{.rule = *built.rule});
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(h.app.rules.size(), 1u) << (h.app.notice ? h.app.notice->title + ": " + h.app.notice->detail : "no notice");
  EXPECT_EQ(h.app.rules[0].label, "Rewrite port 80 \u2192 8080");

  // A VLAN id past its range: the buttons stay greyed and nothing more is stored.
  h.app.form.rule_kind = static_cast<std::uint64_t>(RuleKind::RewriteVlanTag);
  h.app.form.rule_field_a = "5000";
  h.app.form.rule_field_b = "";
  open_window(h);
  EXPECT_TRUE(click_on(h, "Add Rule").empty());
  EXPECT_EQ(h.app.rules.size(), 1u);

  // The export, read by tshark: no port 80 left, and 8080 where 80 and 8080 were.
  const fs::path exported = dir_.path() / "exported.pcap";
  answer(exported);
  reduce(h.app, actions::ExportPcap{.write_manifest = false});
  ASSERT_TRUE(dialog_answered(h));
  ASSERT_TRUE(fs::exists(exported)) << (h.app.notice ? h.app.notice->title : "no notice");
  EXPECT_EQ(count(exported, "tcp.port == 80"), 0u);
  EXPECT_EQ(count(exported, "tcp.port == 8080"), with_80 + with_8080 - count(source, "tcp.port == 80 && tcp.port == 8080"));
}

}  // namespace

}  // namespace sanitize_flow_test
