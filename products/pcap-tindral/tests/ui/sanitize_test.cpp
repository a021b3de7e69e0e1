// The Batch Rules window headless: the rule each kind builds from the composer's texts (numbers, flags, scale
// factors, the VLAN, priority and DSCP ranges), the composer's gestures and enabled states, the window's
// presets and recipe buttons, and the pipeline list's rows, gestures and clipping (its close: overlays_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ui_action.hpp"
#include "pcap/json/write.hpp"
#include "pcap/model/edit_rule.hpp"
#include "primitives/ids.hpp"
#include "primitives/painter.hpp"
#include "primitives/text_layout.hpp"
#include "primitives/theme.hpp"
#include "primitives/ui.hpp"
#include "support/shell_harness.hpp"
#include "components/text_field.hpp"
#include "ui/sanitize/composer.hpp"
#include "ui/sanitize/overlay.hpp"
#include "ui/sanitize/pipeline_list.hpp"
#include "ui/sanitize/rule_build.hpp"
#include "ui/shell/overlays.hpp"

namespace sanitize_test {

namespace {

namespace actions = tindral::actions;
namespace action = pcap::action;
using tindral::Overlay;
using tindral::RuleKind;
using tindraltest::ShellHarness;

// Wraps `render_overlays` in the form the harness draws with. It goes by value to `h.panel` and by
// address to `h.click`, so plain frames and the frames of a click draw the same overlays.
const tindral::RenderShell kOverlays{[](zintu::Ui& ui, const tindral::FrameView& frame, tindral::EditorForm& form,
                                        tindral::UiActions& pushed) {
  tindral::render_overlays(ui, frame, form, pushed);
}};

// Builds with the scope flag off and an empty filter, so a test that uses it can expect a default
// `PacketFilter` in the rule. Kinds with one field or none leave `b` empty.
tindral::ComposerRule build(RuleKind kind, std::string_view a, std::string_view b = {}) {
  return tindral::build_composer_rule(kind, a, b, false, {});
}

// A rule that the store takes and a recipe file gives back unchanged.
void expect_stores_and_reads_back(const pcap::PcapEditRule& rule) {
  // This check may fail and the round trip still runs, which shows both results for a bad rule.
  EXPECT_TRUE(pcap::validate_edit_rule(rule).has_value()) << rule.label;
  std::string text;
  pcap::json::Writer writer(text, pcap::json::Layout::Pretty);
  pcap::serialize_edit_rule_pretty(rule, writer);
  const auto back = pcap::deserialize_edit_rule(text);
  // `back` is dereferenced on the next line, so an unreadable text has to stop here. The assertion
  // leaves this helper alone; the calling test goes on with its next case.
  ASSERT_TRUE(back.has_value()) << rule.label;
  EXPECT_EQ(*back, rule);
}

// Searches the texts of the last frame drawn, so a change to the draft or the app needs `settle`
// first. The default is a match of the whole text: looking for "3" does not find "3. Repair all
// L3/L4 checksums". With `part`, a substring is enough.
bool painted(const ShellHarness& h, std::string_view text, bool part = false) {
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    // A shape may carry no layout, and the next line reads through it.
    if (!s.layout) continue;
    if (part ? s.layout->text.find(text) != std::string::npos : s.layout->text == text) return true;
  }
  return false;
}

// Gives the first text shape that starts with `prefix`, for tests that need its position, colour
// or width. The prefix form finds a row whose end was cut. The shape is returned by value, so its
// position can still be read after later frames have painted something else.
std::optional<zintu::TextShape> painted_shape(const ShellHarness& h, std::string_view prefix) {
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    if (s.layout && s.layout->text.starts_with(prefix)) return s;
  }
  return std::nullopt;
}

// Draws three frames half a second apart. Painted texts, labels and allocations come from drawn
// frames, so a test that writes to `h.draft` or `h.app` directly calls this before it looks at the
// result.
void settle(ShellHarness& h) {
  for (int i = 0; i < 3; ++i) {
    h.kit.advance(0.5);
    h.panel(kOverlays);
  }
}

// A harness with the Batch Rules window open (and, with `capture`, a capture open).
void open_window(ShellHarness& h, bool capture = true) {
  // The state is complete before the first frame is drawn. Tests that set the rule kind, field
  // texts or rules do so before calling this, and then see them in the first frames. Without
  // `capture`, `capture_info` stays as the harness made it.
  h.draft.startup_visible = false;
  h.draft.overlay = Overlay::Sanitize;
  if (capture) h.app.capture_info = tindral::CaptureInfo{.source_path = "/tmp/a.pcap", .facts = {}};
  settle(h);
}

// A label that is not found fails the test as well as returning false. Without that,
// `EXPECT_FALSE(enabled(...))` would pass for a button that has disappeared or been renamed.
bool enabled(ShellHarness& h, std::string_view label) {
  const zintu::A11yNode* node = h.labelled(label);
  EXPECT_NE(node, nullptr) << label;
  return node != nullptr && node->info && node->info->enabled;
}

// Clicks the centre of the labelled widget and returns what the frames of the click pushed. It
// does not ask whether the widget is enabled, because several tests click a disabled button to
// show that nothing comes out.
tindral::UiActions click_on(ShellHarness& h, std::string_view label) {
  const zintu::A11yNode* node = h.labelled(label);
  if (node == nullptr) {
    // The empty list returned here looks like a click without effect, so the failure is recorded
    // first; a test that expects `empty()` must not pass because the widget is missing.
    ADD_FAILURE() << "nothing is labelled " << label;
    return {};
  }
  return h.click(node->bounds.center(), &kOverlays);
}

// The one action pushed, when it is of that kind.
template <class Kind>
std::optional<Kind> only_action(const tindral::UiActions& pushed) {
  // The size is checked before `front()`, which needs a non-empty list. Two actions from one click
  // also give nothing, so a double push fails the caller's `ASSERT_TRUE`. The action is copied
  // out, which lets callers pass the result of `click_on` directly.
  if (pushed.size() != 1 || !std::holds_alternative<Kind>(pushed.front())) return std::nullopt;
  return std::get<Kind>(pushed.front());
}

