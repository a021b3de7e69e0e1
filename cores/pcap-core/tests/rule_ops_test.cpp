// Rule operations: one write transaction per change with one rebuild, and nothing left of a failed change.
//
// Sections: Fault injection.
#include <cmath>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "pcap/editing/rule_ops.hpp"
#include "pcap/index/store/rule_storage.hpp"
#include "support/effective_capture.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace rule_ops_test {

// Actions are written with designated initializers naming only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace pcap;
using namespace pcaptest;

// The end is left unset, so the filter runs to the last packet: from_packet(5) on the six-packet
// fixture selects packets 5 and 6, from_packet(3) selects four.
PacketFilter from_packet(std::uint64_t start) {
  PacketFilter f;
  f.packetStart = start;
  return f;
}

class RuleOps : public TempDirTest {
 protected:
  void SetUp() override { capture_ = effective_capture(dir_.path().string(), "cap.pcap", udp_frames(6)); }
  // The hook is set through a free function and would outlast the fixture object, so it is cleared
  // here whichever way a case ends.
  void TearDown() override { set_rule_operation_connection_hook({}); }
  // Result text has columns joined by "|" and a newline after each row, which is why a single
  // count is compared with "6\n".
  std::string rows(const std::string& sql) { return query_rows(capture_, sql); }
  // Text form of the index, taken before and after a call to show that the call changed nothing.
  std::string dump() { return dump_index(capture_.index_path.string()); }
  IndexedCapture capture_;
};

TEST_F(RuleOps, ReplaceGivesIncreasingCreationTimesInListOrder) {
  const std::uint64_t before = current_time_ms();
  // Sorting by id or by the last argument would give a, b, c. The list order is c, a, b, so the
  // checks below can tell list order from both.
  auto listed = replace_edit_rules(capture_, {make_rule(action::ZeroPayloads{}, {}, "c", 500),
                                             make_rule(action::RepairChecksums{}, {}, "a", 0),
                                             make_rule(action::ScrubDnsNames{}, {}, "b", 100)});
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 3u);
  const std::uint64_t t = (*listed)[0].createdAtMs;
  // `before` was read ahead of the call, so a time taken from the arguments, such as 500, would
  // fail here.
  EXPECT_GE(t, before);
  EXPECT_EQ((*listed)[0].id, "c");
  EXPECT_EQ((*listed)[1].id, "a");
  EXPECT_EQ((*listed)[1].createdAtMs, t + 1);
  EXPECT_EQ((*listed)[2].createdAtMs, t + 2);
  EXPECT_EQ((*listed)[1].label, "Repair L3/L4 checksums");

  // Two entries share the id x. The later one wins: one rule remains, and its drop without a
  // filter marks the six packets.
  auto shared = replace_edit_rules(capture_, {make_rule(action::ZeroPayloads{}, {}, "x"),
                                             make_rule(action::DropMatching{}, {}, "x")});
  ASSERT_TRUE(shared);
  ASSERT_EQ(shared->size(), 1u);
  EXPECT_EQ((*shared)[0].action, PcapEditAction(action::DropMatching{}));
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "6\n");
  const std::uint64_t t2 = (*shared)[0].createdAtMs;
  // The time in the returned list must be the one in the stored row, not a second reading of the
  // clock.
  EXPECT_EQ(rows("select created_at_ms from edit_rules"), std::to_string(t2) + "\n");

  // An empty list is a valid replacement. It removes the stored rule, and the rebuild that follows
  // takes the six drop marks away again.
  auto emptied = replace_edit_rules(capture_, {});
  ASSERT_TRUE(emptied);
  EXPECT_TRUE(emptied->empty());
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "0\n");
}

TEST_F(RuleOps, DeleteAndDisableOfUnknownIdsStillRebuild) {
  // These marks have no rule behind them, so just a rebuild can clear them. If the operation
  // returned early for an unknown id, the count would stay at 6.
  edit_index(capture_, "update packets set mark='drop'");
  ASSERT_TRUE(delete_edit_rule(capture_, "nope"));
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "0\n");
  // The delete has already cleaned the marks, so they are set again to give the second operation
  // something to undo.
  edit_index(capture_, "update packets set mark='drop'");
  auto listed = set_edit_rule_enabled(capture_, "nope", false);
  ASSERT_TRUE(listed);
  // An unknown id is no error, and it does not create a rule either.
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(rows("select count(*) from packets where mark='drop'"), "0\n");
}

