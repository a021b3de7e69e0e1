// Sections: Texts · Metrics strip · Verification card · Body.
#include "ui/deliver/export_panel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "app/app_catalog.hpp"
#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/ui_action.hpp"
#include "backend/export_ops.hpp"
#include "base/utf8.hpp"
#include "components/button.hpp"
#include "components/checkbox.hpp"
#include "components/frame.hpp"
#include "components/label.hpp"
#include "components/segmented_control/segmented_control.hpp"
#include "components/separator.hpp"
#include "components/tabs/segments.hpp"
#include "pcap/editing/verification.hpp"
#include "primitives/color.hpp"
#include "primitives/icons.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "ui/deliver/deliver.hpp"
#include "ui/common/drawing.hpp"
#include "ui/deliver/draw.hpp"

namespace tindral {

// [SECTION] Texts

std::string export_packets_text(std::uint64_t written, std::uint64_t dropped) {
  // The first figure is printed as passed, with nothing subtracted here: 118 and 4 give "118
  // (-4)", not 114.
  if (dropped == 0) return fmt::format("{}", written);
  return fmt::format("{}  (-{})", written, dropped);
}

std::string export_size_text(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  // The unit is picked from the whole byte count before rounding, so 1048575 still falls in the KB
  // branch and prints "1024.0 KB", while 1048576 prints "1.00 MB".
  if (bytes >= 1048576) return fmt::format("{:.2f} MB", b / 1048576.0);
  if (bytes >= 1024) return fmt::format("{:.1f} KB", b / 1024.0);
  return fmt::format("{} B", bytes);
}

std::string export_output_name(std::string_view output_path) {
  const std::string name = std::filesystem::path(std::string(output_path)).filename().string();
  // A path that ends in a separator, such as "out/", has an empty filename and takes the fallback
  // too. This affects the displayed name alone; the path the export wrote to is untouched.
  if (name.empty() || !text::is_valid_utf8(name)) return "output.pcap";
  return name;
}

std::string export_sha_text(std::string_view sha256) {
  // A 64-digit hex digest shows its first half. An empty one gives the ellipsis by itself, since
  // substr from position 0 accepts an empty view.
  return fmt::format("{}\u2026", sha256.substr(0, std::min<std::size_t>(sha256.size(), 32)));
}

std::string export_checksums_text(const pcap::VerificationReport& r, bool clean) {
  // The flag is taken on trust and not derived from the counts, so pass the result of
  // verification_is_clean for the same report; a wrong true would hide the bad counts.
  if (clean) return fmt::format("IPv4 {} OK  \u00b7  L4 {} OK", r.ipv4_checksums_ok, r.transport_checksums_ok);
  return fmt::format("IPv4 {} OK \u00b7 {} BAD  \u00b7  L4 {} OK \u00b7 {} BAD", r.ipv4_checksums_ok, r.ipv4_checksums_bad,
                     r.transport_checksums_ok, r.transport_checksums_bad);
}

VerifierTag verifier_status_tag(const zintu::Theme& t, const std::optional<pcap::VerificationReport>& report) {
  // The missing report must be handled first because the next test dereferences it. The tag's text
  // is a string_view onto literals, so the returned tag can outlive this call.
  if (!report) return {"READY \u00b7 AUTO-VERIFY", t.accent_strong};
  if (verification_is_clean(*report)) return {"VERIFIED \u00b7 PASS", t.success};
  return {"CHECK NOTES", t.warning};
}

namespace {

namespace d = deliver_draw;

// Shared by the metrics strip and the verification card so that both surfaces keep the same fill
// in either theme.
zintu::Color panel_fill(const zintu::Theme& t) { return zintu::rgb_hex(t.dark ? 0x0A0E15 : 0xF5F8FC); }

zintu::LabelOptions text_style(zintu::FontSelection font, zintu::Color color) {
  zintu::LabelOptions o;
  o.font = std::move(font);
  o.color = color;
  return o;
}

const std::optional<pcap::VerificationReport>& last_report(const App& app) {
  // The function returns a reference, so the case without an export needs an empty optional that
  // lives on after the return; a local one would dangle.
  static const std::optional<pcap::VerificationReport> none;
  return app.last_export ? app.last_export->verification : none;
}

}  // namespace

// [SECTION] Metrics strip

void export_metrics_strip(zintu::Ui& ui, const zintu::Theme& t, const zintu::Catalog& cat, const App& app) {
  // Below 240 px the strip keeps 240 and may reach past the space on offer. Each of the four cells
  // is then 60 px, which leaves 40 px for text between its start at 12 and the clip edge at 52.
  const float w = std::max(zintu::available_size(ui).x, 240.0f);
  // The space is reserved before the visibility test, so the layout below does not move when the
  // strip is out of view and its painting is skipped.
  const zintu::Response r = zintu::allocate(ui, {w, 58.0f}, zintu::Sense::hover());
  if (!r.visible) return;
  const zintu::Painter& p = ui.painter;
  paint_rect(p, r.rect, 8, panel_fill(t));
  paint_rect(p, r.rect, 8, {}, {1.0f, t.border});
  // Until a pre-flight result exists the strip shows the figures of a default-constructed one, so
  // it keeps its shape instead of disappearing.
  const pcap::ExportPreflight pf = app.export_preflight.value_or(pcap::ExportPreflight{});
  // The keys, values and colours are three parallel arrays read with one index; a figure that is
  // added or moved must change in all of them, along with the cell count of 4 below.
  const std::array<std::string_view, 4> keys{app_key("deliver.metric_packets"), app_key("deliver.metric_modified"),
                                              app_key("deliver.metric_repairs"), app_key("deliver.pf_size")};
  const std::array<std::string, 4> values{export_packets_text(pf.packets, pf.dropped), fmt::format("{}", pf.changed),
                                          fmt::format("{}", pf.checksum_repairs), export_size_text(pf.bytes)};
  // The changed and repaired counts take a highlight colour only above zero, so an export that
  // alters nothing reads as plain text.
  const std::array<zintu::Color, 4> colors{t.text, pf.changed > 0 ? t.accent_strong : t.text,
                                           pf.checksum_repairs > 0 ? t.success : t.text, t.text};
  const float cell = r.rect.width() / 4.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    const float x0 = r.rect.min.x + static_cast<float>(i) * cell;
    // Text is clipped 8 px inside both cell edges, so a long figure is cut off before it reaches
    // its neighbour. With a strip 400 px wide from x = 0, cell 1 starts at 100, clips to 108..192
    // and writes from 112.
    const zintu::Painter c = d::clipped(p, {{x0 + 8.0f, r.rect.min.y}, {x0 + cell - 8.0f, r.rect.max.y}});
    d::paint_text_at(c, {x0 + 12.0f, r.rect.min.y + 16.0f}, d::Anchor::LeftCenter, cat.tr(keys[i]),
                     d::prop(10.5f), t.text_muted);
    d::paint_text_at(c, {x0 + 12.0f, r.rect.max.y - 18.0f}, d::Anchor::LeftCenter, values[i], d::mono(14.5f),
                     colors[i]);
    // The first cell has no divider because its left edge is the strip's border. The line goes
    // through the unclipped painter: x0 lies outside the cell's own clip and would not show there.
    if (i > 0) {
      d::line(p, {x0, r.rect.min.y + 9.0f}, {x0, r.rect.max.y - 9.0f}, 1.0f, zintu::color_scale(t.border, 0.65f));
    }
  }
}

