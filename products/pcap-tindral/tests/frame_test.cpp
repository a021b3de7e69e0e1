// The frame transaction: passes and discards through the kit's headless harness (and the discarded last
// pass through the fake context), the native dialogs through a zenity stand-in first on PATH with no session
// bus, a dialog future that throws, dropped and hovered files, the live polling, the inspector form's sync,
// and App over the real worker on the example capture (the Vendor recipe with undo and redo, an export
// checked with capinfos, another capture emptying the history).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller_requests.hpp"
#include "app/frame.hpp"
#include "app/kit_gui_context.hpp"
#include "app/pending_dialog.hpp"
#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "backend/worker_state.hpp"
#include "support/app_harness.hpp"
#include "primitives/context.hpp"
#include "primitives/ui.hpp"
#include "support/headless_gui.hpp"
#include "support/headless_kit.hpp"
#include "support/process.hpp"
#include "support/zenity_args.hpp"
#include "support/synthetic.hpp"

namespace frame_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;
using namespace std::chrono_literals;
namespace a = tindral::actions;
using tindraltest::FakeGuiContext;
using tindraltest::WorkerLink;

// A shell that draws nothing and pushes nothing.
const auto push_nothing = [](zintu::Ui&, const FrameView&, EditorForm&, UiActions&) {};

std::vector<std::size_t> kinds_of(const std::vector<WorkerRequest>& requests) {
  std::vector<std::size_t> kinds;
  for (const auto& r : requests) kinds.push_back(r.index());
  return kinds;
}

// [SECTION] Passes

class FramePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.ctx = ctx_;
    link_ = tindraltest::attach_worker_link(app_);
  }
  zintutest::HeadlessKit kit_;
  std::shared_ptr<KitGuiContext> ctx_ = tindraltest::make_kit_context(kit_);
  App app_;
  WorkerLink link_;
};

TEST_F(FramePassTest, ADiscardInPassZeroRunsTheFrameTwiceAndReducesTheFirstPassesActionsOnce) {
  struct Seen {
    std::uint32_t pass;
    bool clicked;
    std::string find_text;
  };
  std::vector<Seen> seen;
  auto shell = [&](zintu::Ui&, const FrameView& frame, EditorForm& draft, UiActions& pushed) {
    GuiContext& ctx = frame.ctx;
    const bool clicked = kit_.ctx().pointer.primary_pressed;
    seen.push_back({ctx.pass_index(), clicked, draft.find_text});
    if (ctx.pass_index() == 0) {
      draft.find_text = "typed in pass 0";
      EXPECT_TRUE(zintu::request_discard(kit_.ctx(), "layout changed"));
    }
    if (clicked) pushed.emplace_back(a::SelectPacket{5});
    pushed.emplace_back(a::SwitchWorkspace{ctx.pass_index() == 0 ? Workspace::Deliver : Workspace::Workbench});
  };
  kit_.input().pointer_move({100, 100}).press().release();
  tindraltest::gui_frame(kit_, [&](zintu::Ui& ui) { update(app_, *ctx_, ui, shell); });

  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(kit_.passes_run(), 2U);
  EXPECT_EQ(seen[0].pass, 0U);
  EXPECT_EQ(seen[1].pass, 1U);
  EXPECT_TRUE(seen[0].clicked);
  EXPECT_FALSE(seen[1].clicked);  // the click acts once
  EXPECT_EQ(seen[1].find_text, "typed in pass 0");  // the draft carries into pass 1
  EXPECT_EQ(app_.form.find_text, "typed in pass 0");
  EXPECT_EQ(app_.workspace, Workspace::Deliver);  // pass 1's actions were dropped
  EXPECT_EQ(kinds_of(link_.take_requests()), std::vector<std::size_t>{request_kind_v<requests::InspectPacket>});
  EXPECT_FALSE(app_.draft.has_value());
  EXPECT_TRUE(app_.frame_actions.empty());
}

TEST_F(FramePassTest, ADiscardAskedInTheLastPassIsRefusedSoThePassCommits) {
  std::vector<bool> honoured;
  auto shell = [&](zintu::Ui&, const FrameView&, EditorForm& draft, UiActions& pushed) {
    honoured.push_back(zintu::request_discard(kit_.ctx(), "again"));
    draft.replace_text = "kept";
    pushed.emplace_back(a::DismissNotice{});
  };
  app_.notice = StatusNotice::error("t", "d");
  tindraltest::gui_frame(kit_, [&](zintu::Ui& ui) { update(app_, *ctx_, ui, shell); });
  EXPECT_EQ(honoured, (std::vector<bool>{true, false}));
  EXPECT_EQ(app_.form.replace_text, "kept");
  EXPECT_EQ(app_.notice, std::nullopt);
  EXPECT_FALSE(app_.draft.has_value());
}

