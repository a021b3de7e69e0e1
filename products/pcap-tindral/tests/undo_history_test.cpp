// The undo history of rule lists: its bound of 32, the redo branch that a new change discards, and undo and
// redo handing back the lists they stored.
#include <gtest/gtest.h>

#include <string>

#include "domain/undo_history.hpp"

namespace undo_history_test {

namespace {

using namespace tindral;

// A rule list told apart by the label of its one rule.
RuleList list_named(const std::string& label) {
  pcap::PcapEditRule rule;
  rule.label = label;
  return {rule};
}

std::string name_of(const std::optional<RuleList>& list) {
  if (!list) return "none";
  return list->empty() ? "empty" : list->front().label;
}

TEST(UndoHistory, FortyChangesLeaveThirtyTwoUndosOfTheNewest) {
  UndoHistory history;
  for (int i = 0; i < 40; ++i) push_undo(history, list_named(std::to_string(i)));
  ASSERT_EQ(history.undo.size(), 32u);
  RuleList current = list_named("current");
  for (int i = 39; i >= 8; --i) {
    std::optional<RuleList> back = undo_rules(history, current);
    ASSERT_EQ(name_of(back), std::to_string(i));
    current = *back;
  }
  EXPECT_EQ(name_of(undo_rules(history, current)), "none");
  EXPECT_EQ(history.redo.size(), 32u);
  EXPECT_LE(history.undo.size() + history.redo.size(), kUndoHistoryLimit);
}

TEST(UndoHistory, UndoThenRedoRestoresAndANewChangeDropsTheRedoBranch) {
  UndoHistory history;
  push_undo(history, list_named("a"));
  push_undo(history, list_named("b"));
  std::optional<RuleList> undone = undo_rules(history, list_named("c"));
  EXPECT_EQ(name_of(undone), "b");
  EXPECT_EQ(name_of(redo_rules(history, *undone)), "c");
  EXPECT_EQ(history.undo.size(), 2u);

  EXPECT_EQ(name_of(undo_rules(history, list_named("c"))), "b");
  push_undo(history, list_named("d"));
  EXPECT_TRUE(history.redo.empty());
  EXPECT_EQ(name_of(redo_rules(history, list_named("e"))), "none");
}

TEST(UndoHistory, EmptyHistoryGivesNothingAndClearingEmptiesBothLists) {
  UndoHistory history;
  EXPECT_EQ(name_of(undo_rules(history, list_named("x"))), "none");
  EXPECT_EQ(history, UndoHistory{});
  push_undo(history, {});
  EXPECT_EQ(name_of(undo_rules(history, list_named("y"))), "empty");
  clear_history(history);
  EXPECT_EQ(history, UndoHistory{});
}

}  // namespace

}  // namespace undo_history_test