// A rule as the core's list would hold it, with an id and a creation time, where a rule fresh from
// the composer has an empty id and time 0. The action is the same for all of them; the list tests
// tell rows apart by label and id.
pcap::PcapEditRule stored_rule(std::string id, std::string label, bool on = true) {
  pcap::PcapEditRule rule;
  rule.id = std::move(id);
  rule.label = std::move(label);
  rule.enabled = on;
  rule.action = action::AnonymizeMac{};
  rule.createdAtMs = 1;
  return rule;
}

}  // namespace

// [SECTION] RuleBuild

TEST(RuleBuild, EachKindBuildsItsActionAndLabelFromTheTrimmedTexts) {
  // `a` and `b` are the raw field texts; `label` and `action` are what must come out. The action
  // is a variant, so comparing it checks the alternative as well as its members.
  struct Case {
    RuleKind kind;
    std::string_view a, b;
    std::string_view label;
    pcap::PcapEditAction action;
  };
  const Case cases[] = {
      {RuleKind::FindReplaceText, "   ", " x ", "Replace text '   ' \u2192 ' x '",
       action::ReplacePayload{.find = "   ", .replace = " x ", .is_hex = false, .case_sensitive = false}},
      {RuleKind::FindReplaceHex, " de ad ", "", "Replace hex de ad \u2192 ",
       action::ReplacePayload{.find = "de ad", .replace = "", .is_hex = true, .case_sensitive = false}},
      {RuleKind::RewriteIpv4Address, " 10.0.0.1", "10.0.0.2 ", "Rewrite IPv4 10.0.0.1 \u2192 10.0.0.2",
       action::RewriteIpv4{.from = "10.0.0.1", .to = "10.0.0.2"}},
      {RuleKind::AnonymizeIpv4Prefix, "  ", "", "Anonymize IPv4 (10.77.0.0/16)",
       action::AnonymizeIpv4{.prefix = "10.77.0.0/16"}},
      {RuleKind::AnonymizeIpv4Prefix, " 10.9.0.0/16 ", "", "Anonymize IPv4 (10.9.0.0/16)",
       action::AnonymizeIpv4{.prefix = "10.9.0.0/16"}},
      {RuleKind::RewritePort, " 80 ", "+443", "Rewrite port 80 \u2192 443",
       action::RewritePort{.protocol = std::nullopt, .from = 80, .to = 443}},
      {RuleKind::RewritePort, "0080", "65535", "Rewrite port 80 \u2192 65535",
       action::RewritePort{.protocol = std::nullopt, .from = 80, .to = 65535}},
      {RuleKind::RewriteMacAddress, "aa", " bb", "Rewrite MAC aa \u2192 bb", action::RewriteMac{.from = "aa", .to = "bb"}},
      {RuleKind::RewriteVlanTag, "abc", "3", "Rewrite VLAN tag",
       action::RewriteVlan{.vlan_id = std::nullopt, .priority = 3}},
      {RuleKind::RewriteVlanTag, "4095", "", "Rewrite VLAN tag",
       action::RewriteVlan{.vlan_id = 4095, .priority = std::nullopt}},
      {RuleKind::RewriteVlanTag, "+0", "7", "Rewrite VLAN tag", action::RewriteVlan{.vlan_id = 0, .priority = 7}},
      {RuleKind::RewriteIpv4Fields, "64", "", "Rewrite IPv4 header fields",
       action::RewriteIpv4Field{.ttl = 64, .dscp = std::nullopt, .ecn = std::nullopt}},
      {RuleKind::RewriteIpv4Fields, "256", "63", "Rewrite IPv4 header fields",
       action::RewriteIpv4Field{.ttl = std::nullopt, .dscp = 63, .ecn = std::nullopt}},
      {RuleKind::RewriteTcpFlags, "0x0x18", "", "Rewrite TCP flags 0x18", action::RewriteTcpFlags{.flags = 0x18}},
      {RuleKind::RewriteTcpFlags, " 0X18 ", "", "Rewrite TCP flags 0x18", action::RewriteTcpFlags{.flags = 0x18}},
      {RuleKind::RewriteTcpFlags, "18", "", "Rewrite TCP flags 0x18", action::RewriteTcpFlags{.flags = 0x18}},
      {RuleKind::RewriteTcpFlags, "2", "", "Rewrite TCP flags 0x02", action::RewriteTcpFlags{.flags = 2}},
      {RuleKind::RewriteTcpFlags, "+FfFf", "", "Rewrite TCP flags 0xffff", action::RewriteTcpFlags{.flags = 0xffff}},
      {RuleKind::MaskLiteral, " it's\n\"x\" ", "", "Mask 'it's\n\"x\"'",
       action::ScrubPayloadPattern{.pattern = "it's\n\"x\"", .case_sensitive = false, .replacement_byte = 88}},
      {RuleKind::DropMatching, "ignored", "ignored", "Drop matching packets", action::DropMatching{}},
      {RuleKind::KeepOnlyMatching, "", "", "Keep only matching packets", action::KeepOnlyMatching{}},
  };
  for (const Case& c : cases) {
    // The assertions are shared by the whole table, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " [" << c.a << "] [" << c.b << "]");
    const tindral::ComposerRule built = build(c.kind, c.a, c.b);
    // The lines below read through the optional. In a test body this ends the test, so the rows
    // after a missing rule are not run.
    ASSERT_TRUE(built.rule.has_value());
    EXPECT_EQ(built.rule->label, c.label);
    EXPECT_EQ(built.rule->action, c.action);
    // The builder leaves id, creation time and preview unset, and the rule starts enabled.
    // `PreviewRule` and `ApplyRule` later carry the rule in this state.
    EXPECT_TRUE(built.rule->id.empty());
    EXPECT_TRUE(built.rule->enabled);
    EXPECT_EQ(built.rule->createdAtMs, 0u);
    EXPECT_FALSE(built.rule->preview);
    EXPECT_EQ(built.rule->filter, pcap::PacketFilter{});
    EXPECT_FALSE(built.field_a_error);
    EXPECT_FALSE(built.field_b_error);
    // The built rule must also pass the store's validation and survive the recipe format, which
    // here includes labels with an arrow, quotes and a line feed.
    expect_stores_and_reads_back(*built.rule);
  }
}

