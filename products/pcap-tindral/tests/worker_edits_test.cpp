// The edit operations on the example capture, through the channels: rules applied, previewed, toggled, removed
// and replaced, the recipe presets, marks, hand-edited bytes, timestamps, find and replace and field edits,
// with their refusals storing nothing.
//
// Sections: Rules · Recipe presets · Marks and bytes · Find and replace · Timestamps · Field edits · No capture.
#include <cmath>
#include <limits>

#include "backend/recipe_presets.hpp"
#include "pcap/editing/rule_ops.hpp"
#include "support/index_probe.hpp"
#include "support/temp_dir.hpp"
#include "support/worker_harness.hpp"

namespace worker_edits_test {

namespace {

using namespace workertest;

// Sends edit requests to a worker and checks both the snapshot it answers and the index database
// behind it. The fixture opens the example capture first, then points index_ at the index file the
// worker created, so a test can also read stored rows without going through the worker. A success
// is unwrapped by snapshot_of and a refusal by failure_of; expect_refusals also compares
// stored_edits from before and after. Fixture tests start from a newly opened capture in a
// directory of their own, so packet numbers and counts refer to an unedited state. The last test
// runs a worker that has opened nothing.
constexpr const char* kNoCapture = "No capture is currently open.";

// The first packet of the example capture whose info line begins "POST ".
std::uint64_t first_post(const SessionSnapshot& snapshot) {
  // Searches only the rows on the snapshot's page, in page order. The info line is optional, so it
  // is tested before it is read.
  for (const auto& row : snapshot.page.rows) {
    if (row.info && row.info->starts_with("POST ")) return static_cast<std::uint64_t>(row.packet_number);
  }
  // gtest's ASSERT_ macros need a function returning void, so the failure is only recorded here
  // and the caller carries on with packet number 0.
  ADD_FAILURE() << "the example capture has no POST row";
  return 0;
}

// Sets the id and the action only; the filter and the other fields keep their defaults. A test
// that wants a narrower rule sets the filter afterwards, as the DNS rule does.
pcap::PcapEditRule rule_of(pcap::PcapEditAction action, std::string id = {}) {
  pcap::PcapEditRule rule;
  rule.id = std::move(id);
  rule.action = std::move(action);
  return rule;
}

// Reduces rules to their labels in list order, so that two lists can be compared without ids or
// previews taking part.
std::vector<std::string> labels(const std::vector<pcap::PcapEditRule>& rules) {
  std::vector<std::string> out;
  for (const auto& rule : rules) out.push_back(rule.label);
  return out;
}

class WorkerEdits : public ::testing::Test {
 protected:
  // A failed ASSERT_ in SetUp makes gtest skip the test body, so the tests may use opened_ and
  // index_ without checking them again.
  void SetUp() override {
    worker_ = std::make_unique<WorkerHarness>(dir_.path() / "indexes");
    WorkerEvent opened = worker_->ask(requests::OpenSampleIncident{});
    auto* updated = as<events::SessionUpdated>(opened);
    ASSERT_NE(updated, nullptr);
    // Kept as the picture of the capture before any edit. Later tests take the captured
    // conversations from it even after their own edits have changed the index.
    opened_ = std::move(updated->snapshot);
    const std::vector<std::string> scratch = scratch_files(worker_->index_dir());
    ASSERT_EQ(scratch.size(), 2u);  // the index and its lock, "idx-{id}.lock" first
    // Opens a second way to the same index, past the worker: the probe helpers and
    // replace_edit_rules_from_analysis work through this handle. It relies on the lock file being
    // listed first.
    index_.index_path = worker_->index_dir() / scratch.back();
    index_.source_path = opened_->source_path;
  }

  // The answer's snapshot, failing the test on any other event.
  std::unique_ptr<SessionSnapshot> snapshot_of(WorkerEvent event) {
    // The snapshot is moved out because the event ends with this call. On another event the result
    // is null, so callers assert it before they dereference it.
    auto* updated = as<events::SessionUpdated>(event);
    return updated ? std::move(updated->snapshot) : nullptr;
  }

