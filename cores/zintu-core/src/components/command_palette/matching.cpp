/*
 * Filters and ranks the palette's commands against a typed query and lays out a matched title with
 * its hits highlighted. rank_commands picks one of two matchers, runs it over the commands and
 * sorts the hits by score. A match refers to its command by index, so later steps need the same
 * command span, and it marks title characters by code point index, not by byte. The matchers
 * lower-case only the command's side, so the query has to pass through normalize_query first.
 */
#include "components/command_palette/matching.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"
#include "primitives/fonts.hpp"
#include "primitives/text_layout.hpp"

namespace zintu {

namespace {

using tindral::text::lower_code_point;
using tindral::text::next_code_point;

// The text's characters, lower-cased when asked (one character for one, so indices stay the title's).
std::vector<char32_t> code_points(std::string_view text, bool lower) {
  std::vector<char32_t> out;
  // The byte count is an upper bound on the characters, so the loop does not reallocate.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = 0;
    if (byte < 0x80) {
      c = byte;
      ++i;
    } else {
      c = next_code_point(text, i);
    }
    out.push_back(lower ? lower_code_point(c) : c);
  }
  return out;
}

// The first index at which `needle` occurs in `hay` (Knuth-Morris-Pratt, linear in both), if any.
std::optional<std::size_t> find_first(std::span<const char32_t> hay, std::span<const char32_t> needle) {
  const std::size_t n = needle.size();
  if (n == 0) return 0;
  if (hay.size() < n) return std::nullopt;
  if (n == 1) {
    const auto it = std::find(hay.begin(), hay.end(), needle[0]);
    if (it == hay.end()) return std::nullopt;
    return static_cast<std::size_t>(it - hay.begin());
  }
  // For "abab" the table is 0, 0, 1, 2: after matching all four characters, the last two already
  // form a new start.
  std::vector<std::size_t> border(n, 0);  // border[k]: the longest proper border of needle[0..k]
  for (std::size_t k = 1, b = 0; k < n; ++k) {
    while (b > 0 && needle[k] != needle[b]) b = border[b - 1];
    if (needle[k] == needle[b]) ++b;
    border[k] = b;
  }
  // A mismatch shortens the matched prefix b and leaves i in place, so no character of `hay` is
  // visited by the outer loop twice.
  for (std::size_t i = 0, b = 0; i < hay.size(); ++i) {
    while (b > 0 && hay[i] != needle[b]) b = border[b - 1];
    if (hay[i] == needle[b]) ++b;
    // i is the match's last index: ending at 4 with a needle of 3, it began at 2.
    if (b == n) return i + 1 - n;
  }
  return std::nullopt;
}

bool is_word_boundary(char32_t c) { return c == U' ' || c == U'-' || c == U'/'; }

// Whether the text, lower-cased, contains the query (lower-cased by the caller): by code point, since both
// are valid UTF-8 once lowered through the same mapping.
bool lowered_contains(std::string_view text, std::string_view query) {
  return tindral::text::to_lower(text).find(query) != std::string::npos;
}

std::uint32_t saturate(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// A query of nothing but white space becomes empty, which both matchers accept for any command.
std::string normalize_query(std::string_view typed) {
  return tindral::text::to_lower(tindral::text::trim_white_space(typed));
}

// Tries three tiers and returns the first that holds: the query in one piece in the title, its
// characters in order but scattered over the title, then the query inside detail, group or
// keywords.
std::optional<MatchScore> fuzzy_score(const PaletteCommand& command, std::string_view query) {
  if (query.empty()) return MatchScore{};
  const std::vector<char32_t> lowered = code_points(command.title, true);
  const std::vector<char32_t> q = code_points(query, false);
  const std::size_t m = lowered.size();
  const std::size_t n = q.size();

  if (const std::optional<std::size_t> at = find_first(lowered, q)) {
    MatchScore out;
    // 220 at the start of the title; elsewhere 150 less the index, capped at 40. Index 5 gives
    // 145, index 60 gives 110, so a late hit still keeps 110.
    out.score = *at == 0 ? 220u : 150u - static_cast<std::uint32_t>(std::min<std::size_t>(*at, 40));
    out.positions.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.positions.push_back(static_cast<std::uint32_t>(*at + k));
    return out;
  }

  // Greedy subsequence, left to right. A title shorter than the query cannot hold it, but the walk is cheap
  // and ends the same way.
  if (m > 0) {
    std::vector<std::uint32_t> positions;
    std::uint64_t score = 60;
    std::size_t k = 0;
    std::uint64_t run = 0;
    // Index 0 has no character before it, so it is handled apart: 84 is the base 60 plus 12 for
    // the hit and 12 as for a word start. The loop can then read t - 1 freely.
    if (lowered[0] == q[0]) {
      positions.push_back(0);
      k = 1;
      run = 1;
      score = 84;
    }
    for (std::size_t t = 1; t < m; ++t) {
      if (k < n && lowered[t] == q[k]) {
        positions.push_back(static_cast<std::uint32_t>(t));
        // `run` counts the hits directly before this one. For "gs" in "git status" the g gives 84,
        // the gap resets the run, and the s adds 12 plus 12 for following a space: 108, with
        // positions 0 and 4. Each character takes its earliest place, even where a later one would
        // score more.
        score += 12 + 4 * run;
        ++run;
        ++k;
        // A character that lowers to a space, '-' or '/' is one of them, so the lowered title tells.
        if (is_word_boundary(lowered[t - 1])) score += 12;
      } else {
        run = 0;
      }
    }
    if (k == n) return MatchScore{saturate(score), std::move(positions)};
  }

  // The fields are compared with the query as valid UTF-8, as the lowered fields are.
  std::string valid_query;
  for (const char32_t c : q) tindral::text::append_utf8(valid_query, c);
  const bool in_fields = (command.detail && lowered_contains(*command.detail, valid_query)) ||
                         (command.group && lowered_contains(*command.group, valid_query)) ||
                         (!command.keywords.empty() && lowered_contains(command.keywords, valid_query));
  // 40 lies below any title score, since a scattered match starts at 60 and only gains. The
  // positions stay empty because the hit is not in the title, so nothing there is highlighted.
  if (in_fields) return MatchScore{40, {}};
  return std::nullopt;
}

// The plain matcher: the lowered title must begin with the query. A whole-title match scores 1 and
// a longer title 0, so the exact one sorts first.
std::optional<MatchScore> prefix_score(const PaletteCommand& command, std::string_view query) {
  const std::string lowered = tindral::text::to_lower(command.title);
  if (lowered.size() < query.size() || !std::string_view(lowered).starts_with(query)) return std::nullopt;
  MatchScore out;
  out.score = lowered.size() == query.size() ? 1 : 0;
  // Counts the query's characters, not its bytes, because the positions index code points; a
  // two-byte letter adds one position.
  std::uint32_t c = 0;
  for (std::size_t i = 0; i < query.size(); ++c) next_code_point(query, i);
  out.positions.reserve(c);
  for (std::uint32_t k = 0; k < c; ++k) out.positions.push_back(k);
  return out;
}

// Keeps the commands' order and stores each command's index in the span, which is how a match
// finds its command again.
std::vector<PaletteMatch> palette_collect_matches(std::span<const PaletteCommand> commands, std::string_view query,
                                                  PaletteMatcher matcher) {
  std::vector<PaletteMatch> out;
  out.reserve(4);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (std::optional<MatchScore> s = matcher(commands[i], query)) {
      out.push_back({i, s->score, std::move(s->positions)});
    }
  }
  return out;
}

std::vector<PaletteMatch> rank_commands(std::span<const PaletteCommand> commands, std::string_view query,
                                        bool plain_match) {
  std::vector<PaletteMatch> matches =
      palette_collect_matches(commands, query, plain_match ? &prefix_score : &fuzzy_score);
  if (!query.empty() && matches.size() > 1) {
    // The stable sort leaves equal scores in command order, so ties do not reshuffle. An empty
    // query skips the sort and shows the commands as given.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const PaletteMatch& a, const PaletteMatch& b) { return a.score > b.score; });
  }
  return matches;
}

// Returns places in `matches`, not command indices: for matches of commands 4 and 2 with 4
// disabled the result is {1}. An index beyond the span is skipped.
std::vector<std::size_t> palette_enabled_positions(std::span<const PaletteMatch> matches,
                                                   std::span<const PaletteCommand> commands) {
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < matches.size(); ++p) {
    const std::size_t c = matches[p].command;
    if (c < commands.size() && commands[c].enabled) out.push_back(p);
  }
  return out;
}