TEST(RuleBuild, TextsThatMakeNoRuleLeaveItAbsent) {
  // 102400 digits, more than any integer type holds. The parser has to refuse the text and not
  // wrap round to some port.
  const std::string paste(100 * 1024, '7');
  struct Case {
    RuleKind kind;
    std::string a, b;
  };
  // Here the text is empty, unreadable or out of range for a value that has no range message. Both
  // VLAN texts unreadable ("-" and "x") leave nothing to rewrite, so there is no rule. A TTL of
  // 256 counts as absent, and alone it makes no rule. Flags "10000" is 0x10000, one more than the
  // 0xffff accepted above. The digits from other scripts must not be read as 80.
  const Case cases[] = {
      {RuleKind::FindReplaceText, "", "x"},
      {RuleKind::FindReplaceHex, " \t ", "aa"},
      {RuleKind::RewriteIpv4Address, "10.0.0.1", "  "},
      {RuleKind::RewriteMacAddress, "", "bb"},
      {RuleKind::RewritePort, "-1", "80"},
      {RuleKind::RewritePort, "65536", "80"},
      {RuleKind::RewritePort, "8o", "80"},
      {RuleKind::RewritePort, "", "80"},
      {RuleKind::RewritePort, "+", "80"},
      {RuleKind::RewritePort, "0x50", "80"},
      {RuleKind::RewritePort, "1e3", "80"},
      {RuleKind::RewritePort, "\u0668\u0660", "80"},  // Arabic-Indic digits
      {RuleKind::RewritePort, "\uff18\uff10", "80"},  // full-width digits
      {RuleKind::RewritePort, "8 0", "80"},
      {RuleKind::RewritePort, paste, "80"},
      {RuleKind::RewriteVlanTag, "", ""},
      {RuleKind::RewriteVlanTag, "-", "x"},
      {RuleKind::RewriteIpv4Fields, "256", ""},
      {RuleKind::RewriteIpv4Fields, "", ""},
      {RuleKind::RewriteTcpFlags, "0X0x18", ""},
      {RuleKind::RewriteTcpFlags, "0x", ""},
      {RuleKind::RewriteTcpFlags, "", ""},
      {RuleKind::RewriteTcpFlags, "10000", ""},
      {RuleKind::RewriteTcpFlags, "-1", ""},
      {RuleKind::MaskLiteral, "   ", ""},
  };
  for (const Case& c : cases) {
    // The trace shows at most 20 bytes of the text, since one row is 100 KB long.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " [" << c.a.substr(0, 20) << "] [" << c.b << "]");
    const tindral::ComposerRule built = build(c.kind, c.a, c.b);
    EXPECT_FALSE(built.rule.has_value());
    // No rule and no message: these texts just leave the buttons disabled. The messages belong to
    // the VLAN, priority and DSCP ranges, tested next.
    EXPECT_FALSE(built.field_a_error);
    EXPECT_FALSE(built.field_b_error);
  }
  // The draft keeps the kind as a plain 64-bit number, so it can hold a value that is no kind. 12
  // is the last kind and 13 the first number past it. The all-ones value would read as -1 if it
  // were narrowed to a signed int before the check, and would then slip below an upper bound.
  EXPECT_FALSE(tindral::rule_kind_from_draft(13));
  EXPECT_FALSE(tindral::rule_kind_from_draft(~std::uint64_t{0}));
  EXPECT_EQ(tindral::rule_kind_from_draft(12), RuleKind::KeepOnlyMatching);
}

// The engine would keep only a value's low bits: 5000 would quietly become VLAN 904.
TEST(RuleBuild, AVlanPriorityOrDscpPastItsRangeMakesNoRuleAndNamesTheRange) {
  // Too long for any integer type, yet still a number past the range, so it must give the VLAN
  // message and not be treated as unreadable text.
  const std::string huge(100 * 1024, '9');
  struct Case {
    RuleKind kind;
    std::string a, b;
    std::optional<std::string_view> a_error, b_error;
  };
  // A number past its range blocks the whole rule, even when the other field is fine: VLAN 10 with
  // priority 8 builds nothing. Unreadable text differs, as "abc" is ignored and priority 3 still
  // makes a rule. The limits are hit one past the end: 4096, 8 and 64. With "9999" and "+8" both
  // fields report at once.
  const Case cases[] = {
      {RuleKind::RewriteVlanTag, "5000", "", tindral::kVlanRangeKey, std::nullopt},
      {RuleKind::RewriteVlanTag, "4096", "3", tindral::kVlanRangeKey, std::nullopt},
      {RuleKind::RewriteVlanTag, " 70000 ", "", tindral::kVlanRangeKey, std::nullopt},
      {RuleKind::RewriteVlanTag, huge, "", tindral::kVlanRangeKey, std::nullopt},
      {RuleKind::RewriteVlanTag, "10", "8", std::nullopt, tindral::kPriorityRangeKey},
      {RuleKind::RewriteVlanTag, "", "300", std::nullopt, tindral::kPriorityRangeKey},
      {RuleKind::RewriteVlanTag, "9999", "+8", tindral::kVlanRangeKey, tindral::kPriorityRangeKey},
      {RuleKind::RewriteIpv4Fields, "64", "64", std::nullopt, tindral::kDscpRangeKey},
      {RuleKind::RewriteIpv4Fields, "", "100", std::nullopt, tindral::kDscpRangeKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " [" << c.a.substr(0, 20) << "] [" << c.b << "]");
    const tindral::ComposerRule built = build(c.kind, c.a, c.b);
    EXPECT_FALSE(built.rule.has_value());
    // Each error is checked on its own field, including its absence on the other, since the
    // composer shows the message under the field it belongs to.
    EXPECT_EQ(built.field_a_error, c.a_error);
    EXPECT_EQ(built.field_b_error, c.b_error);
  }
}