// [SECTION] Verification card

void export_detail_row(zintu::Ui& ui, const zintu::Theme& t, std::string_view key, std::string_view value,
                       zintu::Color value_color) {
  d::centred_row(ui, 16.0f, 10.0f, [&](zintu::Ui& row) {
    // The key column is a fixed 76 px, whatever the key's length, so the values of successive rows
    // start at the same x; a longer key is clipped.
    const zintu::Response k = zintu::allocate(row, {76.0f, 16.0f}, zintu::Sense::hover());
    if (k.visible) {
      d::paint_text_at(d::clipped(row.painter, k.rect), {k.rect.min.x, k.rect.center().y}, d::Anchor::LeftCenter, key,
                       d::mono(10.5f), t.text_muted);
    }
    zintu::LabelOptions o = text_style(d::mono(11.0f), value_color);
    // Measured after the key has been allocated, so it is the width that remains in the row. The
    // value is shortened to fit rather than wrapped, because the row is 16 px high; the floor of
    // 16 keeps the width positive.
    o.elide_width = std::max(zintu::available_size(row).x, 16.0f);
    zintu::label(row, value, o);
  });
}

void export_step_row(zintu::Ui& ui, const zintu::Theme&, std::string_view number, zintu::Color number_color,
                     std::string_view label, zintu::Color label_color) {
  zintu::ChildSpec spec;
  spec.layout = zintu::Layout::left_to_right();
  // The child may extend to the parent's right and bottom edges instead of having a fixed row
  // height, since a translated step label can wrap onto several lines.
  spec.max_rect = zintu::Rect{ui.cursor, {ui.max_rect.max.x, ui.max_rect.max.y}};
  zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& row) {
    zintu::ui_style_mut(row).spacing.item_spacing.x = 8.0f;
    zintu::label(row, number, text_style(d::mono(10.5f), number_color));
    zintu::LabelOptions o = text_style(d::prop(11.5f), label_color);
    // Has to follow the number's label: what is available by then is the width beside the number,
    // and wrapped lines stay within it.
    o.wrap_width = std::max(zintu::available_size(row).x, 40.0f);
    zintu::label(row, label, o);
  });
}

