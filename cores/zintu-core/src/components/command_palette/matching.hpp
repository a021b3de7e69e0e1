// Command palette matching: the two matchers that score a command against the typed query (fuzzy_score, the
// default, and prefix_score for the plain-match flag), the ranked list they feed (rank_commands), the positions
// keyboard navigation may land on, and a row title laid out with its matched characters highlighted.
//
// Sections: Records · Matchers · Ranking · Row title.
//
// Characters are code points: a position counts the characters of the title (never bytes), a title character
// and its lower-case form take the same index, invalid UTF-8 reads as U+FFFD. Both matchers expect the query
// trimmed and lower-cased as a whole (normalize_query, once per frame), and lower-case the command's texts with
// the same character mapping (base/utf8.hpp lower_code_point), so every comparison is by code point.
//
// Call flow of one palette frame (the palette body):
//   query = normalize_query(typed)
//   matches = rank_commands(commands, query, plain)      matcher over every command, then a stable sort
//   selectable = palette_enabled_positions(matches, commands)
//   for each visible row: palette_row_title_layout(ctx, title, match.positions, ...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/icons.hpp"

namespace zintu {

class KitContext;
struct TextLayout;

// [SECTION] Records

// One command of the palette; matching reads the title, detail, group, keywords and enabled flag.
struct PaletteCommand {
  std::string title;
  std::optional<std::string> detail;
  std::optional<std::string> group;
  std::string keywords;  // may be empty
  std::optional<std::string> shortcut;
  Icon icon = kNoIcon;
  bool enabled = true;
};

// What a matcher found: a score (higher first) and the matched character positions of the title, ascending.
struct MatchScore {
  std::uint32_t score = 0;
  std::vector<std::uint32_t> positions;
  friend bool operator==(const MatchScore&, const MatchScore&) = default;
};

// One matched command: its index in the command list, its score and positions.
struct PaletteMatch {
  std::size_t command = 0;
  std::uint32_t score = 0;
  std::vector<std::uint32_t> positions;
  friend bool operator==(const PaletteMatch&, const PaletteMatch&) = default;
};

using PaletteMatcher = std::optional<MatchScore> (*)(const PaletteCommand& command, std::string_view query);

// [SECTION] Matchers

// The typed text as the matchers want it: Unicode white space trimmed at both ends, then lower-cased.
std::string normalize_query(std::string_view typed);

// Scores, in bands (n = the query's characters):
//   empty query                                  0, no positions
//   the query contiguous at character 0          220, positions 0 .. n-1
//   contiguous at character i >= 1               150 - min(i, 40), positions i .. i+n-1
//   the query's characters in order              60 (84 when the first title character matches) plus, for every
//                                                further matched character, 12 + 4 x the run so far, and 12 more
//                                                after a space, '-' or '/'; each matched index
//   detail, group or keywords contain the query  40, no positions
//   otherwise                                    no match
// The contiguous pass finds the first occurrence in time linear in title and query. A score past 2^32 - 1 (a
// subsequence run of tens of thousands of characters) stays at 2^32 - 1 instead of wrapping. Pure.
std::optional<MatchScore> fuzzy_score(const PaletteCommand& command, std::string_view query);

// The title lower-cased must begin with the query's bytes: score 1 when it equals the query, else 0; positions
// 0 .. c-1 for the c characters of the query. An empty query matches every command. Pure.
std::optional<MatchScore> prefix_score(const PaletteCommand& command, std::string_view query);

// [SECTION] Ranking

// Runs the matcher over the commands in list order and keeps one match per command that matched, in command
// order (room for four to start with). Empty when nothing matched.
std::vector<PaletteMatch> palette_collect_matches(std::span<const PaletteCommand> commands, std::string_view query,
                                                  PaletteMatcher matcher);

// prefix_score when `plain_match` is set, else fuzzy_score, collected; when the query is not empty and more than
// one command matched, a stable sort by score, higher first, so equal scores keep the command order.
std::vector<PaletteMatch> rank_commands(std::span<const PaletteCommand> commands, std::string_view query,
                                        bool plain_match);

// The selectable positions: the positions in the ranked list (0-based, ascending) whose command is enabled. A
// match whose command index is outside the list is not selectable.
std::vector<std::size_t> palette_enabled_positions(std::span<const PaletteMatch> matches,
                                                   std::span<const PaletteCommand> commands);

// [SECTION] Row title

// The title on one row at 13 pt in the proportional family, cut with "…" (breaking anywhere) to `max_width`;
// the characters at `positions` (ascending) in `highlight`, the rest in `normal`, consecutive characters of one
// state in one run. Highlighted characters past the cut are not shown. Cached per context like every layout.
std::shared_ptr<const TextLayout> palette_row_title_layout(KitContext& ctx, std::string_view title,
                                                           std::span<const std::uint32_t> positions, Color normal,
                                                           float max_width, Color highlight);

}  // namespace zintu