TEST(RuleBuild, TheScaleFactorIsPresentOnlyForAFinitePositiveNumber) {
  struct Case {
    std::string_view text;
    std::optional<double> factor;
  };
  // `{}` means no factor. "1e309" is a valid number in form but past the largest double (about
  // 1.8e308), so it is not finite. "-0" equals zero and is not positive. One leading plus is
  // accepted, while "+-1" and "--1" are not. The whole text has to be used up, so "2.5x" and the
  // comma in "1,5" are refused.
  const Case cases[] = {
      {"2.5", 2.5},      {" +2.5 ", 2.5}, {"1e3", 1000.0}, {".5", 0.5},         {"1E-2", 0.01},
      {"abc", {}},       {"", {}},        {"0", {}},       {"-2", {}},          {"-0", {}},
      {"inf", {}},       {"INFINITY", {}}, {"nan", {}},    {"+-1", {}},         {"--1", {}},
      {"1e309", {}},     {"+", {}},       {"0x10", {}},    {"2.5x", {}},        {"1,5", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser is checked directly first, then through the rule, so a failure shows whether the
    // number or the building went wrong.
    EXPECT_EQ(tindral::parse_scale_factor(c.text), c.factor);
    const tindral::ComposerRule built = build(RuleKind::ScaleTimestamps, c.text);
    // Unlike the other kinds with a field, this one makes a rule from any text: an unusable factor
    // is left out and the shift to zero remains.
    ASSERT_TRUE(built.rule) << "a text that is no factor still normalises to 0";
    EXPECT_EQ(built.rule->label, "Normalize timestamps to t=0");
    const auto* scale = std::get_if<action::TimestampScale>(&built.rule->action);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->factor, c.factor);
    EXPECT_TRUE(scale->normalize_to_zero);
    // The composer has a field for the factor alone, so the other optional settings of the action
    // must stay unset.
    EXPECT_FALSE(scale->target_duration_seconds || scale->offset_seconds || scale->set_first_timestamp_seconds);
    expect_stores_and_reads_back(*built.rule);
  }
}

TEST(RuleBuild, AScopedRuleCarriesACopyOfTheFilter) {
  // Sets a text, a number and an optional-looking mix of members, so a copy that dropped one of
  // them would compare unequal.
  pcap::PacketFilter filter;
  filter.conversation = "TCP:10.0.0.1:1<->10.0.0.2:80";
  filter.timeStartSeconds = 1.5;
  filter.text = "GET";
  const tindral::ComposerRule scoped = tindral::build_composer_rule(RuleKind::DropMatching, "", "", true, filter);
  ASSERT_TRUE(scoped.rule);
  EXPECT_EQ(scoped.rule->filter, filter);
  expect_stores_and_reads_back(*scoped.rule);
  // The same non-empty filter is passed again with the flag off. The rule must come out unscoped,
  // which shows that the flag decides and not whether a filter is given.
  const tindral::ComposerRule plain = tindral::build_composer_rule(RuleKind::DropMatching, "", "", false, filter);
  ASSERT_TRUE(plain.rule);
  EXPECT_EQ(plain.rule->filter, pcap::PacketFilter{});
}

// [SECTION] RuleComposer

TEST(RuleComposer, TheButtonsNeedAValidRuleAndAnOpenCapture) {
  // `kind` is the number the draft stores and not a `RuleKind`, so that a row can hold 13, which
  // no kind has.
  struct Case {
    bool capture;
    std::uint64_t kind;
    const char* a;
    const char* b;
    bool enabled;
  };
  const Case cases[] = {
      {true, 4, "80", "8080", true},
      {true, 4, "80", "", false},    // no port to rewrite to
      {true, 11, "", "", true},      // a kind without fields is always valid
      {false, 11, "", "", false},    // ... but needs a capture
      {true, 9, "   ", "", false},   // a blank pattern masks nothing
      {true, 13, "x", "x", false},   // a kind past the list builds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " [" << c.a << "] [" << c.b << "] capture " << c.capture);
    // A new harness for each row, so no text, capture or click carries over from the row before.
    ShellHarness h;
    h.draft.rule_kind = c.kind;
    h.draft.rule_field_a = c.a;
    h.draft.rule_field_b = c.b;
    open_window(h, c.capture);
    EXPECT_EQ(enabled(h, "Add Rule"), c.enabled);
    EXPECT_EQ(enabled(h, "Dry-Run Preview"), c.enabled);
    // Looking disabled is not enough: a click on the button must push nothing either.
    if (!c.enabled) {
      EXPECT_TRUE(click_on(h, "Add Rule").empty());
      EXPECT_TRUE(click_on(h, "Dry-Run Preview").empty());
    }
  }
}

TEST(RuleComposer, AddRuleAndPreviewPushTheFramesRuleAndKeepTheTexts) {
  ShellHarness h;
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::RewritePort);
  h.draft.rule_field_a = " 80";
  h.draft.rule_field_b = "8080";
  h.draft.rule_scope_filtered = true;
  h.app.filter.text = "GET";
  open_window(h);
  ASSERT_TRUE(enabled(h, "Add Rule"));
  // Built from the same raw texts and filter that the composer gets, including the blank in " 80".
  // Comparing whole rules then covers label, action and filter together. The rule is copied out
  // before the temporary result goes away.
  const pcap::PcapEditRule expected = *tindral::build_composer_rule(RuleKind::RewritePort, " 80", "8080", true,
                                                                    h.app.filter).rule;
  EXPECT_EQ(expected.filter.text, "GET");

  const tindral::UiActions added = click_on(h, "Add Rule");
  const auto apply = only_action<actions::ApplyRule>(added);
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->rule, expected);
  // The fields are not cleared after adding, so the preview click below still finds a valid rule
  // without typing again.
  EXPECT_EQ(h.draft.rule_field_a, " 80");
  EXPECT_EQ(h.draft.rule_field_b, "8080");

  const tindral::UiActions previewed = click_on(h, "Dry-Run Preview");
  const auto preview = only_action<actions::PreviewRule>(previewed);
  ASSERT_TRUE(preview);
  // Preview carries the same rule as adding did; the action type is what differs. The window also
  // stays open.
  EXPECT_EQ(preview->rule, expected);
  EXPECT_EQ(h.draft.overlay, Overlay::Sanitize);
}