  // The answer's title and detail, failing the test on any other event.
  std::pair<std::string, std::string> failure_of(WorkerEvent event) {
    auto* failed = as<events::OperationFailed>(event);
    // The two texts are copied, since `failed` points into the event, which does not outlive the
    // call. Another event gives two empty strings, which then fail the caller's comparison as
    // well.
    return failed ? std::pair{failed->title, failed->detail} : std::pair<std::string, std::string>{};
  }

  // Every stored edit: the manual tables and the rules, as one text, for "nothing was stored" checks.
  std::string stored_edits() {
    // Yields five counts, not contents. A new rule or a newly edited packet changes the text, but
    // a different value in a row that already counts does not, so a test that cares about the
    // bytes needs a further query.
    return pcaptest::query_value(
        index_,
        "select (select count(*) from manual_packet_edits), (select count(*) from manual_byte_overrides), "
        "(select count(*) from manual_packet_payloads), (select count(*) from edit_rules), "
        "(select count(*) from packets where edited_payload is not null or edited_timestamp_sec is not null "
        "or mark != 'keep')");
  }

  // One row of a refusal table: `name` only labels the failure output, and `detail` is the exact
  // text expected in the answer.
  struct Refusal {
    const char* name;
    WorkerRequest request;
    std::string detail;
  };

  // Each request fails under `title` with its own detail, and none of them stores anything.
  void expect_refusals(const std::string& title, std::vector<Refusal> refusals) {
    // Taken once before the loop and compared once after it, so the requests run one after another
    // on the same index. Edits a test stored earlier are part of this baseline and do no harm. If
    // a refused request did store something, the last check would fail without naming the row.
    const std::string before = stored_edits();
    for (Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      // The request is moved out of the table, which is why the table is taken by value.
      const auto [answered_title, detail] = failure_of(worker_->ask(std::move(refusal.request)));
      EXPECT_EQ(answered_title, title);
      EXPECT_EQ(detail, refusal.detail);
    }
    EXPECT_EQ(stored_edits(), before);
  }

