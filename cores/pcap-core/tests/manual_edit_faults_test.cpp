// Every manual edit is all or nothing: a store that aborts, a rebuild that aborts, a capture file cut short and
// a commit that fails each leave the index exactly as it was, with no transaction left open.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pcap/index/store/edit_transaction.hpp"
#include "pcap/index/store/field_ops.hpp"
#include "pcap/index/store/manual_edits.hpp"
#include "pcap/index/store/manual_timestamps.hpp"
#include "support/effective_capture.hpp"
#include "support/index_probe.hpp"
#include "support/rules_fixture.hpp"
#include "support/temp_dir.hpp"

namespace manual_edit_faults_test {

namespace {

using namespace pcap;
using namespace pcaptest;

Result<void> ok_or(auto&& result) {
  if (!result) return fail(result.error());
  return {};
}

struct Operation {
  const char* name;
  std::function<Result<void>(const IndexedCapture&)> run;
};

std::vector<Operation> operations(const IndexedCapture& capture) {
  std::vector<std::uint8_t> changed = effective_bytes(capture, 3);
  changed[50] ^= 0x5a;
  std::vector<std::uint8_t> longer = changed;
  longer.push_back(0x01);
  return {
      {"mark", [](const IndexedCapture& c) { return set_packet_mark(c, 3, PacketMark::Drop); }},
      {"bytes as overrides", [=](const IndexedCapture& c) { return ok_or(save_packet_bytes(c, 3, hex_text(changed), true)); }},
      {"bytes as payload", [=](const IndexedCapture& c) { return ok_or(save_packet_bytes(c, 3, hex_text(longer), false)); }},
      {"reset", [](const IndexedCapture& c) { return ok_or(reset_packet_bytes(c, 5)); }},
      {"replace", [](const IndexedCapture& c) { return ok_or(replace_in_packet(c, 3, false, "packet", "PACKET!", true, true)); }},
      {"timestamps", [](const IndexedCapture& c) {
         TimestampEditParams params;
         params.offset_seconds = 1.0;
         return apply_timestamp_edits(c, params);
       }},
      {"fields", [](const IndexedCapture& c) {
         PacketFieldEdits edits;
         edits.src_port = 7777;
         return ok_or(apply_field_edits(c, 3, edits));
       }},
  };
}

// Aborts on every write to the manual tables.
std::string store_triggers() {
  std::string sql;
  int n = 0;
  for (const char* table : {"manual_packet_edits", "manual_byte_overrides", "manual_packet_payloads"}) {
    for (const char* event : {"insert", "update", "delete"}) {
      sql += fmt::format("create trigger store{} before {} on {} begin select raise(abort,'injected'); end;", n++,
                         event, table);
    }
  }
  return sql;
}

std::string drop_store_triggers() {
  std::string sql;
  for (int n = 0; n < 9; ++n) sql += fmt::format("drop trigger if exists store{};", n);
  return sql;
}

class ManualEditFaults : public TempDirTest {
 protected:
  void SetUp() override {
    capture_ = effective_capture(dir_.path().string(), "c.pcap", udp_frames(8));
    // Packet 5 has a payload for the reset to remove, packet 4 an override.
    std::vector<std::uint8_t> five = effective_bytes(capture_, 5);
    five.push_back(0);
    ASSERT_TRUE(save_packet_bytes(capture_, 5, hex_text(five), false));
    std::vector<std::uint8_t> four = effective_bytes(capture_, 4);
    four[60] ^= 1;
    ASSERT_TRUE(save_packet_bytes(capture_, 4, hex_text(four), false));
  }
  void TearDown() override { set_edit_connection_hook({}); }

  void expect_untouched_failure(const Operation& op, const std::string& what, const std::string& error) {
    const std::string before = dump_index(capture_.index_path.string());
    const std::string file = read_file(capture_.source_path.string());
    auto r = op.run(capture_);
    ASSERT_FALSE(r) << op.name << " / " << what;
    EXPECT_EQ(r.error().message, error) << op.name << " / " << what;
    EXPECT_EQ(dump_index(capture_.index_path.string()), before) << op.name << " / " << what;
    EXPECT_EQ(read_file(capture_.source_path.string()), file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(capture_.index_path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "begin immediate; rollback;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  IndexedCapture capture_;
};

TEST_F(ManualEditFaults, EveryManualEditIsAllOrNothing) {
  const std::string capture_bytes = read_file(capture_.source_path.string());
  for (const Operation& op : operations(capture_)) {
    edit_index(capture_, store_triggers());
    expect_untouched_failure(op, "store", "injected");
    edit_index(capture_, drop_store_triggers());

    // The rebuild writes only rows whose state changes, and every operation changes at least one packet row:
    // the first such write aborts, after the operation's own store.
    edit_index(capture_, "create trigger f before update on packets begin select raise(abort,'injected'); end");
    expect_untouched_failure(op, "rebuild", "injected");
    edit_index(capture_, "drop trigger f");

    // Cut inside packet 7: the rebuild cannot read it.
    std::filesystem::resize_file(capture_.source_path, 24 + 6 * (16 + 80) + 40);
    expect_untouched_failure(op, "cut capture", "failed to fill whole buffer");
    write_file(capture_.source_path.string(), capture_bytes);

    set_edit_connection_hook([](SqliteConnection& conn) {
      sqlite3_commit_hook(conn.handle(), [](void*) { return 1; }, nullptr);
    });
    expect_untouched_failure(op, "commit", "constraint failed");
    set_edit_connection_hook({});

    const std::string before = dump_index(capture_.index_path.string());
    auto done = op.run(capture_);
    ASSERT_TRUE(done) << op.name << ": " << done.error().message;  // and without faults the change is made
    EXPECT_NE(dump_index(capture_.index_path.string()), before) << op.name;
  }
}

}  // namespace

}  // namespace manual_edit_faults_test