TEST_F(RuleOps, RejectedRulesAreNotStored) {
  // One snapshot serves the three refusals and the preview below. It must be taken before the
  // first of them.
  const std::string before = dump();
  auto keep = save_edit_rule(capture_, make_rule(action::KeepOnlyMatching{}));
  ASSERT_FALSE(keep);
  EXPECT_EQ(keep.error().message, "keep-only and trim rules need a selector");
  auto nan = save_edit_rule(capture_, make_rule(action::InsertDelay{.after_packet = 1, .delay_seconds = NAN}));
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error().message, "insert delay requires a finite delay in seconds");
  // The same finite-number rule is checked through the list operation, with an infinite factor in
  // place of a NaN delay.
  auto nan_list = replace_edit_rules(capture_, {make_rule(action::TimestampScale{.factor = INFINITY})});
  ASSERT_FALSE(nan_list);
  EXPECT_EQ(nan_list.error().message, "factor must be a finite number");
  EXPECT_EQ(dump(), before);

  // A preview of a rule that is not stored: packets 5 and 6 would change, yet the index stays as
  // it was.
  auto previewed = preview_edit_rule_at_path(capture_, make_rule(action::DropMatching{}, from_packet(5)));
  ASSERT_TRUE(previewed);
  EXPECT_EQ(previewed->packetsChanged, 2u);
  EXPECT_EQ(dump(), before);
}

TEST_F(RuleOps, StoredPreviewsDescribeEnabledRulesAtTheirPlace) {
  // Packets 3 to 6 are selected, which gives the four changed packets below.
  auto first = save_edit_rule(capture_, make_rule(action::DropMatching{}, from_packet(3), "drop"));
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(first->preview);
  EXPECT_EQ(first->preview->packetsChanged, 4u);
  // Saved again unchanged: the effective capture already drops its packets, yet its place in the pipeline
  // still changes four.
  PcapEditRule again = *first;
  auto second = save_edit_rule(capture_, again);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->preview->packetsChanged, 4u);
  // Saving under an existing id updates the rule and keeps its creation time, so the rule does not
  // move to a later place in the order.
  EXPECT_EQ(second->createdAtMs, first->createdAtMs);

  PcapEditRule disabled = make_rule(action::DropMatching{}, {}, "off");
  disabled.enabled = false;
  auto off = save_edit_rule(capture_, disabled);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->preview->packetsChanged, 2u);  // the two packets not yet dropped
  ASSERT_TRUE(set_edit_rule_enabled(capture_, "drop", false));
  auto listed = list_edit_rules(capture_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // With "drop" disabled no packet is dropped any more, so a fresh preview of "off" would say 6.
  // The 2 shows that a disabled rule keeps the preview stored when it was saved.
  EXPECT_EQ((*listed)[1].preview->packetsChanged, 2u);
  EXPECT_EQ((*listed)[0].preview->packetsChanged, 4u);
}

TEST_F(RuleOps, ADamagedRowBlocksListingsButCanBeDeleted) {
  ASSERT_TRUE(save_edit_rule(capture_, make_rule(action::ZeroPayloads{}, {}, "bad")));
  // The text is valid JSON but not a preview object, so the row exists and fails when it is read.
  edit_index(capture_, "update edit_rules set preview_json='null'");
  auto listed = list_edit_rules(capture_);
  ASSERT_FALSE(listed);
  // rfind with start position 0 tests for a prefix. The reader's own message follows the comma and
  // is left open.
  EXPECT_EQ(listed.error().message.rfind("Conversion error from type Text at index: 0, ", 0), 0u);
  // Enabling and disabling fail on the damaged row too, which leaves deletion as the way to get a
  // working list back.
  EXPECT_FALSE(set_edit_rule_enabled(capture_, "bad", false));
  auto deleted = delete_edit_rule(capture_, "bad");
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_TRUE(deleted->empty());
}

// [SECTION] Fault injection

struct Operation {
  // Labels the failure messages, and also selects the special case for "replace" in the
  // all-or-nothing test.
  const char* name;
  // Reports success or an error without the resulting rules, so that saving one rule and changing
  // a list share one signature.
  std::function<Result<void>(const IndexedCapture&)> run;
};