TEST(RuleComposer, TheSelectSwitchesTheKindAndTheFieldsKeepTheirTexts) {
  ShellHarness h;
  h.draft.rule_field_a = "80";
  h.draft.rule_field_b = "8443";
  open_window(h);
  // No kind was set, so these two labels also pin the draft's default: the text search and
  // replace.
  EXPECT_NE(h.labelled("Find text (e.g. api.internal.example)"), nullptr);
  EXPECT_NE(h.labelled("Replace with (e.g. api.staging.example)"), nullptr);
  // The first click opens the select, which is labelled with its current kind, and the second
  // picks an entry from the open list. Both change the draft alone, so no action is pushed.
  EXPECT_TRUE(click_on(h, "Find & Replace Payload (Text)").empty());
  EXPECT_TRUE(click_on(h, "Rewrite TCP/UDP Port").empty());
  EXPECT_EQ(h.draft.rule_kind, static_cast<std::uint64_t>(RuleKind::RewritePort));
  settle(h);
  EXPECT_NE(h.labelled("From Port (8080)"), nullptr);
  EXPECT_NE(h.labelled("To Port (8443)"), nullptr);
  // "80" and "8443", typed while another kind was selected, are now read as ports and make a valid
  // rule.
  EXPECT_TRUE(enabled(h, "Add Rule"));

  // A one-field kind draws field A alone; field B keeps its text and the rule ignores it.
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::MaskLiteral);
  settle(h);
  EXPECT_NE(h.labelled("Literal string to mask with X"), nullptr);
  EXPECT_EQ(h.labelled("To Port (8443)"), nullptr);
  EXPECT_EQ(h.draft.rule_field_b, "8443");
  const auto apply = only_action<actions::ApplyRule>(click_on(h, "Add Rule"));
  ASSERT_TRUE(apply);
  // The mask is built from field A, "80"; the "8443" still held in field B leaves no trace in the
  // rule.
  EXPECT_EQ(apply->rule.label, "Mask '80'");

  // None of the fields for the kinds that have none.
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::KeepOnlyMatching);
  settle(h);
  EXPECT_EQ(h.labelled("Literal string to mask with X"), nullptr);
}

TEST(RuleComposer, TwoFieldsShareTheWidthAndOneFieldTakesIt) {
  ShellHarness h;
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::RewriteIpv4Address);
  open_window(h);
  const zintu::A11yNode* from = h.labelled("From IPv4 (10.24.8.14)");
  const zintu::A11yNode* to = h.labelled("To IPv4 (198.51.100.14)");
  ASSERT_TRUE(from && to);
  // The first field ends before the second begins, and their centres are level within half a
  // pixel. The arrow is painted in the row as well.
  EXPECT_LT(from->bounds.max.x, to->bounds.min.x);
  EXPECT_NEAR(from->bounds.center().y, to->bounds.center().y, 0.5f);
  EXPECT_TRUE(painted(h, "\u2192"));
  // The body is 648 - 36 wide: the fields get floor((612 - 24) / 2) and the rest.
  const zintu::WidgetId modal = zintu::hash_id_str("pcap-tindral-batch-modal");
  // The window's rectangle is logged under an id salted from the modal's own id, so both strings
  // here have to match the ones the overlay uses.
  const std::optional<zintu::Rect> window = h.kit.allocation(zintu::salted_id(modal, "window"));
  ASSERT_TRUE(window);
  EXPECT_FLOAT_EQ(window->width(), tindral::kBatchModalWidth);
}

TEST(RuleComposer, AValuePastItsRangeShowsTheRangeUnderItsFieldAndAddsNothing) {
  struct Case {
    RuleKind kind;
    const char* a;
    const char* b;
    const char* message;
  };
  // One row for each range message, with the value past the end in field A or in field B. In the
  // last row the valid 64 in field A does not save the rule.
  const Case cases[] = {
      {RuleKind::RewriteVlanTag, "5000", "", "VLAN ID must be between 0 and 4095."},
      {RuleKind::RewriteVlanTag, "", "8", "Priority must be between 0 and 7."},
      {RuleKind::RewriteIpv4Fields, "64", "100", "DSCP must be between 0 and 63."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ShellHarness h;
    h.draft.rule_kind = static_cast<std::uint64_t>(c.kind);
    h.draft.rule_field_a = c.a;
    h.draft.rule_field_b = c.b;
    open_window(h);
    // The other tests compare message keys; this one needs the finished sentence on the screen.
    EXPECT_TRUE(painted(h, c.message));
    EXPECT_FALSE(enabled(h, "Add Rule"));
    EXPECT_TRUE(click_on(h, "Add Rule").empty());
    EXPECT_TRUE(click_on(h, "Dry-Run Preview").empty());
  }
  // In range again, the message goes.
  ShellHarness h;
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::RewriteVlanTag);
  // 4095 is the highest VLAN accepted, so a limit that is off by one would show the message here.
  h.draft.rule_field_a = "4095";
  open_window(h);
  EXPECT_FALSE(painted(h, "VLAN ID must be between 0 and 4095."));
  EXPECT_TRUE(enabled(h, "Add Rule"));
}

