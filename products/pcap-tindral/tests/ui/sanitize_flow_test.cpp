// The Batch Rules window headless over the worker's real operations (the shell harness's real-worker form):
// a preset through the window replaces the pipeline (twice: still seven), the brief it leaves warns; a recipe
// saved from the window is JSON that Python reads and loads back onto the example opened anew; a port rewrite
// composed in the window previews, is stored and is what tshark reads in the export; a VLAN id past its range
// stores nothing; on frames whose identifiers the preset all rewrites, the brief it leaves says verified clean.
// File dialogs are answered by a zenity stand-in first on PATH with no session bus.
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
#include <variant>

#include "app/commands.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "components/select/select.hpp"
#include "components/text_field.hpp"
#include "support/incident_frames.hpp"
#include "support/shell_harness.hpp"
#include "support/synthetic.hpp"
#include "support/wait.hpp"
#include "support/zenity_args.hpp"
#include "support/zenity_stand_in.hpp"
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

// The one action pushed, when it is of that kind.
template <class Kind>
std::optional<Kind> only_action(const tindral::UiActions& pushed) {
  if (pushed.size() != 1 || !std::holds_alternative<Kind>(pushed.front())) return std::nullopt;
  return std::get<Kind>(pushed.front());
}

class SanitizeFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    zenity_.emplace(dir_.path(), platformtest::record_args_line(dir_.path() / "bin" / "args") + "cat '" +
                                     (dir_.path() / "bin" / "answer").string() + "'\n");
    bin_ = zenity_->bin();
  }
  void TearDown() override { zenity_.reset(); }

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

  // A click at the middle of the widget `id` once it stands still, through frames of the real shell, then
  // the worker's answers.
  static tindral::UiActions click_id(ShellHarness& h, zintu::WidgetId id, std::string_view what) {
    const zintu::A11yNode* node = h.steady_node(id);
    if (node == nullptr) {
      ADD_FAILURE() << "no widget is " << what << ", or it never stood still";
      return {};
    }
    h.kit.advance(1.0);  // apart from the last click, so that this one is no double click
    tindral::UiActions pushed = h.click(node->bounds.center());
    EXPECT_TRUE(h.settle());
    h.frame();
    return pushed;
  }

  // A click on the one widget labelled `label`. The workbench under the window carries labels of its own
  // (the rail's "Add Rule" opens this window): a label that two widgets carry would click the first drawn,
  // under the scrim, so it fails here and the test names the widget by id instead.
  static tindral::UiActions click_on(ShellHarness& h, std::string_view label) {
    zintu::WidgetId id = 0;
    int carriers = 0;
    for (const zintu::A11yNode& n : h.kit.ctx().a11y.nodes) {
      const bool named = (n.label && *n.label == label) || (n.info && n.info->label && *n.info->label == label);
      if (named && carriers++ == 0) id = n.id;
    }
    if (carriers != 1) {
      ADD_FAILURE() << carriers << " widgets are labelled " << label;
      return {};
    }
    return click_id(h, id, label);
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
  std::optional<tindraltest::ZenityStandIn> zenity_;
  fs::path bin_;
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

// Frames whose identifiers all sit where the preset rewrites them: the brief the window leaves, and copies as
// the File menu's "Copy AI Brief" does, calls the export verified clean.
TEST_F(SanitizeFlow, VendorSupportSafeOnFramesItFullyRewritesLeavesAVerifiedCleanBrief) {
  const fs::path source = dir_.path() / "clean.pcap";
  ASSERT_TRUE(tindraltest::write_frames_capture(source.string(), tindraltest::identifiers_where_rewritten_frames()));
  ShellHarness h(tindraltest::kRealWorker);
  reduce(h.app, actions::OpenRecentCapture{.path = source.string()});
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(h.app.capture_info.has_value()) << (h.app.notice ? h.app.notice->title : "no notice");
  open_window(h);
  click_on(h, "Vendor Support Safe");
  ASSERT_EQ(h.app.rules.size(), 7u) << (h.app.notice ? h.app.notice->title : "no notice");
  EXPECT_EQ(h.app.secrets.total_leaks, 0u);
  const std::string verdict = "Privacy status: **VERIFIED CLEAN (0 detected secret/identifier leaks)**";
  EXPECT_NE(h.app.ai_brief.text.find(verdict), std::string::npos) << h.app.ai_brief.text.substr(0, 400);
  EXPECT_EQ(h.app.ai_brief.text.find("UNSCRUBBED WARNING"), std::string::npos);

  tindral::UiActions copy;
  tindral::run_command(tindral::Command::CopyAiBrief, h.app, h.app.form, copy);
  for (tindral::UiAction& action : copy) reduce(h.app, std::move(action));
  h.frame();
  ASSERT_TRUE(h.kit.ctx().shell.clipboard_out.has_value()) << "nothing was put on the clipboard";
  EXPECT_NE(h.kit.ctx().shell.clipboard_out->find(verdict), std::string::npos);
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

  // Add Rule stores the rule the fields name. (The rail's "Add Rule" under the window carries the same label.)
  const zintu::WidgetId add_rule = tindral::rule_button_id(true);
  const auto applied = only_action<actions::ApplyRule>(click_id(h, add_rule, "the composer's Add Rule"));
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->rule.label, "Rewrite port 80 \u2192 8080");
  ASSERT_EQ(h.app.rules.size(), 1u) << (h.app.notice ? h.app.notice->title + ": " + h.app.notice->detail : "no notice");
  EXPECT_EQ(h.app.rules[0].label, "Rewrite port 80 \u2192 8080");
  EXPECT_FALSE(h.app.rule_preview.has_value()) << "the stored rule replaces the dry run's counts";

  // "Rewrite VLAN Tag" chosen in the opened select, its field emptied and "5000" typed: the range message
  // under the field, Add Rule greyed, and a click on it stores nothing.
  const zintu::WidgetId select = tindral::rule_kind_select_id(tindral::batch_body_id());
  click_id(h, select, "the rule kind select");
  click_on(h, "Rewrite VLAN Tag");
  ASSERT_EQ(h.app.form.rule_kind, static_cast<std::uint64_t>(RuleKind::RewriteVlanTag));
  const zintu::WidgetId vlan =
      zintu::text_field_edit_id(tindral::rule_field_id(tindral::batch_body_id(), RuleKind::RewriteVlanTag, false));
  click_id(h, vlan, "the VLAN ID field");
  // One key a frame, as a user's keys come.
  for (const zintu::Key key : {zintu::Key::End, zintu::Key::Backspace, zintu::Key::Backspace}) {
    h.kit.input().key(key);
    h.frame();
    h.frame();
  }
  ASSERT_EQ(h.app.form.rule_field_a, "") << "the port's 80 is still in the draft's first field";
  h.kit.input().text("5000");
  h.frame();
  h.frame();
  ASSERT_EQ(h.app.form.rule_field_a, "5000");
  const zintu::A11yNode* field = h.kit.node(vlan);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->description, std::optional<std::string>("VLAN ID must be between 0 and 4095."));
  const zintu::A11yNode* add = h.kit.node(add_rule);
  ASSERT_TRUE(add && add->info);
  EXPECT_FALSE(add->info->enabled);
  EXPECT_TRUE(click_id(h, add_rule, "the composer's Add Rule").empty());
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