// Drops the returned list and passes the error on unchanged, because its message is compared
// exactly.
Result<void> ok_or(Result<std::vector<PcapEditRule>> r) { return r ? Result<void>() : Result<void>(fail(r.error())); }

// packetEnd 2 keeps this rule away from packets 5 and 6, on which the mark triggers fire through
// r1. The id "new" is the one the last test's trigger looks for.
PcapEditRule new_rule() {
  PacketFilter f;
  f.dstPort = 9000;
  f.packetEnd = 2;
  return make_rule(action::DropMatching{}, f, "new");
}

// Gives the faults something to hit in a rebuild: r1 drops packets 5 and 6, r2 writes a note and
// r3 a duplicate. The disabled r0 is what the delete and enable operations work on.
std::vector<PcapEditRule> base_rules() {
  PcapEditRule zero = make_rule(action::ZeroPayloads{}, {}, "r0");
  zero.enabled = false;
  return {make_rule(action::DropMatching{}, from_packet(5), "r1"),
          make_rule(action::AnnotatePacket{.packet_number = 1, .comment = "n"}, {}, "r2"),
          make_rule(action::DuplicatePacket{.packet_number = 2}, {}, "r3"), zero};
}

// "save" must stay first, since the last test takes it as kOperations[0].
const Operation kOperations[] = {
    {"save", [](const IndexedCapture& c) -> Result<void> {
       auto r = save_edit_rule(c, new_rule());
       return r ? Result<void>() : Result<void>(fail(r.error()));
     }},
    {"delete", [](const IndexedCapture& c) { return ok_or(delete_edit_rule(c, "r0")); }},
    {"enable", [](const IndexedCapture& c) { return ok_or(set_edit_rule_enabled(c, "r0", true)); }},
    {"replace", [](const IndexedCapture& c) {
       // One rule more than is stored, so a replacement that was not rolled back would show in the
       // dump.
       std::vector<PcapEditRule> rules = base_rules();
       rules.push_back(new_rule());
       return ok_or(replace_edit_rules(c, rules));
     }},
};

struct Injection {
  const char* name;
  // Runs before the operation. It may create a trigger named f or a rule with the id bad, because
  // the cleanup after the operation removes just these two.
  std::string setup_sql;
  std::string error;
};

// The reset writes only rows not in their captured state, and in them only the columns that differ: packet 5,
// dropped by r1 before every operation, is one of them, and the reset gives it back its mark.
const Injection kTriggers[] = {
    {"reset pass", "create trigger f before update of mark on packets when new.packet_number=5 and new.mark='keep' "
                   "begin select raise(abort,'injected'); end", "injected"},
    {"rule pass", "create trigger f before update of mark on packets when new.mark='drop' and new.packet_number=6 "
                  "begin select raise(abort,'injected'); end", "injected"},
    {"duplicate row", "create trigger f before insert on packet_duplicates begin select raise(abort,'injected'); end",
     "injected"},
    {"note row", "create trigger f before insert on packet_notes begin select raise(abort,'injected'); end",
     "injected"},
    {"rebuilt preview", "create trigger f before update of preview_json on edit_rules "
                        "begin select raise(abort,'injected'); end", "injected"},
    {"failing preview", "insert into edit_rules values ('bad','bad',1,'{}','{\"kind\":\"rewrite_mac\",\"from\":\"x\","
                        "\"to\":\"02:00:00:00:00:01\"}','{\"matchingPackets\":0,\"packetsChanged\":0,\"bytesChanged\":0,"
                        "\"checksumRepairs\":0,\"warnings\":[],\"summary\":{\"key\":\"\",\"params\":{}}}',1)",
     "MAC address must contain 6 bytes"},
};