// The kit never discards a frame's last pass; the frame's own rule for one is shown through the fake.
TEST(FrameRule, ADiscardedLastPassKeepsItsDraftUntilTheNextFrameOpensAFreshOne) {
  auto ctx = tindraltest::make_fake_context();
  App app;
  app.ctx = ctx;
  WorkerLink link = tindraltest::attach_worker_link(app);
  zintu::Ui ui;  // the fake context runs no kit frame; the shells here never draw
  std::vector<std::string> drafts_seen;
  auto editing = [&](zintu::Ui&, const FrameView&, EditorForm& draft, UiActions& pushed) {
    drafts_seen.push_back(draft.find_text);
    draft.find_text += "x";
    pushed.emplace_back(a::SelectPacket{3});
  };
  ctx->discard = true;
  update(app, *ctx, ui, editing);  // pass 0, discarded
  ctx->pass = 1;
  update(app, *ctx, ui, editing);  // pass 1 goes on with the same draft, discarded too
  EXPECT_EQ(drafts_seen, (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(app.form.find_text, "");
  EXPECT_EQ(app.frame_actions.size(), 1U);  // pass 0's, once
  EXPECT_TRUE(link.take_requests().empty());

  ctx->pass = 0;
  ctx->discard = false;
  update(app, *ctx, ui, push_nothing);  // the next frame drops them
  EXPECT_EQ(app.form.find_text, "");
  EXPECT_TRUE(link.take_requests().empty());

  // A later pass that finds the slot empty opens a draft of its own.
  ctx->pass = 1;
  update(app, *ctx, ui, editing);
  EXPECT_EQ(app.form.find_text, "x");
  EXPECT_EQ(kinds_of(link.take_requests()), std::vector<std::size_t>{request_kind_v<requests::InspectPacket>});
}

// [SECTION] Dialogs, drops and live polling

// A zenity stand-in first on PATH and no session bus, so that every dialog falls back to it. It records its
// arguments, prints the file "answer" and exits with the status in the file "status".
class FrameDialogTest : public tindraltest::AppTest {
 protected:
  zintu::Ui ui_;  // the fake context runs no kit frame; the shells here never draw
  void SetUp() override {
    AppTest::SetUp();
    bin_ = dir_.path() / "bin";
    fs::create_directories(bin_);
    const fs::path script = bin_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\n"
                          << platformtest::record_args_line(bin_ / "args") << "cat '" << (bin_ / "answer").string()
                          << "' 2>/dev/null\nexit $(cat '" << (bin_ / "status").string() << "' 2>/dev/null || echo 1)\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    set_env("PATH", bin_.string() + ":" + (path ? path : "/usr/bin:/bin"));
    set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "no-bus").string());
    set_env("XDG_RUNTIME_DIR", dir_.path().string());
    link_ = link_app(app_);
  }

  // The stand-in's next answer: a chosen path (status 0), or a cancel (nothing, status 1).
  void answer(std::optional<std::string> path) {
    std::ofstream(bin_ / "answer") << path.value_or("") << (path ? "\n" : "");
    std::ofstream(bin_ / "status") << (path ? 0 : 1);
  }
  std::vector<std::string> recorded_args() { return platformtest::recorded_args(bin_ / "args"); }

  // Runs first passes until no dialog is pending, waiting on the dialog's waker; false after 10 s.
  bool frames_until_answered() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (app_.pending_dialog) {
      const int seen = ctx_->repaints();
      update(app_, *ctx_, ui_, push_nothing);
      if (!app_.pending_dialog) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ctx_->wait_repaints_above(seen, 200ms);
    }
    return true;
  }

  fs::path bin_;
  App app_;
  WorkerLink link_;
};

