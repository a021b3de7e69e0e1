// Action summaries: an edit action and a packet count as an "edit-plan.summary." message key with named text
// parameters that carry the action's values in display form.
#pragma once

#include <cstdint>

#include "pcap/model/edit_action.hpp"
#include "pcap/model/rule_preview.hpp"

namespace pcap {

// The summary of `action` for `count` packets: key "edit-plan.summary." + the kind's tag in lower camel case,
// parameters by kind (decimal integers, fixed decimals with "x"/"s", "-" when absent, "NaN"/"inf"/"-inf" for
// non-finite values, flags as at least three lower-case hex digits, texts cut after 80/32/24 Unicode scalar
// values). Never fails; no side effects.
ActionSummary summarize_edit_action(const PcapEditAction& action, std::uint64_t count);

}  // namespace pcap
