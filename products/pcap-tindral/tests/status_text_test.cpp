// The status line and counter in each state of App, in English and German, and the recipe preset texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/status_text.hpp"
#include "support/fake_gui_context.hpp"

namespace status_text_test {

namespace {

using namespace tindral;

// Puts the App in the state of an opened capture. The view's total is set to the capture's packet
// count, as with no filter; a test that wants a filtered view lowers page.total afterwards.
void load_capture(App& app, std::uint64_t packets) {
  app.capture_info = CaptureInfo{"/data/trace.pcap", {}};
  app.capture_info->facts.packet_count = packets;
  app.capture_title = "trace.pcap";
  app.page.total = static_cast<std::int64_t>(packets);
}

// Only the enabled flag matters here, as the status line counts rules without looking at what they
// do.
pcap::PcapEditRule rule(bool enabled) {
  pcap::PcapEditRule r;
  r.enabled = enabled;
  return r;
}

TEST(StatusText, TheFirstStateThatAppliesNamesTheLine) {
  struct Case {
    const char* name;
    std::function<void(App&)> set;
    std::string line;
  };
  // Each case starts from a new App and sets just what it needs. Where two states are set at once,
  // the expected line shows which one wins.
  const std::vector<Case> cases = {
      {"idle", [](App&) {}, "Ready — start live capture or open any .pcap / .pcapng file locally"},
      {"busy hides the notice",
       [](App& a) {
         // Both texts are set, and the busy one is expected.
         a.notice = StatusNotice::error("Could not open capture", "bad");
         a.busy_text = "Indexing trace.pcap…";
       },
       "Indexing trace.pcap…"},
      {"notice", [](App& a) { a.notice = StatusNotice::warning("Worker queue full", "Wait."); },
       "Worker queue full — Wait."},
      {"invalid hex, trimmed",
       [](App& a) {
         // The message quotes "4x" without the blanks around it. The capture is loaded as well, so
         // the search error is shown ahead of the loaded line.
         load_capture(a, 10);
         a.search = SearchQuery{"  4x ", true, false};
       },
       "Invalid hex \"4x\" — use 2-digit hex bytes 0-9, A-F (e.g. 50 4f 53 54)"},
      {"blank hex pattern",
       [](App& a) {
         // Nothing is left after trimming, so there is no pattern to call invalid and the normal
         // loaded line shows.
         load_capture(a, 10);
         a.search = SearchQuery{"   ", true, false};
       },
       "trace.pcap · 10 pkts · 0 edited · 0 rules"},
      {"live",
       [](App& a) {
         // 1536 bytes are 1.5 KB at 1024 bytes each. The live counter says 12 while the loaded
         // capture has 40, and 40 is shown; in the next case the counter's 7 is ahead of an empty
         // capture and is shown instead. The line takes the larger number.
         load_capture(a, 40);
         a.live = LiveCaptureStatus{"eth0", "tcpdump", std::nullopt, 1536, 12, true};
       },
       "● Live on eth0 · 40 pkts · 1.5 KB"},
      {"live counter ahead",
       [](App& a) { a.live = LiveCaptureStatus{"lo", "dumpcap", std::nullopt, 0, 7, true}; },
       "● Live on lo · 7 pkts · 0.0 KB"},
      {"loaded",
       [](App& a) {
         load_capture(a, 1000);
         a.summary = pcap::CaptureSummary{};
         a.summary->payload_edited_packets = 3;
         // Three rules, but the disabled one is not counted, which gives the 2 in the line. The 3
         // edited packets come from the summary.
         a.rules = {rule(true), rule(false), rule(true)};
       },
       "trace.pcap · 1000 pkts · 3 edited · 2 rules"},
      {"loaded without packets", [](App& a) { load_capture(a, 0); },
       "Ready — start live capture or open any .pcap / .pcapng file locally"},
  };
  tindraltest::FakeGuiContext ctx;
  for (const Case& c : cases) {
    App app;
    c.set(app);
    // The case name goes with the failure, as the cases share this one line.
    EXPECT_EQ(status_bar_text(ctx, app), c.line) << c.name;
  }
}

TEST(StatusText, TheLoadedLineIsTranslated) {
  tindraltest::FakeGuiContext ctx;
  ctx.set_language(zintu::Language::de);
  App app;
  // No summary and no rules are set, so edited packets and rules both read 0 instead of being left
  // out.
  load_capture(app, 5);
  EXPECT_EQ(status_bar_text(ctx, app), "trace.pcap · 5 Pakete · 0 bearbeitet · 0 Regeln");
}

TEST(StatusText, TheCounterComparesTheViewWithTheCapture) {
  tindraltest::FakeGuiContext ctx;
  App app;
  // Without a capture the counter is empty text, not "0 pkts".
  EXPECT_EQ(status_perf_text(ctx, app), "");
  load_capture(app, 1000);
  EXPECT_EQ(status_perf_text(ctx, app), "1000 pkts");
  // Only the view shrinks, as a filter would make it. Once the two totals differ, the counter
  // shows both, the view's first.
  app.page.total = 250;
  EXPECT_EQ(status_perf_text(ctx, app), "250 / 1000 pkts");
  // An opened capture without packets reads the same as none at all.
  load_capture(app, 0);
  EXPECT_EQ(status_perf_text(ctx, app), "");
}

TEST(RecipePresetText, EachPresetHasItsTextsAndUnknownValuesReadAsVendor) {
  const zintu::Catalog english = app_catalog(zintu::Language::en);
  EXPECT_EQ(recipe_preset_title(english, RecipePreset::Vendor), "Vendor Support Safe");
  EXPECT_EQ(recipe_preset_title(english, RecipePreset::Ai), "AI Debug Safe");
  EXPECT_EQ(recipe_preset_title(english, RecipePreset::Headers), "Headers Only (L2–L4)");
  EXPECT_EQ(recipe_preset_title(english, RecipePreset::Lab), "Lab Replay Fixture");
  // Neither 4 nor the 200 below is one of the four named presets, so both the title and the
  // description fall back to Vendor.
  EXPECT_EQ(recipe_preset_title(english, static_cast<RecipePreset>(4)), "Vendor Support Safe");
  EXPECT_EQ(recipe_preset_desc(english, static_cast<RecipePreset>(200)),
            "Anonymize IPv4/IPv6/MAC, scrub HTTP auth/cookies/host/emails, DNS & TLS SNI, and repair all checksums.");
  // A language without a translation falls back to English.
  const zintu::Catalog untranslated = zintu::make_catalog(english.base, {}, zintu::Language::de);
  // This catalog is set to German but has an empty translation table over the English base, so the
  // text can only come from the base.
  EXPECT_EQ(recipe_preset_desc(untranslated, RecipePreset::Lab),
            "Normalize timestamps to t=0, remap IPv4 into RFC 5737 test subnet (198.51.100.x), and repair checksums.");
}

}  // namespace

}  // namespace status_text_test