TEST_F(FrameDialogTest, EachDialogShowsItsTitleFilterAndNameAndItsResultSendsItsRequest) {
  app_.source_text = "/data/caps/Branch Office.pcapng";
  app_.capture_title = "Branch Office.pcapng";
  app_.capture_info = CaptureInfo{"/data/caps/Branch Office.pcapng", {}};
  struct Case {
    UiAction action;
    std::string title;
    std::string filter;
    std::optional<std::string> name;  // the proposed file of a save
    std::size_t kind;
    std::optional<std::string> busy;
  };
  const std::vector<Case> cases = {
      {a::OpenCaptureDialog{}, "Open Packet Capture", "Packet Captures | *.cap *.pcap *.pcapng", std::nullopt,
       request_kind_v<requests::OpenCapture>, "Indexing chosen…"},
      {a::ExportPcap{true}, "Export Verified PCAP", "Classic PCAP | *.pcap", "Branch-Office-edited.pcap",
       request_kind_v<requests::ExportCapture>, "Exporting & verifying capture…"},
      {a::ExportPcapng{false}, "Export Verified PCAPNG", "PCAPNG Capture | *.pcapng", "Branch-Office-edited.pcapng",
       request_kind_v<requests::ExportCapture>, "Exporting & verifying capture…"},
      {a::ExportManifestDialog{}, "Export SHA-256 Audit Manifest", "JSON Manifest | *.json",
       "Branch-Office.manifest.json", request_kind_v<requests::ExportManifest>, "Generating SHA-256 audit manifest…"},
      {a::ExportPdfDialog{}, "Export Artifact Review PDF", "PDF Document | *.pdf", "Branch-Office-review.pdf",
       request_kind_v<requests::ExportReviewPdf>, "Rendering Artifact Review PDF…"},
      {a::SaveAiBriefDialog{}, "Save Sanitized AI Diagnostic Brief", "Markdown | *.md", "Branch-Office-ai-brief.md",
       request_kind_v<requests::SaveAiBrief>, "Saving Sanitized AI Brief…"},
      {a::SaveRecipeDialog{}, "Save Sanitization Recipe", "PCAP Tindral Recipe | *.json",
       "Branch-Office.pcaptindral.json", request_kind_v<requests::SaveRecipe>, "Saving recipe…"},
      {a::LoadRecipeDialog{}, "Load Sanitization Recipe", "PCAP Tindral Recipe | *.json", std::nullopt,
       request_kind_v<requests::LoadRecipe>, "Applying sanitization recipe…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    answer("/out/chosen");
    reduce(app_, c.action);
    ASSERT_TRUE(app_.pending_dialog.has_value());
    ASSERT_TRUE(frames_until_answered());
    const std::vector<std::string> args = recorded_args();
    auto has = [&](const std::string& arg) { return std::find(args.begin(), args.end(), arg) != args.end(); };
    EXPECT_TRUE(has("--title=" + c.title));
    EXPECT_TRUE(has("--file-filter=" + c.filter));
    EXPECT_TRUE(has("--filename=/data/caps/" + c.name.value_or("")));
    const std::vector<WorkerRequest> sent = link_.take_requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].index(), c.kind);
    EXPECT_EQ(app_.busy_text, c.busy);
    EXPECT_EQ(app_.pending_operation, request_ticket(sent[0]));
    app_.source_text = "/data/caps/Branch Office.pcapng";  // the open case started a new view
    app_.capture_title = "Branch Office.pcapng";
  }
}