class FaultInjection : public RuleOps {
 protected:
  void SetUp() override {
    RuleOps::SetUp();
    ASSERT_TRUE(replace_edit_rules(capture_, base_rules()));
    // Kept to restore the capture after it has been cut short.
    capture_bytes_ = read_file(capture_.source_path.string());
  }
  // Runs the operation, expects `error`, and checks that the index and the capture file are as they were and
  // that no transaction was left open.
  void expect_untouched_failure(const Operation& op, const std::string& what, const std::string& error) {
    // Taken after the fault is planted, so a bad row or a shortened capture counts as part of the
    // state that must survive.
    const std::string before = dump();
    const std::string file = read_file(capture_.source_path.string());
    auto r = op.run(capture_);
    ASSERT_FALSE(r) << op.name << " / " << what;
    // Comparing the whole message shows that the planted fault stopped the operation and not some
    // earlier error.
    EXPECT_EQ(r.error().message, error) << op.name << " / " << what;
    EXPECT_EQ(dump(), before) << op.name << " / " << what;
    EXPECT_EQ(read_file(capture_.source_path.string()), file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(capture_.index_path.c_str(), &db), SQLITE_OK);
    // "begin immediate" asks for the write lock at once. It would fail with a busy error if
    // another connection still held a write transaction.
    EXPECT_EQ(sqlite3_exec(db, "begin immediate; rollback;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // SQLite keeps a rollback journal beside the database while a transaction writes, so a
    // leftover one would point to a change neither committed nor rolled back.
    EXPECT_FALSE(std::filesystem::exists(capture_.index_path.string() + "-journal"));
  }
  std::string capture_bytes_;
};

// Four operations meet six injections, a cut capture and a failing commit, 32 failures in total.
// Each operation then runs once without a fault.
TEST_F(FaultInjection, EveryChangeIsAllOrNothing) {
  for (const Operation& op : kOperations) {
    for (const Injection& injection : kTriggers) {
      edit_index(capture_, injection.setup_sql);
      if (std::string(injection.name) == "failing preview" && std::string(op.name) == "replace") {
        // The replaced list removes the stored bad rule; the bad rule comes in the list instead.
        edit_index(capture_, "delete from edit_rules where id='bad'");
        const Operation bad_list{"replace", [](const IndexedCapture& c) {
                                   std::vector<PcapEditRule> rules = base_rules();
                                   // Second place puts the bad rule behind the valid r1 and ahead
                                   // of the others, so it is not at an edge of the list.
                                   rules.insert(rules.begin() + 1,
                                                make_rule(action::RewriteMac{.from = "x", .to = "02:00:00:00:00:01"}));
                                   return ok_or(replace_edit_rules(c, rules));
                                 }};
        expect_untouched_failure(bad_list, injection.name, injection.error);
      } else {
        expect_untouched_failure(op, injection.name, injection.error);
      }
      // One cleanup for the six injections: "if exists" covers the one that creates no trigger,
      // and the delete matches nothing where no bad rule was stored.
      edit_index(capture_, "drop trigger if exists f; delete from edit_rules where id='bad'");
    }
    // The capture file cut inside packet 4.
    const auto full = std::filesystem::file_size(capture_.source_path);
    // The index still lists six packets, so reading the frames runs past the end of the shortened
    // file.
    std::filesystem::resize_file(capture_.source_path, full - 2 * 100);
    expect_untouched_failure(op, "cut capture", "failed to fill whole buffer");
    // The bytes must be back before the next fault, or the commit case would fail on reading
    // instead.
    write_file(capture_.source_path.string(), capture_bytes_);

    // A commit that fails.
    set_rule_operation_connection_hook([](SqliteConnection& conn) {
      // A non-zero result makes SQLite turn the commit into a rollback. The fault thus comes at
      // the last step, after the operation's writes have gone through.
      sqlite3_commit_hook(conn.handle(), [](void*) { return 1; }, nullptr);
    });
    expect_untouched_failure(op, "commit", "constraint failed");
    set_rule_operation_connection_hook({});
    ASSERT_TRUE(op.run(capture_)) << op.name;  // and without faults the same change succeeds
    // Gives the next operation the same start. Without it "enable" would look for r0 after
    // "delete" had removed it.
    ASSERT_TRUE(replace_edit_rules(capture_, base_rules()));
  }
}

TEST_F(FaultInjection, ARuleDeletedRightAfterItsStoreIsReported) {
  // The insert itself succeeds and the trigger then removes the row, so the loss shows only when
  // the operation looks for the rule it has stored.
  edit_index(capture_, "create trigger f after insert on edit_rules when new.id='new' "
                       "begin delete from edit_rules where id='new'; end");
  expect_untouched_failure(kOperations[0], "deleted row", "rule new was not stored");
}

}  // namespace

}  // namespace rule_ops_test