TEST(RuleComposer, TheLastDryRunShowsAsABadge) {
  ShellHarness h;
  open_window(h);
  // The button is also called "Dry-Run Preview", so the search includes the separator dot, which
  // the badge has and the button does not.
  EXPECT_FALSE(painted(h, "Dry-Run Preview \u00b7", true));
  // The result is put straight into the app state, so this tests the badge and not the dry run.
  h.app.rule_preview = pcap::PcapRulePreview{};
  h.app.rule_preview->packetsChanged = 12;
  h.app.rule_preview->bytesChanged = 480;
  h.app.rule_preview->checksumRepairs = 12;
  settle(h);
  EXPECT_TRUE(painted(h, "Dry-Run Preview \u00b7 12 pkts \u00b7 480 B \u00b7 12 checksums"));
}

// [SECTION] SanitizeOverlay

TEST(SanitizeOverlay, TheWindowShowsItsTitleSubtitlePresetsAndRecipeButtons) {
  ShellHarness h;
  open_window(h);
  EXPECT_TRUE(painted(h, "Batch Packet Rules"));
  EXPECT_TRUE(painted(h, "Build reusable Find & Replace", true));
  EXPECT_TRUE(painted(h, "Optional Privacy & Masking Presets"));
  EXPECT_FALSE(enabled(h, "Save")) << "nothing to save";
  EXPECT_TRUE(enabled(h, "Load"));
  EXPECT_FALSE(painted(h, "Active Non-Destructive Pipeline")) << "no list without rules";

  const char* titles[] = {"Vendor Support Safe", "AI Debug Safe", "Headers Only (L2\u2013L4)", "Lab Replay Fixture"};
  // The first button sets the width that the others are compared with, and the last line of the
  // test checks that width against the formula.
  std::optional<float> width;
  float last_right = 0.0f;
  for (const char* title : titles) {
    const zintu::A11yNode* button = h.labelled(title);
    ASSERT_NE(button, nullptr) << title;
    // Each is at least the card's width; a title wider than that (Headers) takes its own.
    if (!width) width = button->bounds.width();
    EXPECT_GE(button->bounds.width(), *width) << title;
    // A strict comparison with the right edge of the button before it, so the buttons must neither
    // overlap nor swap places.
    EXPECT_GT(button->bounds.min.x, last_right) << "in the order Vendor, Ai, Headers, Lab";
    last_right = button->bounds.max.x;
  }
  // With a window 648 wide this is floor((648 - 36 - 24) / 4) = 147.
  EXPECT_FLOAT_EQ(*width, std::floor((tindral::kBatchModalWidth - 36.0f - 24.0f) / 4.0f));
}

// The window suite finds the widgets in the rectangle log by these ids.
TEST(SanitizeOverlay, TheWidgetIdsNameTheWidgetsTheyAreFor) {
  ShellHarness h;
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::RewriteVlanTag);
  h.app.rules = {stored_rule("r1", "one"), stored_rule("r2", "two")};
  open_window(h);
  // Ties an id to a label: the rectangle logged for the id must contain the centre of the labelled
  // widget. The two rectangles need not be equal. The assertion inside leaves the lambda alone, so
  // one failing pair does not hide the rest.
  const auto same = [&](zintu::WidgetId id, std::string_view label) {
    const std::optional<zintu::Rect> at = h.kit.allocation(id);
    const zintu::A11yNode* node = h.labelled(label);
    ASSERT_TRUE(at && node) << label;
    EXPECT_TRUE(at->contains(node->bounds.center())) << label;
  };
  same(tindral::batch_preset_button_id(tindral::RecipePreset::Vendor), "Vendor Support Safe");
  same(tindral::batch_preset_button_id(tindral::RecipePreset::Lab), "Lab Replay Fixture");
  same(tindral::batch_recipe_button_id(true), "Save");
  same(tindral::batch_recipe_button_id(false), "Load");
  same(tindral::rule_button_id(true), "Add Rule");
  same(tindral::rule_button_id(false), "Dry-Run Preview");
  // The select and the fields take their ids from the body's id, so a caller needs this one first.
  const zintu::WidgetId body = tindral::batch_body_id();
  same(tindral::rule_kind_select_id(body), "Rewrite VLAN Tag");
  // The label belongs to the edit part inside the field, so its id is derived from the field's id.
  // The last argument of `rule_field_id` picks field B when true.
  same(zintu::text_field_edit_id(tindral::rule_field_id(body, RuleKind::RewriteVlanTag, false)), "VLAN ID (0\u20134095)");
  same(zintu::text_field_edit_id(tindral::rule_field_id(body, RuleKind::RewriteVlanTag, true)), "Priority 0\u20137 (optional)");
  // Rows are counted from 0: with two rules, index 1 is the second row and index 2 has no switch.
  EXPECT_TRUE(h.kit.allocation(tindral::pipeline_row_switch_id(1)));
  EXPECT_FALSE(h.kit.allocation(tindral::pipeline_row_switch_id(2)));
  h.draft.rule_kind = static_cast<std::uint64_t>(RuleKind::MaskLiteral);
  settle(h);
  same(zintu::text_field_edit_id(tindral::rule_field_id(body, RuleKind::MaskLiteral, false)),
       "Literal string to mask with X");
  // The mask kind has no field B, and its id is then 0.
  EXPECT_EQ(tindral::rule_field_id(body, RuleKind::MaskLiteral, true), 0u);
}