TEST_F(FrameDialogTest, DialogResultsCarryTheStateOfAppAndTheRecipeIsNamedAfterTheCapture) {
  app_.capture_title = "edge.pcap";
  app_.capture_info = CaptureInfo{"/data/edge.pcap", {}};
  pcap::PcapEditRule zero;
  zero.id = "r1";
  zero.action = pcap::action::ZeroPayloads{};
  app_.rules = {zero};
  app_.filter.protocol = "DNS";
  app_.export_scope = ExportScope::Subset;
  app_.settings.verify_after_export = false;

  answer("/out/r.json");
  reduce(app_, a::SaveRecipeDialog{});
  ASSERT_TRUE(frames_until_answered());
  auto sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1U);
  const auto& save = std::get<requests::SaveRecipe>(sent[0]);
  EXPECT_EQ(save.output_path, "/out/r.json");
  EXPECT_EQ(save.recipe, (pcap::SavedRecipeFile{"pcap-tindral.recipe.v1", "edge.pcap recipe",
                                                "Reusable non-destructive sanitization recipe exported from PCAP Tindral",
                                                {zero}}));

  answer("/out/e.pcap");
  reduce(app_, a::ExportPcap{true});
  ASSERT_TRUE(frames_until_answered());
  sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1U);
  const auto& exported = std::get<requests::ExportCapture>(sent[0]);
  EXPECT_TRUE(exported.subset);
  EXPECT_EQ(exported.filter, app_.filter);
  EXPECT_FALSE(exported.verify);
  EXPECT_TRUE(exported.write_manifest);

  // The load pushes the rules on the undo history before it sends, with the view of App.
  app_.selected_packet = 4;
  answer("/out/r.json");
  reduce(app_, a::LoadRecipeDialog{});
  ASSERT_TRUE(frames_until_answered());
  EXPECT_EQ(app_.history.undo, std::vector<RuleList>{RuleList{zero}});
  sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(std::get<requests::LoadRecipe>(sent[0]).view, view_params(app_, true));

  // The brief's format comes from the options: JSON opens the JSON dialog.
  app_.brief_options.format = kAiBriefJson;
  answer("/out/b.json");
  reduce(app_, a::SaveAiBriefDialog{});
  ASSERT_TRUE(frames_until_answered());
  const auto args = recorded_args();
  EXPECT_NE(std::find(args.begin(), args.end(), "--title=Save Sanitized AI Diagnostic Brief (JSON)"), args.end());
  sent = link_.take_requests();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(std::get<requests::SaveAiBrief>(sent[0]).brief, app_.brief_options);
}

// Where a dialog starts: the open capture's folder, unless the program keeps that file itself (the example
// capture lies in the index folder); then the newest recent capture's folder that is not the program's and
// exists; then HOME. Without a capture no proposed name comes from the idle title.
TEST_F(FrameDialogTest, ADialogStartsInTheUsersFolderNeverInTheProgramsOwn) {
  const fs::path home = dir_.path() / "home";
  const fs::path captures = dir_.path() / "captures";
  fs::create_directories(home);
  fs::create_directories(captures);
  set_env("HOME", home.string());
  app_.paths = app_paths();
  const std::string example = (app_.paths.index_dir / kSampleCaptureName).string();
  const auto recent = [](const fs::path& path) { return RecentCapture{"r.pcap", path.string(), 4, 1}; };
  struct Case {
    const char* what;
    std::optional<std::string> source;
    std::vector<RecentCapture> recents;
    fs::path start;
  };
  const std::vector<Case> cases = {
      {"a user capture", "/data/caps/a.pcap", {recent(captures / "r.pcap")}, "/data/caps"},
      {"the example with a recent capture", example,
       {recent(app_.paths.index_dir / "live-any-abc123.pcap"), recent("/gone/r.pcap"), recent(captures / "r.pcap")},
       captures},
      {"the example alone", example, {}, home},
      {"nothing open", std::nullopt, {}, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app_.source_text = c.source;
    app_.settings.recent_captures = c.recents;
    answer(std::nullopt);
    reduce(app_, a::OpenCaptureDialog{});
    ASSERT_TRUE(frames_until_answered());
    const std::vector<std::string> args = recorded_args();
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + c.start.string() + "/"), args.end())
        << ::testing::PrintToString(args);
  }

  // A recipe saved with nothing open is proposed under the stem "capture".
  app_.capture_info.reset();
  app_.source_text.reset();
  app_.settings.recent_captures.clear();
  answer(std::nullopt);
  reduce(app_, a::SaveRecipeDialog{});
  ASSERT_TRUE(frames_until_answered());
  const std::vector<std::string> args = recorded_args();
  EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + home.string() + "/capture.pcaptindral.json"),
            args.end())
      << ::testing::PrintToString(args);
}

// Chosen while the first capture opens, an export's dialog opens (no capture yet, but one on its way), and its
// request goes after the open's.
TEST_F(FrameDialogTest, AnExportChosenWhileTheFirstCaptureOpensOpensItsDialog) {
  reduce(app_, a::OpenRecentCapture{"/data/caps/first.pcap"});
  ASSERT_FALSE(app_.capture_info.has_value());
  answer("/out/review.pdf");
  reduce(app_, a::ExportPdfDialog{});
  EXPECT_EQ(app_.notice, std::nullopt);
  ASSERT_TRUE(app_.pending_dialog.has_value());
  ASSERT_TRUE(frames_until_answered());
  EXPECT_EQ(kinds_of(link_.take_requests()),
            (std::vector<std::size_t>{request_kind_v<requests::OpenCapture>, request_kind_v<requests::ExportReviewPdf>}));
}