void export_verify_card(zintu::Ui& ui, const zintu::Theme& t, const zintu::Catalog& cat, const App& app) {
  const std::optional<pcap::VerificationReport>& report = last_report(app);
  // False both for a report with problems and for no report at all, so the choices below test the
  // report first and use this flag only once there is one.
  const bool clean = report && verification_is_clean(*report);
  zintu::FrameSettings frame;
  frame.fill = panel_fill(t);
  frame.corner_radius = zintu::CornerRadius::same(8);
  frame.inner_margin = {12, 12, 10, 10};
  frame.stroke = {1.0f, !report ? t.border : zintu::color_scale(clean ? t.success : t.warning, 0.55f)};
  zintu::FrameSense sense;
  sense.id = deliver_ids::verify_card();
  zintu::frame_show(ui, frame, [&](zintu::Ui& inner) {
    const float width = zintu::available_size(inner).x;
    // Presets the used area to the full width and 208 px before any content is placed, so the card
    // holds the same size when it switches between the steps and a report that fit in that height.
    inner.used = {inner.cursor, {inner.cursor.x + width, inner.cursor.y + 208.0f}};
    inner.has_used = true;
    zintu::ui_style_mut(inner).spacing.item_spacing.y = 7.0f;
    // Follows the same three-way choice as the frame's stroke and the status tag; change them
    // together, or the card would signal two different states.
    const zintu::Color dot = !report ? t.accent : clean ? t.success : t.warning;
    const VerifierTag tag = verifier_status_tag(t, report);
    d::centred_row(inner, 16.0f, 6.0f, [&](zintu::Ui& row) {
      const zintu::Response box = zintu::allocate(row, {8.0f, 12.0f}, zintu::Sense::hover());
      if (box.visible) d::circle(row.painter, box.rect.center(), 3.0f, dot);
      zintu::label(row, "SHA-256 INTEGRITY VERIFIER", text_style(d::mono(10.0f), t.text_muted));
      // The tag goes into the space left over after the dot and the title, so those two must be
      // placed first.
      d::right_rest(row, 6.0f, [&](zintu::Ui& rest) { zintu::label(rest, tag.text, text_style(d::mono(10.0f), tag.color)); });
    });
    zintu::horizontal_separator(inner, zintu::available_size(inner).x, zintu::color_scale(t.border, 0.55f));
    // A report can only come from last_export, so inside this branch last_export is set and the
    // output path can be read without a second test.
    if (report) {
      const zintu::Color tone = clean ? t.success : t.warning;
      d::centred_row(inner, 18.0f, 6.0f, [&](zintu::Ui& row) {
        const zintu::Response icon = zintu::allocate(row, {15.0f, 15.0f}, zintu::Sense::hover());
        if (icon.visible) {
          zintu::Painter p = row.painter;
          zintu::paint_icon(clean ? zintu::Icon::CheckCircle : zintu::Icon::Warning, p, icon.rect, tone);
        }
        zintu::label(row, cat.tr(clean ? app_key("deliver.verified_title") : app_key("deliver.verify_failed_title")),
                     text_style(d::strong(12.0f), tone));
      });
      // Adds 2 px to the 7 px item spacing, setting the title apart from the detail rows.
      inner.cursor.y += 2.0f;
      export_detail_row(inner, t, "OUTPUT", export_output_name(app.last_export->output_path), t.text);
      export_detail_row(inner, t, "SHA-256", export_sha_text(report->output_sha256), t.accent_strong);
      export_detail_row(inner, t, "FRAMES", fmt::format("{} verified", report->packets_verified), t.text);
      export_detail_row(inner, t, "CHECKSUMS", export_checksums_text(*report, clean), clean ? t.success : t.warning);
    } else {
      // The steps are a fixed description and read no setting; the third is muted in both its
      // number and its label.
      export_step_row(inner, t, "01", t.success, cat.tr(app_key("settings.auto_repair")), t.text);
      export_step_row(inner, t, "02", t.accent_strong, cat.tr(app_key("settings.verify_export")), t.text);
      export_step_row(inner, t, "03", t.text_muted, cat.tr(app_key("deliver.write_manifest")), t.text_muted);
    }
  }, sense);
}

// [SECTION] Body

