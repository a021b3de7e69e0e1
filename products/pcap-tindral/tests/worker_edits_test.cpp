// The edit operations on the example capture, through the channels: rules applied, previewed, toggled, removed
// and replaced, the recipe presets, marks, hand-edited bytes, timestamps, find and replace and field edits,
// with their refusals storing nothing.
#include <cmath>
#include <limits>

#include "backend/recipe_presets.hpp"
#include "support/index_probe.hpp"
#include "support/temp_dir.hpp"
#include "worker_harness.hpp"

namespace {

using namespace workertest;

constexpr const char* kNoCapture = "No capture is currently open.";

// The first packet of the example capture whose info line begins "POST ".
std::uint64_t first_post(const SessionSnapshot& snapshot) {
  for (const auto& row : snapshot.page.rows) {
    if (row.info && row.info->starts_with("POST ")) return static_cast<std::uint64_t>(row.packet_number);
  }
  ADD_FAILURE() << "the example capture has no POST row";
  return 0;
}

pcap::PcapEditRule rule_of(pcap::PcapEditAction action, std::string id = {}) {
  pcap::PcapEditRule rule;
  rule.id = std::move(id);
  rule.action = std::move(action);
  return rule;
}

std::vector<std::string> labels(const std::vector<pcap::PcapEditRule>& rules) {
  std::vector<std::string> out;
  for (const auto& rule : rules) out.push_back(rule.label);
  return out;
}

class WorkerEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    worker_ = std::make_unique<WorkerHarness>(dir_.path() / "indexes");
    WorkerEvent opened = worker_->ask(requests::OpenSampleIncident{});
    auto* updated = as<events::SessionUpdated>(opened);
    ASSERT_NE(updated, nullptr);
    opened_ = std::move(updated->snapshot);
    const std::vector<std::string> scratch = scratch_files(worker_->index_dir());
    ASSERT_EQ(scratch.size(), 1u);
    index_.index_path = worker_->index_dir() / scratch.front();
    index_.source_path = opened_->source_path;
  }

  // The answer's snapshot, failing the test on any other event.
  std::unique_ptr<SessionSnapshot> snapshot_of(WorkerEvent event) {
    auto* updated = as<events::SessionUpdated>(event);
    return updated ? std::move(updated->snapshot) : nullptr;
  }

  // The answer's title and detail, failing the test on any other event.
  std::pair<std::string, std::string> failure_of(WorkerEvent event) {
    auto* failed = as<events::OperationFailed>(event);
    return failed ? std::pair{failed->title, failed->detail} : std::pair<std::string, std::string>{};
  }

  // Every stored edit: the manual tables and the rules, as one text, for "nothing was stored" checks.
  std::string stored_edits() {
    return pcaptest::query_value(
        index_,
        "select (select count(*) from manual_packet_edits), (select count(*) from manual_byte_overrides), "
        "(select count(*) from manual_packet_payloads), (select count(*) from edit_rules), "
        "(select count(*) from packets where edited_payload is not null or edited_timestamp_sec is not null "
        "or mark != 'keep')");
  }

  pcaptest::TempDir dir_;
  std::unique_ptr<WorkerHarness> worker_;
  std::unique_ptr<SessionSnapshot> opened_;
  pcap::IndexedCapture index_;
};

// ---- rules --------------------------------------------------------------------------------------------------

TEST_F(WorkerEdits, ARuleIsAppliedToggledAndRemovedWithTheRequestsSelection) {
  requests::ApplyRule apply;
  apply.rule = rule_of(pcap::action::DropMatching{}, "drop-dns");
  apply.rule.filter.protocol = "DNS";
  apply.selected = 3;
  auto applied = snapshot_of(worker_->ask(apply));
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(applied->rules.size(), 1u);
  EXPECT_EQ(applied->rules[0].id, "drop-dns");
  ASSERT_TRUE(applied->rules[0].preview.has_value());
  EXPECT_GT(applied->rules[0].preview->matchingPackets, 0u);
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
  const std::string before = stored_edits();

  requests::PreviewRule preview;
  preview.rule = rule_of(pcap::action::DropMatching{}, "would-drop");
  WorkerEvent previewed = worker_->ask(preview);
  auto* result = as<events::RulePreviewed>(previewed);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->preview.matchingPackets, 37u);
  EXPECT_EQ(stored_edits(), before);

  // The next snapshot shows the same rules as before the preview.
  requests::ToggleRule same;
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
  ASSERT_EQ(rebuilt->rules.size(), 2u);
  EXPECT_EQ(rebuilt->rules[0].id, "a");
  EXPECT_EQ(rebuilt->rules[1].id, "b");
}