TEST_F(FrameDialogTest, ACancelIsSilentAThrowingPollShowsTheErrorAndASecondOpenIsIgnored) {
  app_.capture_info = CaptureInfo{"/data/edge.pcap", {}};
  answer(std::nullopt);
  reduce(app_, a::ExportPdfDialog{});
  ASSERT_TRUE(frames_until_answered());
  EXPECT_EQ(app_.notice, std::nullopt);
  EXPECT_EQ(app_.busy_text, std::nullopt);
  EXPECT_TRUE(link_.take_requests().empty());

  auto [never, completer] = platform::PendingResult<std::vector<std::string>>::make();
  app_.pending_dialog.emplace(PendingDialog{std::move(never), dialog_waker(ctx_), DialogKind::ExportPcap});
  reduce(app_, a::OpenCaptureDialog{});
  EXPECT_EQ(app_.pending_dialog->kind, DialogKind::ExportPcap);
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_TRUE(app_.pending_dialog.has_value());  // not ready yet

  app_.pending_dialog.emplace(PendingDialog{platform::PendingResult<std::vector<std::string>>(
                                                [](const platform::Waker&) -> std::optional<std::vector<std::string>> {
                                                  throw std::runtime_error("portal went away");
                                                }),
                                            dialog_waker(ctx_), DialogKind::ExportPcap});
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_FALSE(app_.pending_dialog.has_value());
  EXPECT_EQ(app_.notice, StatusNotice::error("File dialog unavailable", "The native file chooser closed unexpectedly."));
  EXPECT_TRUE(link_.take_requests().empty());
}

TEST_F(FrameDialogTest, TheFirstDroppedFileOpensBeforeTheWidgetsRunUnlessADialogIsPending) {
  const std::string invalid_utf8 = "/data/caps/\xff\xfe.pcap";
  struct Case {
    std::vector<std::string> dropped;
    std::string busy;
  };
  for (const Case& c : {Case{{"/data/a b/Ünïcode.pcap", "/data/second.pcap"}, "Indexing Ünïcode.pcap…"},
                        Case{{invalid_utf8}, "Indexing capture…"}}) {
    SCOPED_TRACE(c.busy);
    ctx_->dropped = c.dropped;
    ctx_->hovered = {invalid_utf8};
    bool shell_saw_busy = false;
    update(app_, *ctx_, ui_, [&](zintu::Ui&, const FrameView& frame, EditorForm& draft, UiActions&) {
      shell_saw_busy = frame.status_text == c.busy;
      EXPECT_FALSE(draft.startup_visible);  // the draft is opened after the drop
      EXPECT_EQ(frame.hovered_file_text, std::nullopt);
    });
    EXPECT_TRUE(shell_saw_busy);
    const auto sent = link_.take_requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(std::get<requests::OpenCapture>(sent[0]).path, c.dropped.front());
  }

  // Hovering alone shows the first file, invalid UTF-8 replaced.
  ctx_->dropped.clear();
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_EQ(app_.hovered_file_text, "/data/caps/\uFFFD\uFFFD.pcap");

  auto [never, completer] = platform::PendingResult<std::vector<std::string>>::make();
  app_.pending_dialog.emplace(PendingDialog{std::move(never), dialog_waker(ctx_), DialogKind::OpenCapture});
  ctx_->dropped = {"/data/ignored.pcap"};
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_EQ(app_.hovered_file_text, std::nullopt);
  EXPECT_TRUE(link_.take_requests().empty());
}