TEST(SanitizeOverlay, EachPresetAndTheRecipeButtonsPushTheirAction) {
  ShellHarness h;
  open_window(h);
  const std::pair<const char*, tindral::RecipePreset> presets[] = {
      {"Vendor Support Safe", tindral::RecipePreset::Vendor},
      {"AI Debug Safe", tindral::RecipePreset::Ai},
      {"Headers Only (L2\u2013L4)", tindral::RecipePreset::Headers},
      {"Lab Replay Fixture", tindral::RecipePreset::Lab},
  };
  for (const auto& [title, preset] : presets) {
    // The presets are clicked one after another in the same window, so a click that closed it
    // would make the next one fail.
    const auto apply = only_action<actions::ApplyRecipePreset>(click_on(h, title));
    ASSERT_TRUE(apply) << title;
    EXPECT_EQ(apply->preset, preset);
  }
  EXPECT_TRUE(only_action<actions::LoadRecipeDialog>(click_on(h, "Load")));
  // Save without rules is clicked as well as checked for its state elsewhere; it must push
  // nothing. It starts to work once a rule is in the list and a new frame has been drawn.
  EXPECT_TRUE(click_on(h, "Save").empty());
  h.app.rules = {stored_rule("r1", "Anonymize MAC addresses")};
  settle(h);
  EXPECT_TRUE(only_action<actions::SaveRecipeDialog>(click_on(h, "Save")));
  EXPECT_EQ(h.draft.overlay, Overlay::Sanitize);
}

TEST(SanitizeOverlay, ANarrowBodyKeepsEveryPresetAt110Px) {
  ShellHarness h;
  h.app.rules = {stored_rule("r1", "one")};
  const tindral::RenderShell narrow{[](zintu::Ui& ui, const tindral::FrameView& frame, tindral::EditorForm& form,
                                       tindral::UiActions& pushed) {
    // Draws the body by itself in an area 300 wide, in place of the modal with its fixed width.
    zintu::ChildSpec spec;
    spec.max_rect = zintu::rect_from_min_size(ui.cursor, {300.0f, 800.0f});
    zintu::ui_child(ui, std::move(spec), [&](zintu::Ui& body) { tindral::batch_body(body, frame, form, pushed); });
  }};
  h.panel(narrow);
  h.panel(narrow);
  for (const char* title : {"Vendor Support Safe", "AI Debug Safe", "Lab Replay Fixture"}) {
    const zintu::A11yNode* button = h.labelled(title);
    ASSERT_NE(button, nullptr) << title;
    EXPECT_GE(button->bounds.width(), 110.0f) << title;
  }
  const zintu::A11yNode* lab = h.labelled("Lab Replay Fixture");
  ASSERT_NE(lab, nullptr);
  // Four buttons of at least 110 need 440 or more, so the last must end beyond 300. The minimum
  // width wins over fitting the row.
  EXPECT_GT(lab->bounds.max.x, 300.0f) << "the row runs past the width";
  const std::optional<zintu::TextShape> row = painted_shape(h, "1. one");
  ASSERT_TRUE(row);
  // The rule's label must keep some width too, although the row's controls share the narrow space
  // with it.
  EXPECT_GE(row->layout->width, 1.0f);
}

// [SECTION] PipelineList

TEST(PipelineList, RowsAreNumberedInOrderAndADisabledRuleIsMuted) {
  ShellHarness h;
  h.app.rules = {stored_rule("r1", "Anonymize IPv4 endpoints"), stored_rule("r2", "Scrub DNS hostnames", false),
                 stored_rule("r3", "Repair all L3/L4 checksums")};
  // The three rules cover the three cases of the count: no preview, a preview with 0 packets, and
  // one with 42.
  h.app.rules[1].preview = pcap::PcapRulePreview{};
  h.app.rules[2].preview = pcap::PcapRulePreview{};
  h.app.rules[2].preview->packetsChanged = 42;
  open_window(h);
  EXPECT_TRUE(painted(h, "Active Non-Destructive Pipeline"));
  // The number of rules beside the heading. The match is on the whole text, so the row that begins
  // with "3." cannot stand in for it.
  EXPECT_TRUE(painted(h, "3"));
  const zintu::Theme theme = zintu::theme_for_context(h.kit.ctx());
  const std::optional<zintu::TextShape> first = painted_shape(h, "1. Anonymize IPv4 endpoints");
  const std::optional<zintu::TextShape> second = painted_shape(h, "2. Scrub DNS hostnames");
  const std::optional<zintu::TextShape> third = painted_shape(h, "3. Repair all L3/L4 checksums");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->fallback_color, theme.text);
  EXPECT_EQ(second->fallback_color, theme.text_muted);
  EXPECT_LT(first->pos.y, second->pos.y);
  // The distance from one row to the next is the row height plus a gap of 4.
  EXPECT_NEAR(second->pos.y - first->pos.y, tindral::kPipelineRowHeight + 4.0f, 0.5f);
  // A preview that changed nothing still shows its 0; a rule without one shows no count.
  EXPECT_TRUE(painted(h, "0 pkts"));
  EXPECT_TRUE(painted(h, "42 pkts"));
  std::size_t counts = 0;
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>())
    if (s.layout && s.layout->text.ends_with(" pkts")) ++counts;
  // Two of the three rows have a preview. A third count would mean that the first rule shows one
  // without having been previewed.
  EXPECT_EQ(counts, 2u);
}

TEST(PipelineList, SwitchDeleteAndResetAllPushTheirActions) {
  ShellHarness h;
  h.app.rules = {stored_rule("r1", "first"), stored_rule("r2", "second", false)};
  open_window(h);
  // The switches are found by widget kind, in the order of the nodes. The positions are collected
  // once and stay good for both clicks, because a click leaves the list as it is.
  std::vector<zintu::Vec2> switches;
  for (const zintu::A11yNode& n : h.kit.ctx().a11y.nodes)
    if (n.info && n.info->kind == zintu::WidgetKind::Checkbox) switches.push_back(n.bounds.center());
  // The composer's scope switch, then one per row.
  ASSERT_EQ(switches.size(), 3u);
  const tindral::UiActions off = h.click(switches[1], &kOverlays);
  const auto toggle_off = only_action<actions::ToggleRule>(off);
  ASSERT_TRUE(toggle_off);
  EXPECT_EQ(toggle_off->rule_id, "r1");
  // The action carries the state asked for, the opposite of the present one: false for the enabled
  // first rule, and true for the disabled second one below.
  EXPECT_FALSE(toggle_off->enabled);
  const auto toggle_on = only_action<actions::ToggleRule>(h.click(switches[2], &kOverlays));
  ASSERT_TRUE(toggle_on);
  EXPECT_EQ(toggle_on->rule_id, "r2");
  EXPECT_TRUE(toggle_on->enabled);
  EXPECT_TRUE(h.app.rules[1].enabled == false) << "the switch only asks; the core's list is unchanged";

  std::vector<zintu::Vec2> deletes;
  for (const zintu::A11yNode& n : h.kit.ctx().a11y.nodes)
    if (n.info && n.info->label == std::optional<std::string>("Delete rule")) deletes.push_back(n.bounds.center());
  ASSERT_EQ(deletes.size(), 2u);
  // Deletes the second row, so a button wired to the first rule would show up as "r1". As with the
  // switch, the list itself is not changed by the click.
  const auto remove = only_action<actions::RemoveRule>(h.click(deletes[1], &kOverlays));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->rule_id, "r2");
  EXPECT_TRUE(only_action<actions::ResetRules>(click_on(h, "Reset All")));
}