TEST_F(WorkerEdits, AnInvalidRuleIsRefusedAndNothingIsStored) {
  const std::string before = stored_edits();
  pcap::action::InsertDelay delay;
  delay.delay_seconds = std::numeric_limits<double>::quiet_NaN();
  requests::ApplyRule apply;
  apply.rule = rule_of(delay);
  const auto [title, detail] = failure_of(worker_->ask(apply));
  EXPECT_EQ(title, "Could not apply tindral rule");
  EXPECT_EQ(detail, "insert delay requires a finite delay in seconds");
  EXPECT_EQ(stored_edits(), before);
}

// ---- recipe presets -----------------------------------------------------------------------------------------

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
  EXPECT_EQ(again->rules.size(), 7u);
}

TEST_F(WorkerEdits, TheAiPresetIsolatesTheConversationWithTheMostIssues) {
  const auto& conversations = opened_->overview.analysis.conversations;
  const pcap::ConversationSummary* worst = nullptr;
  for (const auto& c : conversations) {
    if (c.issue_count > 0 && (!worst || c.issue_count > worst->issue_count)) worst = &c;
  }
  ASSERT_NE(worst, nullptr) << "the example capture should have a conversation with findings";

  requests::ApplyRecipePreset preset;
  preset.preset = RecipePreset::Ai;
  auto applied = snapshot_of(worker_->ask(preset));
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(applied->rules.size(), 9u);
  EXPECT_EQ(choose_incident_flow(conversations), worst->id) << "the example capture has a single worst flow";
  EXPECT_EQ(applied->rules[0].label, "Isolate incident flow (" + worst->id + ")");
  EXPECT_EQ(applied->rules[0].filter.conversation, worst->id);
  EXPECT_EQ(applied->rules[0].action.index(), static_cast<std::size_t>(pcap::EditActionKind::KeepOnlyMatching));
  // Only that conversation's packets stay; the rows show its key after anonymisation.
  EXPECT_EQ(applied->summary.kept_packets, static_cast<std::int64_t>(worst->packets));
}

// ---- marks and bytes ----------------------------------------------------------------------------------------

TEST_F(WorkerEdits, AMarkSelectsThePacketAndAnUnknownPacketIsRefused) {
  requests::SetPacketMark mark;
  mark.packet_number = 9;
  mark.mark = pcap::PacketMark::Drop;
  auto marked = snapshot_of(worker_->ask(mark));
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->summary.dropped_packets, 1);
  ASSERT_TRUE(marked->selected_detail.has_value());
  EXPECT_EQ(marked->selected_detail->row.packet_number, 9);
  EXPECT_TRUE(marked->selected_detail->row.dropped);

  const std::string before = stored_edits();
  mark.packet_number = 9999;
  const auto [title, detail] = failure_of(worker_->ask(mark));
  EXPECT_EQ(title, "Could not update packet mark");
  EXPECT_EQ(detail, "packet 9999 not found");
  EXPECT_EQ(stored_edits(), before);
}

TEST_F(WorkerEdits, SavedBytesSelectThePacketAndAResetRestoresThem) {
  const std::uint64_t packet = 4;
  std::vector<std::uint8_t> bytes = pcaptest::effective_bytes(index_, packet);
  const std::vector<std::uint8_t> captured = bytes;
  bytes.back() ^= 0xFF;

  requests::SavePacketBytes save;
  save.packet_number = packet;
  save.hex_text = pcaptest::hex_text(bytes);
  auto saved = snapshot_of(worker_->ask(save));
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(saved->selected_detail.has_value());
  EXPECT_EQ(saved->selected_detail->row.packet_number, static_cast<std::int64_t>(packet));
  EXPECT_EQ(saved->selected_detail->effective_bytes, bytes);
  EXPECT_EQ(saved->selected_detail->changed_offsets, std::vector<std::size_t>{bytes.size() - 1});

  requests::ResetPacketBytes reset;
  reset.packet_number = packet;
  auto restored = snapshot_of(worker_->ask(reset));
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(restored->selected_detail.has_value());
  EXPECT_EQ(restored->selected_detail->effective_bytes, captured);
}

TEST_F(WorkerEdits, BadHexTextsAndUnknownPacketsStoreNothing) {
  struct Case {
    const char* name;
    std::uint64_t packet;
    std::string hex;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"odd", 4, "abc", "hex payload must contain full bytes"},
      {"blank", 4, "  ", "hex payload cannot be empty"},
      {"not hex", 4, "zz", "hex payload contains a non-hex byte"},
      {"unknown packet", 9999, "00", "packet 9999 not found"},
  };
  const std::string before = stored_edits();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests::SavePacketBytes save;
    save.packet_number = c.packet;
    save.hex_text = c.hex;
    const auto [title, detail] = failure_of(worker_->ask(save));
    EXPECT_EQ(title, "Could not save packet bytes");
    EXPECT_EQ(detail, c.detail);
  }
  requests::ResetPacketBytes reset;
  reset.packet_number = 9999;
  const auto [reset_title, reset_detail] = failure_of(worker_->ask(reset));
  EXPECT_EQ(reset_title, "Could not reset packet bytes");
  EXPECT_EQ(reset_detail, "packet 9999 not found");
  EXPECT_EQ(stored_edits(), before);
}