TEST_F(FrameDialogTest, LivePollingFollowsThePlainViewAndRetriesAFullQueueSilently) {
  app_.live.running = true;
  std::vector<pcap::PacketListRow> rows(2);
  rows[0].packet_number = 7;
  rows[1].packet_number = 8;
  change_loaded_rows(app_.page, RowsChange::Replace, PageRows{rows, 2, 0, 0});
  app_.selected_packet = 7;
  struct Case {
    const char* name;
    std::function<void(App&)> view;
    std::optional<std::uint64_t> last_shown;
  };
  const std::vector<Case> cases = {
      {"plain", [](App&) {}, 8},
      {"number order", [](App& app) { app.sort_column = pcap::PacketSortColumn::Number; }, 8},
      {"filter", [](App& app) { app.filter.protocol = "TCP"; }, std::nullopt},
      {"search", [](App& app) { app.search = SearchQuery{"GET", false, false}; }, std::nullopt},
      {"descending", [](App& app) { app.descending = true; }, std::nullopt},
      {"time order", [](App& app) { app.sort_column = pcap::PacketSortColumn::Time; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_.filter = {};
    app_.search.reset();
    app_.descending = false;
    app_.sort_column = pcap::PacketSortColumn::EditOrder;
    c.view(app_);
    app_.live_refresh_in_flight = false;
    app_.worker->live_data->store(true);
    update(app_, *ctx_, ui_, push_nothing);
    EXPECT_TRUE(app_.live_refresh_in_flight);
    EXPECT_FALSE(app_.live_refresh_pending);
    const auto sent = link_.take_requests();
    ASSERT_EQ(sent.size(), 1U);
    const auto& refresh = std::get<requests::RefreshLiveCapture>(sent[0]);
    EXPECT_EQ(refresh.last_shown_packet, c.last_shown);
    EXPECT_EQ(refresh.view.selected, 7U);
    EXPECT_EQ(refresh.view.search, c.last_shown ? std::nullopt : app_.search);
  }

  // One in flight: nothing more; then a full queue: no notice, and the next frame tries again.
  app_.worker->live_data->store(true);
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_TRUE(link_.take_requests().empty());
  app_.live_refresh_in_flight = false;
  for (WorkerRequest filler = requests::ListInterfaces{};
       app_.worker->requests->try_send(filler) == SendStatus::Sent;) {
  }
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_TRUE(app_.live_refresh_pending);
  EXPECT_FALSE(app_.live_refresh_in_flight);
  EXPECT_EQ(app_.notice, std::nullopt);
  link_.take_requests();
  update(app_, *ctx_, ui_, push_nothing);
  EXPECT_TRUE(app_.live_refresh_in_flight);
  EXPECT_EQ(kinds_of(link_.take_requests()), std::vector<std::size_t>{request_kind_v<requests::RefreshLiveCapture>});
}

// [SECTION] Inspector form

TEST(InspectorForm, AGroupIsRefilledOnlyForAnotherPacket) {
  EditorForm form;
  pcap::PacketFields fields;
  fields.src_mac = "00:11:22:33:44:55";
  fields.src_ip = "10.0.0.1";
  fields.ttl = 64;
  fields.dst_port = 443;
  fields.tcp_flags = 0x12;
  fields.payload_text = "GET /";
  const std::vector<std::uint8_t> bytes{0x0A, 0x1B};
  form.payload_dirty = true;
  form.selected_layer = 3;
  sync_inspector_form(form, 1, bytes, std::string("text"), fields);
  EXPECT_EQ(form.raw_hex_text, "0a 1b");
  EXPECT_EQ(form.payload_text, "text");
  EXPECT_EQ(form.field_editor_texts,
            (FieldEditorTexts{"00:11:22:33:44:55", "", "10.0.0.1", "", "64", "", "443", "GET /"}));
  EXPECT_EQ(form.tcp_flags_draft, 0x12);
  EXPECT_FALSE(form.payload_dirty);
  EXPECT_EQ(form.selected_layer, 0U);

  // The user's edits survive while the same packet stays.
  form.raw_hex_text = "ff";
  form.field_editor_texts.ttl = "1";
  form.payload_dirty = true;
  sync_inspector_form(form, 1, bytes, std::string("text"), fields);
  EXPECT_EQ(form.raw_hex_text, "ff");
  EXPECT_EQ(form.field_editor_texts.ttl, "1");
  EXPECT_TRUE(form.payload_dirty);

  // Another packet without fields, text or bytes empties all three groups; one cleared marker refills one.
  sync_inspector_form(form, 2, {}, std::nullopt, std::nullopt);
  EXPECT_EQ(form.raw_hex_text, "");
  EXPECT_EQ(form.payload_text, "");
  EXPECT_EQ(form.field_editor_texts, FieldEditorTexts{});
  EXPECT_EQ(form.tcp_flags_draft, 0);
  form.payload_text = "edited";
  form.hex_synced_for.reset();
  sync_inspector_form(form, 2, bytes, std::string("new"), std::nullopt);
  EXPECT_EQ(form.raw_hex_text, "0a 1b");
  EXPECT_EQ(form.payload_text, "edited");
}

// [SECTION] The real worker

class FrameWorkerTest : public tindraltest::AppTest {
 protected:
  zintu::Ui ui_;  // the fake context runs no kit frame; the shells here never draw
  // Runs first passes (dialogs, events) until the condition holds; at most 30 s.
  bool frames_until(App& app, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const int seen = ctx_->repaints();
      update(app, *ctx_, ui_, push_nothing);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ctx_->wait_repaints_above(seen, 500ms);
    }
  }
  bool frames_until_idle(App& app) {
    return frames_until(app, [&] { return !app.pending_operation && !app.pending_dialog; });
  }
};

TEST_F(FrameWorkerTest, TheVendorRecipeUndoesAndRedoesAndAnotherCaptureEmptiesTheHistory) {
  auto app = start();
  ASSERT_TRUE(app);
  reduce(*app, a::OpenSampleIncident{});
  ASSERT_TRUE(frames_until_idle(*app));
  ASSERT_TRUE(app->is_sample);

  reduce(*app, a::ApplyRecipePreset{RecipePreset::Vendor});
  ASSERT_TRUE(frames_until_idle(*app));
  EXPECT_EQ(app->rules.size(), 7U);
  reduce(*app, a::Undo{});
  ASSERT_TRUE(frames_until_idle(*app));
  EXPECT_EQ(app->rules.size(), 0U);
  reduce(*app, a::Redo{});
  ASSERT_TRUE(frames_until_idle(*app));
  EXPECT_EQ(app->rules.size(), 7U);
  EXPECT_EQ(app->history.undo.size(), 1U);
  reduce(*app, a::Undo{});
  ASSERT_TRUE(frames_until_idle(*app));
  EXPECT_EQ(app->history.redo.size(), 1U);

  const std::string other = (dir_.path() / "other.pcap").string();
  pcaptest::write_synthetic_capture(other, {.packets = 4, .seed = 4});
  reduce(*app, a::OpenDroppedFile{other});
  ASSERT_TRUE(frames_until_idle(*app));
  EXPECT_EQ(app->capture_info->facts.packet_count, 4U);
  EXPECT_TRUE(app->history.undo.empty());
  EXPECT_TRUE(app->history.redo.empty());
}

TEST_F(FrameWorkerTest, AnExportDialogResultWritesAClassicPcapAndAnUnwritablePathGetsTheWorkersError) {
  auto app = start();
  ASSERT_TRUE(app);
  reduce(*app, a::OpenSampleIncident{});
  ASSERT_TRUE(frames_until_idle(*app));

  const fs::path out = dir_.path() / "out dir" / "exported é.pcap";
  fs::create_directories(out.parent_path());
  app->pending_dialog.emplace(PendingDialog{platform::PendingResult<std::vector<std::string>>::ready({out.string()}),
                                            dialog_waker(ctx_), DialogKind::ExportPcap});
  ASSERT_TRUE(frames_until_idle(*app));
  ASSERT_TRUE(fs::exists(out));
  pcaptest::expect_capinfos_format(out.string(), "pcap");
  const std::string info = pcaptest::run_checker({"capinfos", out.string()});
  EXPECT_NE(info.find("Number of packets:   37\n"), std::string::npos) << info;

  const std::string unwritable = (dir_.path() / "missing" / "x.pcap").string();
  app->pending_dialog.emplace(PendingDialog{platform::PendingResult<std::vector<std::string>>::ready({unwritable}),
                                            dialog_waker(ctx_), DialogKind::ExportPcap});
  ASSERT_TRUE(frames_until_idle(*app));
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->kind, NoticeKind::Error);
  EXPECT_FALSE(fs::exists(unwritable));

  // A dropped file that is not a capture, and a dropped folder: the worker's error, the capture's view kept.
  const fs::path text = dir_.path() / "notes.txt";
  std::ofstream(text) << "not a capture\n";
  for (const fs::path& dropped : {text, dir_.path()}) {
    SCOPED_TRACE(dropped.string());
    app->notice.reset();
    ctx_->dropped = {dropped.string()};
    update(*app, *ctx_, ui_, push_nothing);
    ctx_->dropped.clear();
    ASSERT_TRUE(frames_until_idle(*app));
    ASSERT_TRUE(app->notice.has_value());
    EXPECT_EQ(app->notice->kind, NoticeKind::Error);
    ASSERT_TRUE(app->capture_info.has_value());
    EXPECT_EQ(app->capture_info->facts.packet_count, 37U);
  }
}

}  // namespace

}  // namespace frame_test
