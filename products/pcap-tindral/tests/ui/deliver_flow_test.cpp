// The Deliver page over the worker's real operations, headless: a replay of the example capture to a UDP
// socket or a TCP listener of the test's own (127.0.0.1 and ::1) reaches it whole and fills the feed and the
// scope; a verified export through a zenity stand-in writes the capture whose digest, format and checksums the
// independent tools agree with, and the verifier's tag follows tshark's verdict.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/reducer.hpp"
#include "app/ui_action.hpp"
#include "backend/export_ops.hpp"
#include "pcap/editing/verification.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "support/loopback_tcp.hpp"
#include "support/loopback_udp.hpp"
#include "support/process.hpp"
#include "support/shell_harness.hpp"
#include "support/zenity_stand_in.hpp"
#include "testing/temp_dir.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/deliver/export_panel.hpp"
#include "ui/deliver/scope.hpp"

namespace deliver_flow_test {

namespace {

namespace fs = std::filesystem;
using namespace tindral;

const RenderShell kPage = render_deliver_workspace;

// The real-worker harness (which shares the replay's stop flag and progress with the worker) with the example
// capture open.
struct FlowHarness : tindraltest::ShellHarness {
  FlowHarness() : tindraltest::ShellHarness(tindraltest::kRealWorker) {
    reduce(app, actions::OpenSampleIncident{});
    EXPECT_TRUE(settle());
    EXPECT_TRUE(app.capture_info.has_value());
    app.notice.reset();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const zintu::TextShape& t : kit.shapes_of<zintu::TextShape>()) out.push_back(t.layout->text);
    return out;
  }
  // Starts the replay as the page's button does and serves it (the worker blocks until it ends), then runs
  // frames until App has its summary.
  void replay(const std::string& target, ReplayMode mode) {
    draft.replay.target = target;
    draft.replay.mode = mode;
    draft.replay.unpaced = true;
    panel(kPage);
    const UiActions pushed = click(kit.allocation(deliver_ids::start_button()).value_or(zintu::Rect{}).center(), &kPage);
    ASSERT_EQ(pushed.size(), 1u);
    reduce(app, pushed.front());
    ASSERT_TRUE(settle(200));
    for (int i = 0; i < 20 && !app.replay_summary; ++i) frame();
    ASSERT_TRUE(app.replay_summary.has_value()) << (app.notice ? app.notice->title : "no notice");
    panel(kPage);
  }
};

// The example capture's packets with a transport payload, as tshark counts them.
std::size_t packets_with_payload(const fs::path& capture) {
  const std::string out = pcaptest::run_checker(
      {"tshark", "-n", "-r", capture.string(), "-Y", "udp.length > 8 || tcp.len > 0", "-T", "fields", "-e", "frame.number"});
  std::size_t n = 0;
  for (char c : out) n += c == '\n';
  return n;
}

TEST(DeliverFlow, UdpReplayReachesTheSocketWhole) {
  FlowHarness h;
  pcaptest::LoopbackUdpSocket socket;
  h.replay(socket.target(), ReplayMode::Udp);
  const std::vector<std::string> got = socket.drain();
  const ReplaySummary& s = *h.app.replay_summary;
  EXPECT_EQ(got.size(), s.packets_sent);
  std::uint64_t bytes = 0;
  for (const std::string& d : got) bytes += d.size();
  EXPECT_EQ(bytes, s.bytes_sent);
  EXPECT_EQ(s.packets_sent, packets_with_payload(h.app.capture_info->source_path));
  const std::vector<std::string> texts = h.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TX OK"), texts.end());
  EXPECT_EQ(scope_state(h.app.replay_running, h.app.replay_progress, h.app.replay_summary), ScopeState::Complete);
}

TEST(DeliverFlow, TcpReplayReachesTheListenerOverBothLoopbacks) {
  for (bool v6 : {false, true}) {
    FlowHarness h;
    pcaptest::LoopbackTcpListener listener(v6);
    h.replay(listener.target(), ReplayMode::Tcp);
    const std::string got = listener.finish();
    EXPECT_EQ(got.size(), h.app.replay_summary->bytes_sent) << (v6 ? "::1" : "127.0.0.1");
    EXPECT_GT(h.app.replay_summary->packets_sent, 0u);
    EXPECT_EQ(scope_state(h.app.replay_running, h.app.replay_progress, h.app.replay_summary), ScopeState::Complete);
  }
}

// A zenity stand-in that answers every save dialog with `answer`.
struct ZenityStandIn : tindraltest::ZenityStandIn {
  ZenityStandIn(const fs::path& dir, const fs::path& answer)
      : tindraltest::ZenityStandIn(dir, "echo '" + answer.string() + "'\n") {}
};

// Clicks one of the export buttons with the manifest ticked and waits for the outcome.
void export_through(FlowHarness& h, zintu::WidgetId button) {
  h.draft.write_manifest = true;
  h.panel(kPage);
  const UiActions pushed = h.click(h.kit.allocation(button).value_or(zintu::Rect{}).center(), &kPage);
  ASSERT_EQ(pushed.size(), 1u);
  reduce(h.app, pushed.front());
  for (int i = 0; i < 400 && !h.app.last_export; ++i) {
    h.frame();
    h.serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(h.app.last_export.has_value()) << (h.app.notice ? h.app.notice->title + " " + h.app.notice->detail : "");
  h.panel(kPage);
}

TEST(DeliverFlow, VerifiedPcapExportAgreesWithTheIndependentTools) {
  const tindraltest::TempDir dir;
  const fs::path out = dir.path() / "delivered.pcap";
  ZenityStandIn zenity(dir.path(), out);
  FlowHarness h;
  export_through(h, deliver_ids::export_pcap_button());
  pcaptest::expect_capinfos_format(out.string(), "pcap");
  const std::string info = pcaptest::run_checker({"capinfos", out.string()});
  EXPECT_NE(info.find("Number of packets:   37\n"), std::string::npos) << info;
  const ExportOutcome& outcome = *h.app.last_export;
  ASSERT_TRUE(outcome.verification);
  ASSERT_TRUE(outcome.manifest_path);
  const std::string sha = pcaptest::run_checker({"sha256sum", out.string()}).substr(0, 64);
  EXPECT_EQ(outcome.verification->output_sha256, sha);
  std::ifstream manifest(*outcome.manifest_path);
  const std::string text((std::istreambuf_iterator<char>(manifest)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"outputSha256\": \"" + sha + "\""), std::string::npos) << text;
  const bool clean = pcaptest::tshark_finds_no_bad_checksum(out.string());
  const std::vector<std::string> texts = h.texts();
  const auto shows = [&](std::string_view t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_EQ(shows("VERIFIED \u00b7 PASS"), clean);
  EXPECT_EQ(shows("CHECK NOTES"), !clean);
  EXPECT_EQ(shows("Post-Export Verification Failed"), !clean);
}

TEST(DeliverFlow, PcapngExportIsPcapng) {
  const tindraltest::TempDir dir;
  const fs::path out = dir.path() / "delivered.pcapng";
  ZenityStandIn zenity(dir.path(), out);
  FlowHarness h;
  export_through(h, deliver_ids::export_pcapng_button());
  pcaptest::expect_capinfos_format(out.string(), "pcapng");
}

}  // namespace

}  // namespace deliver_flow_test