  // Members are destroyed in reverse order, so declaring the directory before the worker means the
  // worker goes first, while the directory object that its index folder lies under still exists.
  pcaptest::TempDir dir_;
  std::unique_ptr<WorkerHarness> worker_;
  std::unique_ptr<SessionSnapshot> opened_;
  pcap::IndexedCapture index_;
};

// [SECTION] Rules

TEST_F(WorkerEdits, ARuleIsAppliedToggledAndRemovedWithTheRequestsSelection) {
  requests::ApplyRule apply;
  apply.rule = rule_of(pcap::action::DropMatching{}, "drop-dns");
  apply.rule.filter.protocol = "DNS";
  // The selection travels in the request's view, and the answer's selected_detail must follow it,
  // although the rule itself has nothing to do with packet 3.
  apply.view.selected = 3;
  auto applied = snapshot_of(worker_->ask(apply));
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(applied->rules.size(), 1u);
  EXPECT_EQ(applied->rules[0].id, "drop-dns");
  ASSERT_TRUE(applied->rules[0].preview.has_value());
  EXPECT_GT(applied->rules[0].preview->matchingPackets, 0u);
  // The two counts agree only because this is the sole rule and no packet is marked by hand. With
  // overlapping rules or marks, the total need not equal one rule's matches.
  EXPECT_EQ(applied->summary.dropped_packets, static_cast<std::int64_t>(applied->rules[0].preview->matchingPackets));
  ASSERT_TRUE(applied->selected_detail.has_value());
  EXPECT_EQ(applied->selected_detail->row.packet_number, 3);

  requests::ToggleRule toggle;
  toggle.rule_id = "drop-dns";
  toggle.enabled = false;
  auto toggled = snapshot_of(worker_->ask(toggle));
  ASSERT_NE(toggled, nullptr);
  ASSERT_EQ(toggled->rules.size(), 1u);
  EXPECT_FALSE(toggled->rules[0].enabled);
  // Switching a rule off keeps it in the list but takes back its effect, so the dropped count
  // returns to 0.
  EXPECT_EQ(toggled->summary.dropped_packets, 0);

  requests::RemoveRule remove;
  remove.rule_id = "drop-dns";
  auto removed = snapshot_of(worker_->ask(remove));
  ASSERT_NE(removed, nullptr);
  EXPECT_TRUE(removed->rules.empty());
}

TEST_F(WorkerEdits, APreviewLeavesTheStoredRulesAsTheyWere) {
  requests::ApplyRule apply;
  apply.rule = rule_of(pcap::action::AnonymizeMac{}, "mac");
  auto applied = snapshot_of(worker_->ask(apply));
  ASSERT_NE(applied, nullptr);
  // One rule is stored before the preview, so the check would notice both an added rule and a lost
  // one.
  const std::string before = stored_edits();

  requests::PreviewRule preview;
  preview.rule = rule_of(pcap::action::DropMatching{}, "would-drop");
  WorkerEvent previewed = worker_->ask(preview);
  auto* result = as<events::RulePreviewed>(previewed);
  ASSERT_NE(result, nullptr);
  // The previewed rule has no filter set and matches 37 packets. The test of the two presets in a
  // row uses the same number as its upper bound for kept packets.
  EXPECT_EQ(result->preview.matchingPackets, 37u);
  EXPECT_EQ(stored_edits(), before);

  // The next snapshot shows the same rules as before the preview.
  requests::ToggleRule same;
  // The rule is already enabled, so this toggle serves only to obtain a fresh snapshot.
  same.rule_id = "mac";
  same.enabled = true;
  auto after = snapshot_of(worker_->ask(same));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->rules, applied->rules);
}

TEST_F(WorkerEdits, RebuildPipelineReplacesTheWholeList) {
  requests::ApplyRule apply;
  apply.rule = rule_of(pcap::action::AnonymizeMac{}, "old");
  ASSERT_NE(snapshot_of(worker_->ask(apply)), nullptr);

  requests::RebuildPipeline rebuild;
  rebuild.rules = {rule_of(pcap::action::ZeroPayloads{}, "a"), rule_of(pcap::action::RepairChecksums{}, "b")};
  auto rebuilt = snapshot_of(worker_->ask(rebuild));
  ASSERT_NE(rebuilt, nullptr);
  // Two rules, not three: "old" is gone. The ids below also fix the order, which must be the order
  // of the request.
  ASSERT_EQ(rebuilt->rules.size(), 2u);
  EXPECT_EQ(rebuilt->rules[0].id, "a");
  EXPECT_EQ(rebuilt->rules[1].id, "b");
}

TEST_F(WorkerEdits, AnInvalidRuleIsRefusedAndNothingIsStored) {
  pcap::action::InsertDelay delay;
  // Every ordered comparison with NaN is false, so a plain range check such as "less than zero"
  // would let it through; the refusal has to come from a test for finiteness.
  delay.delay_seconds = std::numeric_limits<double>::quiet_NaN();
  requests::ApplyRule apply;
  apply.rule = rule_of(delay);
  expect_refusals("Could not apply tindral rule",
                  {{"NaN delay", apply, "insert delay requires a finite delay in seconds"}});
}

// [SECTION] Recipe presets

TEST_F(WorkerEdits, TheVendorPresetAnswersItsSevenRulesWithTheDefaultPrefix) {
  requests::ApplyRecipePreset preset;
  preset.preset = RecipePreset::Vendor;
  preset.anonymize_prefix = "  ";
  auto applied = snapshot_of(worker_->ask(preset));
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(labels(applied->rules), labels(recipe_preset_rules(RecipePreset::Vendor, "", std::nullopt)));
  ASSERT_EQ(applied->rules.size(), 7u);
  const auto* anonymize = std::get_if<pcap::action::AnonymizeIpv4>(&applied->rules[0].action);
  ASSERT_NE(anonymize, nullptr);
  EXPECT_EQ(anonymize->prefix, "10.77.0.0/16");
  for (const auto& rule : applied->rules) {
    EXPECT_FALSE(rule.id.empty());
    EXPECT_TRUE(rule.preview.has_value());
  }
  // Every IPv4 address of the effective capture's IP packets now lies in 10.77.0.0/16 (the anonymiser leaves
  // ARP bodies alone).
  for (const auto& row : applied->page.rows) {
    if (row.protocol == "ARP") continue;
    for (const auto& address : {row.src, row.dst}) {
      if (address && address->find('.') != std::string::npos && address->find(':') == std::string::npos) {
        EXPECT_TRUE(address->starts_with("10.77.")) << *address;
      }
    }
  }

  // Applied again, the list is replaced, not appended.
  auto again = snapshot_of(worker_->ask(preset));
  ASSERT_NE(again, nullptr);
  // Appending would give fourteen rules here.
  EXPECT_EQ(again->rules.size(), 7u);
}

TEST_F(WorkerEdits, TheAiPresetIsolatesTheConversationWithTheMostIssues) {
  const auto& conversations = opened_->overview.analysis.conversations;
  const pcap::ConversationSummary* worst = nullptr;
  for (const auto& c : conversations) {
    // A conversation without issues never qualifies, and the strict comparison keeps the first of
    // equals: with counts 0, 3, 3 the second one is chosen.
    if (c.issue_count > 0 && (!worst || c.issue_count > worst->issue_count)) worst = &c;
  }
  ASSERT_NE(worst, nullptr) << "the example capture should have a conversation with findings";

  requests::ApplyRecipePreset preset;
  preset.preset = RecipePreset::Ai;
  auto applied = snapshot_of(worker_->ask(preset));
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(applied->rules.size(), 9u);
  // If two conversations shared the highest count, choose_incident_flow might settle the tie
  // differently from the loop above. This check shows that both mean the same flow before the
  // rule's label and filter are compared with it.
  EXPECT_EQ(choose_incident_flow(conversations), worst->id) << "the example capture has a single worst flow";
  EXPECT_EQ(applied->rules[0].label, "Isolate incident flow (" + worst->id + ")");
  EXPECT_EQ(applied->rules[0].filter.conversation, worst->id);
  // Compares the variant's index with the enumerator's value, so EditActionKind must list its
  // kinds in the order of the action variant's alternatives.
  EXPECT_EQ(applied->rules[0].action.index(), static_cast<std::size_t>(pcap::EditActionKind::KeepOnlyMatching));
  // Only that conversation's packets stay; the rows show its key after anonymisation.
  EXPECT_EQ(applied->summary.kept_packets, static_cast<std::int64_t>(worst->packets));
}

TEST_F(WorkerEdits, TheAiPresetAfterAnAnonymisingPresetStillKeepsTheIncidentFlow) {
  requests::ApplyRecipePreset vendor;
  vendor.preset = RecipePreset::Vendor;
  // The vendor preset rewrites the IPv4 addresses first. A flow key taken from the rewritten
  // packets would differ from the captured one, which is what the next preset must cope with.
  ASSERT_NE(snapshot_of(worker_->ask(vendor)), nullptr);
  requests::ApplyRecipePreset ai;
  ai.preset = RecipePreset::Ai;
  auto applied = snapshot_of(worker_->ask(ai));
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(applied->rules.size(), 9u);
  // The isolated flow is named as captured, and its packets stay.
  EXPECT_EQ(applied->rules[0].filter.conversation, choose_incident_flow(opened_->overview.analysis.conversations));
  // Zero kept packets would mean that the filter matched nothing after the rewriting, and 37 would
  // mean that nothing was isolated; the right answer lies strictly between.
  EXPECT_GT(applied->summary.kept_packets, 0);
  EXPECT_LT(applied->summary.kept_packets, 37);
}

TEST_F(WorkerEdits, ARuleListFromTheAnalysisThatFailsLeavesTheOldRules) {
  requests::ApplyRecipePreset vendor;
  vendor.preset = RecipePreset::Vendor;
  ASSERT_NE(snapshot_of(worker_->ask(vendor)), nullptr);
  const std::string before = stored_edits();
  // stored_edits only counts rows, so the total length of the edited payloads is recorded too. It
  // would show payloads that were cleared or rebuilt at another size before the failure.
  const std::string edited_bytes = pcaptest::query_value(index_, "select sum(length(edited_payload)) from packets");

  std::size_t conversations_seen = 0;
  // Called on the index directly, not through the worker, so that the callback can return a rule
  // that must be refused. The infinite delay is found only after the analysis has been handed
  // over.
  auto replaced = pcap::replace_edit_rules_from_analysis(index_, [&](const pcap::CaptureAnalysis& analysis) {
    conversations_seen = analysis.conversations.size();
    pcap::action::InsertDelay delay;
    delay.delay_seconds = std::numeric_limits<double>::infinity();
    return std::vector<pcap::PcapEditRule>{rule_of(delay)};
  });
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().message, "insert delay requires a finite delay in seconds");
  // Shows that the callback ran and received a real analysis; without this, a failure before the
  // callback could not be told from the intended one.
  EXPECT_GT(conversations_seen, 0u);
  EXPECT_EQ(stored_edits(), before);
  EXPECT_EQ(pcaptest::query_value(index_, "select sum(length(edited_payload)) from packets"), edited_bytes);
}

