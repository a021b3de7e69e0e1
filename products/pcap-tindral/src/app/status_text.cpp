/*
 * Turns the current application state into the status bar's line and counter, and recipe presets
 * into translated texts. Nothing is kept between calls: both status functions read App afresh and
 * build the catalog for the context's current language. They share one packet count, in which a
 * missing capture and an empty one are both 0, so either gives an empty counter and cannot produce
 * the loaded line. The preset functions take the caller's catalog instead and share one mapping
 * from preset to keys.
 */
#include "app/status_text.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "base/utf8.hpp"
#include "pcap/text/hex_pattern.hpp"

namespace tindral {

namespace {

std::uint64_t capture_packets(const App& app) { return app.capture_info ? app.capture_info->facts.packet_count : 0; }

std::string decimal(std::uint64_t n) { return fmt::format("{}", n); }

// Holds catalog keys, not translated texts; the callers look up the one they need.
struct PresetKeys {
  std::string_view title;
  std::string_view desc;
};

PresetKeys preset_keys(RecipePreset preset) {
  switch (preset) {
    case RecipePreset::Ai: return {app_key("recipe.ai.title"), app_key("recipe.ai.desc")};
    case RecipePreset::Headers: return {app_key("recipe.headers.title"), app_key("recipe.headers.desc")};
    case RecipePreset::Lab: return {app_key("recipe.lab.title"), app_key("recipe.lab.desc")};
    // Vendor leaves the switch to share the return below with values outside the enum. Having no
    // default label lets compilers warn when a new preset is not handled.
    case RecipePreset::Vendor: break;
  }
  return {app_key("recipe.vendor.title"), app_key("recipe.vendor.desc")};
}

}  // namespace

std::string status_bar_text(const GuiContext& ctx, const App& app) {
  // The order of the returns is the priority. A notice hidden by the busy text is not cleared
  // here, so it shows once the busy text is gone, if it is still set.
  if (app.busy_text) return *app.busy_text;
  if (app.notice) return app.notice->title + " — " + app.notice->detail;
  const zintu::Catalog catalog = app_catalog(ctx.current_language());
  if (app.search && app.search->hex) {
    const std::string_view pattern = text::trim_white_space(app.search->text);
    // A blank pattern is not reported as invalid; the line falls through to the capture states.
    if (!pattern.empty() && !pcap::hex_pattern_is_valid(pattern)) {
      return catalog.tr_args(app_key("status.invalid_hex"), {{"query", pattern}});
    }
  }
  if (app.live.running) {
    // The two counts can differ, so the larger is shown: with 120 packets in the capture and 150
    // counted live, the line says 150.
    const std::string packets = decimal(std::max(capture_packets(app), app.live.packets));
    // 1536 bytes give "1.5".
    const std::string kb = fmt::format("{:.1f}", static_cast<double>(app.live.bytes) / 1024.0);
    return catalog.tr_args(app_key("status.live_capturing"),
                           {{"iface", app.live.interface}, {"packets", packets}, {"kb", kb}});
  }
  if (capture_packets(app) != 0) {
    const std::string packets = decimal(capture_packets(app));
    const std::string edited = fmt::format("{}", app.summary ? app.summary->payload_edited_packets : 0);
    const std::string rules = decimal(static_cast<std::uint64_t>(
        std::count_if(app.rules.begin(), app.rules.end(), [](const pcap::PcapEditRule& r) { return r.enabled; })));
    return catalog.tr_args(app_key("status.loaded"),
                           {{"file", app.capture_title}, {"packets", packets}, {"edited", edited}, {"rules", rules}});
  }
  return std::string(catalog.tr(app_key("status.idle")));
}

std::string status_perf_text(const GuiContext& ctx, const App& app) {
  const std::uint64_t total = capture_packets(app);
  if (total == 0) return {};
  const zintu::Catalog catalog = app_catalog(ctx.current_language());
  // The sign is checked before the cast, because a negative total would become a huge unsigned
  // number and pass for an unfiltered view.
  const std::uint64_t shown = app.page.total > 0 ? static_cast<std::uint64_t>(app.page.total) : 0;
  // With 100 packets in the capture, a page total of 40 gives the filtered text with 40 and 100,
  // while 100 gives the plain total.
  if (shown < total) {
    return catalog.tr_args(app_key("status.perf_filtered"), {{"shown", decimal(shown)}, {"total", decimal(total)}});
  }
  return catalog.tr_args(app_key("status.perf_total"), {{"total", decimal(total)}});
}

std::string recipe_preset_title(const zintu::Catalog& catalog, RecipePreset preset) {
  return std::string(catalog.tr(preset_keys(preset).title));
}

std::string recipe_preset_desc(const zintu::Catalog& catalog, RecipePreset preset) {
  return std::string(catalog.tr(preset_keys(preset).desc));
}

}  // namespace tindral