// ---- find and replace ---------------------------------------------------------------------------------------

TEST_F(WorkerEdits, AReplacementChangesThePacketAndSelectsIt) {
  const std::uint64_t post = first_post(*opened_);
  requests::ReplaceInPacket replace;
  replace.packet_number = post;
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
  EXPECT_GE(detail.changed_offsets.size(), 2u);
  EXPECT_EQ(replaced->summary.payload_edited_packets, 1);
}

TEST_F(WorkerEdits, AReplacementThatFindsNothingFailsAndStoresNothing) {
  struct Case {
    const char* name;
    bool hex;
    std::string find;
    std::string replace;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"text not found", false, "zz", "yy", "Pattern `zz` was not found in packet #5."},
      {"empty text", false, "", "yy", "Pattern `` was not found in packet #5."},
      {"hex not found", true, "dead beef", "", "Pattern `dead beef` was not found in packet #5."},
      {"odd hex", true, "abc", "00", "hex payload must contain full bytes"},
      {"empty hex", true, "", "00", "hex payload cannot be empty"},
      {"bad hex replacement", true, "00", "0g", "hex payload contains a non-hex byte"},
  };
  const std::string before = stored_edits();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests::ReplaceInPacket replace;
    replace.packet_number = 5;
    replace.hex = c.hex;
    replace.find = c.find;
    replace.replace = c.replace;
    replace.case_sensitive = true;
    const auto [title, detail] = failure_of(worker_->ask(replace));
    EXPECT_EQ(title, "Replace failed");
    EXPECT_EQ(detail, c.detail);
  }
  EXPECT_EQ(stored_edits(), before);
}

// ---- timestamps ---------------------------------------------------------------------------------------------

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
  EXPECT_NEAR(edited->summary.effective_duration_seconds, 2 * edited->summary.captured_duration_seconds, 1e-5);
}

TEST_F(WorkerEdits, NonFiniteTimestampParametersAreRefusedWithNothingStored) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    TimestampEditParams params;
    const char* detail;
  };
  std::vector<Case> cases(5);
  cases[0] = {"NaN factor", {}, "timestamp scale factor must be zero or greater"};
  cases[0].params.factor = nan;
  cases[1] = {"infinite factor", {}, "timestamp scale factor must be zero or greater"};
  cases[1].params.factor = inf;
  cases[2] = {"infinite target duration", {}, "target duration must be zero or greater"};
  cases[2].params.target_duration_seconds = inf;
  cases[3] = {"NaN shift", {}, "timestamp seconds must be finite"};
  cases[3].params.offset_seconds = nan;
  cases[4] = {"infinite start", {}, "timestamp seconds must be finite"};
  cases[4].params.set_first_timestamp_seconds = -inf;

  const std::string before = stored_edits();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests::EditTimestamps edit;
    edit.params = c.params;
    const auto [title, detail] = failure_of(worker_->ask(edit));
    EXPECT_EQ(title, "Could not apply timestamp tindral");
    EXPECT_EQ(detail, c.detail);
  }
  EXPECT_EQ(stored_edits(), before);
}

// ---- field edits --------------------------------------------------------------------------------------------

TEST_F(WorkerEdits, FieldEditsWriteThePacketAndBlankOnesStillAnswer) {
  requests::ApplyFieldEdits blank;
  blank.packet_number = 6;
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
  EXPECT_EQ(edited->selected_fields->ttl, 3);

  const std::string before = stored_edits();
  requests::ApplyFieldEdits bad;
  bad.packet_number = 6;
  bad.edits.src_mac = "00:11:22:33:44";
  const auto [title, detail] = failure_of(worker_->ask(bad));
  EXPECT_EQ(title, "Could not apply field edits");
  EXPECT_EQ(detail, "MAC address must contain 6 bytes");
  EXPECT_EQ(stored_edits(), before);
}

// ---- no capture ---------------------------------------------------------------------------------------------

TEST(WorkerEditsWithoutCapture, EveryEditKindIsRefusedWithItsTitle) {
  pcaptest::TempDir dir;
  WorkerHarness worker(dir.path() / "indexes");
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
    WorkerEvent event = std::visit([&](const auto& r) { return worker.ask(r); }, request);
    auto* failed = as<events::OperationFailed>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title, title);
    EXPECT_EQ(failed->detail, kNoCapture);
  }
  EXPECT_TRUE(scratch_files(worker.index_dir()).empty());
}

}  // namespace