// [SECTION] Marks and bytes

TEST_F(WorkerEdits, AMarkSelectsThePacketAndAnUnknownPacketIsRefused) {
  requests::SetPacketMark mark;
  mark.packet_number = 9;
  mark.mark = pcap::PacketMark::Drop;
  auto marked = snapshot_of(worker_->ask(mark));
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->summary.dropped_packets, 1);
  ASSERT_TRUE(marked->selected_detail.has_value());
  // The request sets no selection of its own; the marked packet becomes the selected one.
  EXPECT_EQ(marked->selected_detail->row.packet_number, 9);
  EXPECT_TRUE(marked->selected_detail->row.dropped);

  // The same request is reused with a number the capture lacks. The mark on packet 9 stays stored
  // and belongs to the baseline that expect_refusals takes.
  mark.packet_number = 9999;
  expect_refusals("Could not update packet mark", {{"unknown packet", mark, "packet 9999 not found"}});
}

TEST_F(WorkerEdits, SavedBytesSelectThePacketAndAResetRestoresThem) {
  const std::uint64_t packet = 4;
  std::vector<std::uint8_t> bytes = pcaptest::effective_bytes(index_, packet);
  const std::vector<std::uint8_t> captured = bytes;
  // Flipping all eight bits changes the byte whatever its value, 0x00 to 0xFF or 0x5A to 0xA5, so
  // the test does not depend on the capture's content. The untouched copy has to be made before
  // this.
  bytes.back() ^= 0xFF;

  requests::SavePacketBytes save;
  save.packet_number = packet;
  save.hex_text = pcaptest::hex_text(bytes);
  auto saved = snapshot_of(worker_->ask(save));
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(saved->selected_detail.has_value());
  EXPECT_EQ(saved->selected_detail->row.packet_number, static_cast<std::int64_t>(packet));
  EXPECT_EQ(saved->selected_detail->effective_bytes, bytes);
  // Exactly one offset may differ. A save that also rewrote checksums would list further offsets
  // here.
  EXPECT_EQ(saved->selected_detail->changed_offsets, std::vector<std::size_t>{bytes.size() - 1});

  requests::ResetPacketBytes reset;
  reset.packet_number = packet;
  auto restored = snapshot_of(worker_->ask(reset));
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(restored->selected_detail.has_value());
  // Compared with the bytes read before the save, so the reset must bring back the captured packet
  // and not merely drop the selection.
  EXPECT_EQ(restored->selected_detail->effective_bytes, captured);
}