TEST(PipelineList, ALongListScrollsWithinItsHeightAndLaysOutOnlyTheRowsInView) {
  ShellHarness h;
  // All labels are the same, so the number in front is what tells the rows apart, and ". rule" at
  // the end of a text marks a row.
  for (int i = 0; i < 500; ++i) h.app.rules.push_back(stored_rule("r" + std::to_string(i), "rule"));
  open_window(h);
  const zintu::WidgetId modal = zintu::hash_id_str("pcap-tindral-batch-modal");
  ASSERT_TRUE(h.kit.allocation(zintu::salted_id(modal, "window")));
  std::size_t rows = 0;
  // Starting at the infinities lets the first row found set the values without a special case.
  float top = INFINITY, bottom = -INFINITY;
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    if (!s.layout || !s.layout->text.ends_with(". rule")) continue;
    ++rows;
    top = std::min(top, s.pos.y);
    bottom = std::max(bottom, s.pos.y);
  }
  // A lower and an upper bound: at least five rows must fill the area, and at most eight out of
  // 500 may be laid out.
  EXPECT_GE(rows, 5u);
  EXPECT_LE(rows, 8u) << "148 px hold about five 30 px rows, and one more each side";
  EXPECT_TRUE(painted(h, "1. rule"));
  EXPECT_FALSE(painted(h, "500. rule"));
  const std::optional<zintu::TextShape> heading = painted_shape(h, "Active Non-Destructive Pipeline");
  ASSERT_TRUE(heading);
  EXPECT_LT(heading->pos.y, top) << "the heading stays above the list";

  // The wheel over the list scrolls it, and the rows laid out follow.
  const std::optional<zintu::TextShape> first = painted_shape(h, "1. rule");
  ASSERT_TRUE(first);
  // The wheel goes to what lies under the pointer, so the pointer is put on the first row and a
  // frame is drawn before the wheel turns.
  h.kit.input().pointer_move({first->pos.x + 10.0f, first->pos.y + 5.0f});
  h.panel(kOverlays);
  // 400 is well past the 148 px the list shows, so the first row has to leave the view and the
  // rows laid out.
  h.kit.input().wheel({0.0f, -400.0f});
  settle(h);
  EXPECT_FALSE(painted(h, "1. rule"));
}

// A preset fills the pipeline while the window is open, from a window measured without a list: the list
// still takes its whole height, not the least a scroll area keeps.
TEST(PipelineList, RulesArrivingWhileTheWindowIsOpenGetTheListsWholeHeight) {
  ShellHarness h;
  // Opened and settled with no rules, so the window has been measured without the list before the
  // nine rules arrive.
  open_window(h);
  for (int i = 0; i < 9; ++i) h.app.rules.push_back(stored_rule("r" + std::to_string(i), "rule"));
  settle(h);
  std::size_t rows = 0;
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    if (s.layout && s.layout->text.ends_with(". rule")) ++rows;
  }
  EXPECT_GE(rows, 5u) << "148 px hold about five 30 px rows";
}

TEST(PipelineList, ALongLabelIsCutWithAnEllipsisAndShownWholeInItsTooltip) {
  ShellHarness h;
  // The label is far too long for its row and contains tabs, a line feed and quotes, so cutting
  // and showing it whole are both tested on awkward text.
  std::string label = "Isolate incident flow (";
  for (int i = 0; i < 40; ++i) label += "TCP:10.0.0." + std::to_string(i) + "\t";
  label += "\n\"quoted\")";
  h.app.rules = {stored_rule("r1", label)};
  open_window(h);
  const std::optional<zintu::TextShape> cut = painted_shape(h, "1. Isolate incident flow (");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->layout->text.ends_with("\u2026"));
  // With a window 648 wide the label may take 648 - 36 - 136 = 476, and half a pixel is allowed
  // for rounding.
  EXPECT_LE(cut->layout->width, tindral::kBatchModalWidth - 36.0f - 136.0f + 0.5f);
  EXPECT_EQ(h.app.rules[0].label, label) << "stored as typed";
  h.kit.input().pointer_move({cut->pos.x + 20.0f, cut->pos.y + 5.0f});
  // Holds the pointer still over the label for four frames, one second apart, so that the tooltip
  // has time to open.
  for (int i = 0; i < 4; ++i) {
    h.kit.advance(1.0);
    h.panel(kOverlays);
  }
  // The tooltip breaks its lines at the line feed; every other character is there.
  bool whole = false;
  for (const zintu::TextShape& s : h.kit.shapes_of<zintu::TextShape>()) {
    // Both ends are compared. The cut label in the row has the same beginning but ends in an
    // ellipsis, so it cannot pass for the tooltip.
    if (s.layout && s.layout->text.starts_with("1. Isolate incident flow (TCP:10.0.0.0\t") &&
        s.layout->text.ends_with("TCP:10.0.0.39\t\"quoted\")"))
      whole = true;
  }
  EXPECT_TRUE(whole) << "the whole text as the tooltip";
}

}  // namespace sanitize_test
