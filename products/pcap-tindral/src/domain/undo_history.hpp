// The session's undo history of rule-list changes. It records whole rule lists, not single edits: before an
// undoable change is sent to the worker the controller pushes a copy of the current rule list; undo and redo
// hand back a stored list, which the controller asks the worker to install in full. Manual packet edits are
// not part of it. Pure; the UI thread owns it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pcap/model/edit_rule.hpp"

namespace tindral {

using RuleList = std::vector<pcap::PcapEditRule>;

// The most snapshots the undo list keeps; pushing more drops the oldest.
inline constexpr std::size_t kUndoHistoryLimit = 32;

struct UndoHistory {
  std::vector<RuleList> undo;  // oldest first, at most kUndoHistoryLimit
  std::vector<RuleList> redo;  // oldest first
  friend bool operator==(const UndoHistory&, const UndoHistory&) = default;
};

// Appends the snapshot to undo (dropping the oldest when 32 were there already) and empties redo.
void push_undo(UndoHistory& history, RuleList snapshot);

// Empty undo: drops current and gives nothing. Otherwise moves current onto redo and gives the newest undo
// snapshot, which leaves undo.
std::optional<RuleList> undo_rules(UndoHistory& history, RuleList current);

// Empty redo: drops current and gives nothing. Otherwise moves current onto undo (no limit check, redo kept)
// and gives the newest redo snapshot, which leaves redo.
std::optional<RuleList> redo_rules(UndoHistory& history, RuleList current);

// Drops every snapshot of both lists.
void clear_history(UndoHistory& history);

}  // namespace tindral