TEST_F(WorkerEdits, BadHexTextsAndUnknownPacketsStoreNothing) {
  const auto save = [](std::uint64_t packet, std::string hex) {
    requests::SavePacketBytes request;
    request.packet_number = packet;
    request.hex_text = std::move(hex);
    return WorkerRequest(std::move(request));
  };
  // Each row has a single fault: the bad texts name packet 4, which exists, and the unknown packet
  // comes with valid hex. "abc" is one and a half bytes, and a text of blanks counts as empty.
  expect_refusals("Could not save packet bytes",
                  {{"odd", save(4, "abc"), "hex payload must contain full bytes"},
                   {"blank", save(4, "  "), "hex payload cannot be empty"},
                   {"not hex", save(4, "zz"), "hex payload contains a non-hex byte"},
                   {"unknown packet", save(9999, "00"), "packet 9999 not found"}});
  requests::ResetPacketBytes reset;
  reset.packet_number = 9999;
  expect_refusals("Could not reset packet bytes", {{"unknown packet", reset, "packet 9999 not found"}});
}

// [SECTION] Find and replace

TEST_F(WorkerEdits, AReplacementChangesThePacketAndSelectsIt) {
  const std::uint64_t post = first_post(*opened_);
  requests::ReplaceInPacket replace;
  replace.packet_number = post;
  // Lower case on purpose: with case_sensitive off it must still find "POST ". The replacement is
  // written as given and has the same five characters, so the packet keeps its length.
  replace.find = "post ";
  replace.replace = "PUSH ";
  replace.case_sensitive = false;
  replace.repair_checksums = true;
  auto replaced = snapshot_of(worker_->ask(replace));
  ASSERT_NE(replaced, nullptr);
  ASSERT_TRUE(replaced->selected_detail.has_value());
  const pcap::PacketDetail& detail = *replaced->selected_detail;
  EXPECT_EQ(detail.row.packet_number, static_cast<std::int64_t>(post));
  const std::string text(detail.effective_bytes.begin(), detail.effective_bytes.end());
  EXPECT_NE(text.find("PUSH "), std::string::npos);
  EXPECT_EQ(text.find("POST "), std::string::npos);
  // POST and PUSH differ in their second and fourth letters, which gives two offsets. Repaired
  // checksum bytes may add more, hence a lower bound and not an exact count.
  EXPECT_GE(detail.changed_offsets.size(), 2u);
  EXPECT_EQ(replaced->summary.payload_edited_packets, 1);
}

