/*
 * Keeps undo and redo as two stacks of whole rule lists, newest at the back. A step pops one stack
 * and parks the current list on the other, so their combined size stays the same.
 */
#include "domain/undo_history.hpp"

#include <utility>

namespace tindral {

void push_undo(UndoHistory& history, RuleList snapshot) {
  if (history.undo.size() >= kUndoHistoryLimit) history.undo.erase(history.undo.begin());
  history.undo.push_back(std::move(snapshot));
  history.redo.clear();
}

namespace {

// Takes the newest snapshot of `from` and parks current on `to`.
std::optional<RuleList> step(std::vector<RuleList>& from, std::vector<RuleList>& to, RuleList current) {
  if (from.empty()) return std::nullopt;
  RuleList snapshot = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(current));
  return snapshot;
}

}  // namespace

std::optional<RuleList> undo_rules(UndoHistory& history, RuleList current) {
  // After 32 pushes and one undo the stacks hold 31 and 1, so a redo cannot exceed the limit.
  return step(history.undo, history.redo, std::move(current));
}

std::optional<RuleList> redo_rules(UndoHistory& history, RuleList current) {
  return step(history.redo, history.undo, std::move(current));
}

void clear_history(UndoHistory& history) {
  history.undo.clear();
  history.redo.clear();
}

}  // namespace tindral