// Cuts the title into runs of equal highlighting. The positions must be ascending, since they are
// looked up by binary search; both matchers produce them so.
std::shared_ptr<const TextLayout> palette_row_title_layout(KitContext& ctx, std::string_view title,
                                                           std::span<const std::uint32_t> positions, Color normal,
                                                           float max_width, Color highlight) {
  std::vector<TextRun> runs;
  if (positions.empty()) {
    runs.push_back({title, normal});
  } else {
    std::size_t run_start = 0;
    bool run_lit = false;
    // j counts characters while i and `at` count bytes, so a cut falls between characters. "save"
    // with positions 0 and 1 becomes "sa" highlighted and "ve" normal.
    std::uint32_t j = 0;
    for (std::size_t i = 0; i < title.size(); ++j) {
      const std::size_t at = i;
      next_code_point(title, i);
      const bool lit = std::binary_search(positions.begin(), positions.end(), j);
      if (at == 0) {
        run_lit = lit;
      } else if (lit != run_lit) {
        runs.push_back({title.substr(run_start, at - run_start), run_lit ? highlight : normal});
        run_start = at;
        run_lit = lit;
      }
    }
    // The loop emits a run only when the highlighting changes, so the last one is still open here.
    runs.push_back({title.substr(run_start), run_lit ? highlight : normal});
  }
  TextWrap wrap;
  wrap.elide_width = max_width;
  return layout_text_runs(ctx, runs, FontSelection{std::string(kProportional), 13.0f}, wrap);
}

}  // namespace zintu