TEST_F(WorkerEdits, APatternOnlyInTheHeadersIsReplacedThere) {
  // The source address of packet 5 occurs in its IPv4 header, not in its payload.
  const std::vector<std::uint8_t> captured = pcaptest::effective_bytes(index_, 5);
  // 14 bytes of Ethernet header and 20 of IPv4 header without options make 34, enough for the
  // fixed offsets used below.
  ASSERT_GE(captured.size(), 34u);
  ASSERT_EQ(captured[12], 0x08);  // an Ethernet frame carrying IPv4
  ASSERT_EQ(captured[13], 0x00);
  // The source address starts 12 bytes into the IPv4 header: 14 + 12 = 26, and its four bytes end
  // before offset 30.
  const std::vector<std::uint8_t> source(captured.begin() + 26, captured.begin() + 30);

  requests::ReplaceInPacket replace;
  replace.packet_number = 5;
  replace.hex = true;
  replace.find = pcaptest::hex_text(source);
  // Hex texts may contain spaces between bytes. These four bytes are the address 192.0.2.1.
  replace.replace = "c0 00 02 01";
  replace.case_sensitive = true;
  replace.repair_checksums = true;
  auto replaced = snapshot_of(worker_->ask(replace));
  ASSERT_NE(replaced, nullptr);
  ASSERT_TRUE(replaced->selected_detail.has_value());
  const std::vector<std::uint8_t>& effective = replaced->selected_detail->effective_bytes;
  ASSERT_EQ(effective.size(), captured.size());
  EXPECT_EQ(std::vector<std::uint8_t>(effective.begin() + 26, effective.begin() + 30),
            (std::vector<std::uint8_t>{0xc0, 0x00, 0x02, 0x01}));
  // The new address changes the sum over the IPv4 header, so the checksum is valid here only if
  // the repair ran after the replacement.
  EXPECT_EQ(replaced->selected_detail->effective_checksums.ipv4_header, pcap::ChecksumState::Valid);
  // Asks only that the transport checksum is not wrong, which leaves room for states other than
  // Valid.
  EXPECT_NE(replaced->selected_detail->effective_checksums.transport, pcap::ChecksumState::Invalid);
}

