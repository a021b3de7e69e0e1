// The rule composer's build over any texts: byte 0 picks the kind (past the thirteen kinds: none), byte 1
// whether the rule takes the filter, and the rest is field A and field B split at the first zero byte. It never
// crashes; a kind past the list builds nothing; every rule built is one the store takes (validate_edit_rule)
// and reads back equal from its pretty JSON; a range message comes only with no rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcap/json/write.hpp"
#include "pcap/model/edit_rule.hpp"
#include "ui/sanitize/rule_build.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::optional<tindral::RuleKind> kind = tindral::rule_kind_from_draft(data[0] % 16);
  const bool scoped = (data[1] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.find('\0');
  const std::string_view a = rest.substr(0, split);
  const std::string_view b = split == std::string_view::npos ? std::string_view{} : rest.substr(split + 1);
  if (!kind) {
    if (data[0] % 16 < tindral::kRuleKindCount) __builtin_trap();
    return 0;
  }
  pcap::PacketFilter filter;
  filter.text = std::string(b);
  filter.timeEndSeconds = 2.5;
  const tindral::ComposerRule built = tindral::build_composer_rule(*kind, a, b, scoped, filter);
  if ((built.field_a_error || built.field_b_error) && built.rule) __builtin_trap();
  if (!built.rule) return 0;
  if (!pcap::validate_edit_rule(*built.rule).has_value()) __builtin_trap();
  if (!(built.rule->filter == (scoped ? filter : pcap::PacketFilter{}))) __builtin_trap();
  std::string text;
  pcap::json::Writer writer(text, pcap::json::Layout::Pretty);
  pcap::serialize_edit_rule_pretty(*built.rule, writer);
  const auto back = pcap::deserialize_edit_rule(text);
  if (!back.has_value() || !(*back == *built.rule)) __builtin_trap();
  return 0;
}