void export_panel(zintu::Ui& ui, const zintu::Catalog& cat, const zintu::Theme& t, const App& app, EditorForm& form,
                  UiActions& actions) {
  zintu::ui_style_mut(ui).spacing.item_spacing.y = 9.0f;
  d::centred_row(ui, 30.0f, 8.0f, [&](zintu::Ui& row) {
    zintu::label(row, cat.tr(app_key("deliver.export_heading")), text_style(d::strong(14.0f), t.text));
    d::right_rest(row, 8.0f, [&](zintu::Ui& rest) {
      const std::array<zintu::Segment, 2> segments{
          zintu::Segment{std::string(cat.tr(app_key("deliver.scope_full")))},
          zintu::Segment{std::string(cat.tr(app_key("deliver.scope_subset")))}};
      // Rebuilt from the application state each frame, with 0 for the full scope and 1 for the
      // subset. The order must match the segments above and the mapping back below.
      std::size_t selected = app.export_scope == ExportScope::Subset ? 1 : 0;
      zintu::SegmentedControl control;
      control.id = zintu::hash_id_str("pcap-export-scope");
      if (zintu::segmented_control_show(rest, control, selected, segments).changed) {
        // The state is const here, so the choice is queued as an action and pushed only in a frame
        // where the control reports a change.
        actions.push_back(actions::SetExportScope{selected == 1 ? ExportScope::Subset : ExportScope::Full});
      }
    });
  });
  export_metrics_strip(ui, t, cat, app);
  zintu::FrameSettings option;
  option.fill = t.dark ? d::rgba(255, 255, 255, 5) : d::rgba(15, 23, 42, 4);
  option.stroke = {1.0f, zintu::color_scale(t.border, 0.75f)};
  option.corner_radius = zintu::CornerRadius::same(8);
  option.inner_margin = {10, 10, 7, 7};
  zintu::frame_show(ui, option, [&](zintu::Ui& inner) {
    d::centred_row(inner, 28.0f, 8.0f, [&](zintu::Ui& row) {
      d::named_region(row, deliver_ids::manifest_region(), [&](zintu::Ui& region) {
        zintu::Checkbox box;
        // Unlike the scope, this option is edited in place: the checkbox holds a pointer to the
        // form's field. The SHA-256 label is built after it and reads that field.
        box.value = &form.write_manifest;
        box.label = cat.tr(app_key("deliver.write_manifest"));
        zintu::checkbox_show(region, box);
      });
      d::right_rest(row, 8.0f, [&](zintu::Ui& rest) {
        zintu::label(rest, "SHA-256", text_style(d::mono(10.0f), form.write_manifest ? t.accent_strong : t.text_muted));
      });
    });
  });
  // Both export buttons depend on a loaded capture; without capture_info they are still laid out,
  // but disabled.
  zintu::disabled_scope(ui, !app.capture_info.has_value(), [&](zintu::Ui& scope) {
    // Splits the width left after the 8 px gap and rounds down, so the pair does not overrun it:
    // 409 gives 200 each, 408 in all. Under 248 px the minimum of 120 wins and the row becomes
    // wider than the space.
    const float b = std::max(std::floor((zintu::available_size(scope).x - 8.0f) * 0.5f), 120.0f);
    d::centred_row(scope, 0, 8.0f, [&](zintu::Ui& row) {
      zintu::Button pcap;
      pcap.label = cat.tr(app_key("deliver.export_pcap_cta"));
      pcap.variant = zintu::ButtonVariant::Primary;
      pcap.leading_icon = zintu::Icon::Export;
      pcap.min_width = b;
      d::named_region(row, deliver_ids::export_pcap_region(), [&](zintu::Ui& region) {
        // A click goes through run_command, as the PCAPNG button's does, instead of building the
        // action here, so the panel holds no export logic of its own.
        if (zintu::button_show(region, pcap).clicked) run_command(Command::ExportPcap, app, form, actions);
      });
      zintu::Button pcapng;
      pcapng.label = cat.tr(app_key("deliver.export_pcapng_cta"));
      pcapng.variant = zintu::ButtonVariant::Secondary;
      pcapng.leading_icon = zintu::Icon::Export;
      pcapng.min_width = b;
      d::named_region(row, deliver_ids::export_pcapng_region(), [&](zintu::Ui& region) {
        if (zintu::button_show(region, pcapng).clicked) run_command(Command::ExportPcapng, app, form, actions);
      });
    });
  });
  // Drawn outside the disabled scope, so the last verification keeps its normal look even when no
  // capture is loaded.
  export_verify_card(ui, t, cat, app);
}

}  // namespace tindral