TEST_F(WorkerEdits, AReplacementThatFindsNothingFailsAndStoresNothing) {
  const auto replace = [](bool hex, std::string find, std::string replacement) {
    requests::ReplaceInPacket request;
    request.packet_number = 5;
    request.hex = hex;
    request.find = std::move(find);
    request.replace = std::move(replacement);
    request.case_sensitive = true;
    return WorkerRequest(std::move(request));
  };
  // An empty pattern is treated differently by mode: as text it is simply not found, as hex it is
  // refused by the parser. The not-found message quotes the pattern as typed, spaces included. The
  // last row shows that the replacement is parsed as hex too.
  expect_refusals("Replace failed",
                  {{"text not found", replace(false, "zz", "yy"), "Pattern `zz` was not found in packet #5."},
                   {"empty text", replace(false, "", "yy"), "Pattern `` was not found in packet #5."},
                   {"hex not found", replace(true, "dead beef", ""), "Pattern `dead beef` was not found in packet #5."},
                   {"odd hex", replace(true, "abc", "00"), "hex payload must contain full bytes"},
                   {"empty hex", replace(true, "", "00"), "hex payload cannot be empty"},
                   {"bad hex replacement", replace(true, "00", "0g"), "hex payload contains a non-hex byte"}});
}

// [SECTION] Timestamps

TEST_F(WorkerEdits, NormalisingTimestampsMovesTheFirstPacketToZero) {
  requests::EditTimestamps edit;
  edit.params.normalize_to_zero = true;
  edit.params.factor = 2.0;
  auto edited = snapshot_of(worker_->ask(edit));
  ASSERT_NE(edited, nullptr);
  ASSERT_FALSE(edited->page.rows.empty());
  const auto& first = edited->page.rows.front();
  EXPECT_EQ(first.timestamp_sec, 0u);
  EXPECT_EQ(first.timestamp_usec, 0u);
  // Factor 2 must double the duration, and moving the start to zero must not affect it. Timestamps
  // are held in whole microseconds, so the tolerance of ten microseconds absorbs rounding.
  EXPECT_NEAR(edited->summary.effective_duration_seconds, 2 * edited->summary.captured_duration_seconds, 1e-5);
}

TEST_F(WorkerEdits, NonFiniteTimestampParametersAreRefusedWithNothingStored) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Builds a request with default parameters and lets the callback change one of them, so each
  // refusal below can be traced to that single value.
  const auto edit = [](auto set) {
    requests::EditTimestamps request;
    set(request.params);
    return WorkerRequest(std::move(request));
  };
  expect_refusals(
      "Could not apply timestamp tindral",
      {{"NaN factor", edit([&](auto& p) { p.factor = nan; }), "timestamp scale factor must be zero or greater"},
       {"infinite factor", edit([&](auto& p) { p.factor = inf; }), "timestamp scale factor must be zero or greater"},
       {"infinite target", edit([&](auto& p) { p.target_duration_seconds = inf; }),
        "target duration must be zero or greater"},
       {"NaN shift", edit([&](auto& p) { p.offset_seconds = nan; }), "timestamp seconds must be finite"},
       {"infinite start", edit([&](auto& p) { p.set_first_timestamp_seconds = -inf; }),
        "timestamp seconds must be finite"}});
}

// [SECTION] Field edits

TEST_F(WorkerEdits, FieldEditsWriteThePacketAndBlankOnesStillAnswer) {
  requests::ApplyFieldEdits blank;
  blank.packet_number = 6;
  // A field of blanks means no change. The request still succeeds and selects packet 6, and the
  // repair it asks for leaves the bytes as they are, as the empty offset list shows.
  blank.edits.src_ip = "   ";
  blank.edits.repair_checksums = true;
  auto unchanged = snapshot_of(worker_->ask(blank));
  ASSERT_NE(unchanged, nullptr);
  ASSERT_TRUE(unchanged->selected_detail.has_value());
  EXPECT_EQ(unchanged->selected_detail->row.packet_number, 6);
  EXPECT_TRUE(unchanged->selected_detail->changed_offsets.empty());

  requests::ApplyFieldEdits ttl;
  ttl.packet_number = 6;
  ttl.edits.ttl = 3;
  ttl.edits.repair_checksums = true;
  auto edited = snapshot_of(worker_->ask(ttl));
  ASSERT_NE(edited, nullptr);
  ASSERT_TRUE(edited->selected_fields.has_value());
  // Read from the decoded fields of the answer, so the new TTL must have reached the packet's
  // bytes or at least what the snapshot decodes for it.
  EXPECT_EQ(edited->selected_fields->ttl, 3);

  requests::ApplyFieldEdits bad;
  bad.packet_number = 6;
  // Five bytes instead of six. The TTL edit above is already stored, and the refusal must leave it
  // as it is.
  bad.edits.src_mac = "00:11:22:33:44";
  expect_refusals("Could not apply field edits", {{"short MAC", bad, "MAC address must contain 6 bytes"}});
}

// [SECTION] No capture

TEST(WorkerEditsWithoutCapture, EveryEditKindIsRefusedWithItsTitle) {
  // Uses no fixture, because WorkerEdits would open the example capture in SetUp.
  pcaptest::TempDir dir;
  WorkerHarness worker(dir.path() / "indexes");
  // The requests are left at their defaults, with no rule id, hex text or pattern filled in. They
  // must still answer with the missing capture, so that check has to come before any check of
  // their contents.
  const std::vector<std::pair<WorkerRequest, std::string>> rows = {
      {requests::SetPacketMark{}, "Could not update packet mark"},
      {requests::ApplyRule{}, "Could not apply tindral rule"},
      {requests::PreviewRule{}, "Rule preview failed"},
      {requests::ToggleRule{}, "Could not toggle tindral rule"},
      {requests::RemoveRule{}, "Could not remove tindral rule"},
      {requests::RebuildPipeline{}, "Could not rebuild tindral pipeline"},
      {requests::ApplyRecipePreset{}, "Could not apply sanitization recipe"},
      {requests::SavePacketBytes{}, "Could not save packet bytes"},
      {requests::ResetPacketBytes{}, "Could not reset packet bytes"},
      {requests::EditTimestamps{}, "Could not apply timestamp tindral"},
      {requests::ReplaceInPacket{}, "Replace failed"},
      {requests::ApplyFieldEdits{}, "Could not apply field edits"},
  };
  for (const auto& [request, title] : rows) {
    SCOPED_TRACE(title);
    // The event needs a name of its own: `as` returns a pointer into it, which is read in the
    // lines below.
    WorkerEvent event = worker.ask(request);
    auto* failed = as<events::OperationFailed>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title, title);
    EXPECT_EQ(failed->detail, kNoCapture);
  }
  // A refused edit must not create an index file or a lock as a side effect.
  EXPECT_TRUE(scratch_files(worker.index_dir()).empty());
}

}  // namespace

}  // namespace worker_edits_test
