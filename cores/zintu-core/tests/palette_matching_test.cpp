// Command palette matching: the two matchers' score bands and positions, the ranking and the selectable
// positions, and the row title with its highlighted runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/command_palette/matching.hpp"
#include "primitives/text_layout.hpp"
#include "support/headless_kit.hpp"

namespace palette_matching_test {

namespace {

using namespace zintu;
using zintutest::HeadlessKit;
using Positions = std::vector<std::uint32_t>;

// Builds a command with just a title and an optional group; the other fields keep their defaults.
// The ranking test below relies on the default being enabled, since it clears the flag on one
// command and expects the others to stay selectable.
PaletteCommand titled(std::string title, std::optional<std::string> group = std::nullopt) {
  PaletteCommand c;
  c.title = std::move(title);
  c.group = std::move(group);
  return c;
}

TEST(PaletteFuzzyScore, BandsAndPositions) {
  struct Case {
    const char* name;
    PaletteCommand command;
    std::string query;
    // Empty means no match, which is not the same as a match of score 0: an empty query matches
    // with score 0 and no positions.
    std::optional<MatchScore> expected;
  };
  // The title is left empty so that it cannot match and the hit has to come from the detail.
  PaletteCommand with_detail = titled("");
  with_detail.detail = "Opens a CAPTURE file";
  PaletteCommand with_keywords = titled("Zoom");
  with_keywords.keywords = "Magnify Lens";
  // A contiguous hit in the title is expected to score 150 less its start, with the start counted
  // as at most 40, and 70 more at the very beginning: 220 at 0, 149 at 1, 145 at 5, 110 at 40 and
  // at 45. Scattered characters can overlap that band, as the 112 for "aXbc" beats the 110 of a
  // late contiguous hit. A hit in the group, detail or keywords gives a flat 40 without positions,
  // because positions index the title. Each invalid byte counts as one character, so B in the last
  // case sits at position 3.
  const Case cases[] = {
      {"empty query", titled("Open"), "", MatchScore{0, {}}},
      {"contiguous at 0", titled("Open Capture (.pcap / .pcapng)…"), "open", MatchScore{220, {0, 1, 2, 3}}},
      {"subsequence after a space", titled("Open Capture (.pcap / .pcapng)…"), "oc", MatchScore{108, {0, 5}}},
      {"subsequence without boundaries", titled("Replay Packets to Target…"), "rpt", MatchScore{108, {0, 2, 12}}},
      {"boundaries '-' and '/'", titled("x-a/b"), "ab", MatchScore{108, {2, 4}}},
      {"runs grow the score past a contiguous hit", titled("aXbc"), "abc", MatchScore{112, {0, 2, 3}}},
      {"contiguous at 1", titled("Xopen"), "open", MatchScore{149, {1, 2, 3, 4}}},
      {"contiguous at 40", titled(std::string(40, 'x') + "ab"), "ab", MatchScore{110, {40, 41}}},
      {"contiguous at 45 scores as at 40", titled(std::string(45, 'x') + "ab"), "ab", MatchScore{110, {45, 46}}},
      {"only the group holds it", titled("Switch to Replay & Export", "Navigate"), "navigate", MatchScore{40, {}}},
      {"the detail, lower-cased", with_detail, "capture", MatchScore{40, {}}},
      {"the keywords, lower-cased", with_keywords, "lens", MatchScore{40, {}}},
      {"a query longer than the title", titled("ab", "abcdef tools"), "abcdef", MatchScore{40, {}}},
      {"an empty title without fields", titled(""), "a", std::nullopt},
      {"an upper-case query never matches", titled("Open"), "OPEN", std::nullopt},
      {"nothing anywhere", titled("Open", "File"), "zz", std::nullopt},
      // The lower-case mapping is one character for one, and positions count characters, not bytes.
      {"Ä", titled("\xC3\x84RGER"), "\xC3\xA4rg", MatchScore{220, {0, 1, 2}}},
      {"Σ", titled("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"), "\xCF\x83\xCE\xBF\xCF\x86", MatchScore{220, {0, 1, 2}}},
      {"full width", titled("\xEF\xBC\xA1\xEF\xBC\xA2"), "\xEF\xBD\x81\xEF\xBD\x82", MatchScore{220, {0, 1}}},
      {"positions after multi-byte characters",
       titled("\xC3\x84\xC3\x84"
              "ab"),
       "ab", MatchScore{148, {2, 3}}},
      {"invalid UTF-8 reads as U+FFFD",
       titled("A\xFF"
              "B"),
       "\xEF\xBF\xBD", MatchScore{149, {1}}},
      {"a subsequence across invalid bytes",
       titled("A\xFF\xFE"
              "B"),
       "ab", MatchScore{96, {0, 3}}},
  };
  for (const Case& c : cases) {
    // Compares score and positions together, and tells an absent match from a score of 0.
    EXPECT_EQ(fuzzy_score(c.command, c.query), c.expected) << c.name;
  }
}

TEST(PaletteFuzzyScore, AHugeRunSaturatesInsteadOfWrapping) {
  // 'b', then 'c', then 50,000 'a': not contiguous, so the subsequence pass scores a run whose bonus alone
  // passes 2^32.
  const std::string run(50000, 'a');
  // The 'c' after the 'b' breaks the contiguous match; the query is then found at position 0 and
  // at 2 to 50,001.
  const std::optional<MatchScore> s = fuzzy_score(titled("bc" + run), "b" + run);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->score, 0xFFFFFFFFu);
  // One position for the 'b' and one for each 'a', 50,001 in all: saturation limits the score and
  // drops no position.
  EXPECT_EQ(s->positions.size(), run.size() + 1);
}

TEST(PalettePrefixScore, TitleLowerCasedMustBeginWithTheQuery) {
  struct Case {
    std::string title;
    std::string query;
    std::optional<MatchScore> expected;
  };
  // A title equal to the whole query scores 1 and a longer title that begins with it scores 0, so
  // exact titles rank first. The empty title with the empty query counts as equal, hence 1.
  const Case cases[] = {
      {"Open Capture", "open", MatchScore{0, {0, 1, 2, 3}}},
      {"Open Capture", "open capture", MatchScore{1, Positions{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {"Open", "open capture", std::nullopt},
      {"Open", "pen", std::nullopt},
      {"Open", "", MatchScore{0, {}}},
      {"", "", MatchScore{1, {}}},
      {"\xC3\x84RGER", "\xC3\xA4r", MatchScore{0, {0, 1}}},  // two characters, three bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prefix_score(titled(c.title), c.query), c.expected) << c.title << " / " << c.query;
  }
}

// Reduces ranked matches to their indexes in the command list, in ranked order, so a ranking
// compares as one vector.
std::vector<std::size_t> order(const std::vector<PaletteMatch>& matches) {
  std::vector<std::size_t> out;
  for (const PaletteMatch& m : matches) out.push_back(m.command);
  return out;
}

TEST(PaletteRanking, StableByScoreWithDisabledCommandsListedButNotSelectable) {
  std::vector<PaletteCommand> commands = {
      titled("Export report"),  // 0: no match (no l)
      titled("Replay"),         // 1: contiguous at 0: 220
      titled("Stop replay"),    // 2: contiguous at 5: 145
      titled("Settings"),       // 3: no match
      titled("Replay again"),   // 4: 220, after 1 in a stable order
  };
  // Disabled after the list is built, so the command still ranks by its score and only its
  // selectability changes.
  commands[4].enabled = false;
  const std::vector<PaletteMatch> ranked = rank_commands(commands, "replay", false);
  EXPECT_EQ(order(ranked), (std::vector<std::size_t>{1, 4, 2}));
  // These are positions in the ranked list, not command indexes: the ranking is 1, 4, 2, and the
  // disabled command 4 at position 1 is left out, which leaves 0 and 2.
  EXPECT_EQ(palette_enabled_positions(ranked, commands), (std::vector<std::size_t>{0, 2}));

  // An empty query keeps the command order, everything at score 0.
  const std::vector<PaletteMatch> all = rank_commands(commands, "", false);
  EXPECT_EQ(order(all), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  for (const PaletteMatch& m : all) EXPECT_EQ(m.score, 0u);

  // The plain-match flag takes prefix_score: the exact title first.
  commands[4].enabled = true;
  // "Replay" equals the query and scores 1, "Replay again" scores 0, and "Stop replay" drops out
  // because its match is not at the start.
  EXPECT_EQ(order(rank_commands(commands, "replay", true)), (std::vector<std::size_t>{1, 4}));
  EXPECT_TRUE(rank_commands({}, "x", false).empty());
  // A match that names a command past the list is never selectable.
  const PaletteMatch stray{9, 220, {}};
  // Index 9 is past the five commands, so it has to be range-checked before the command's enabled
  // flag is read.
  EXPECT_TRUE(palette_enabled_positions(std::span(&stray, 1), commands).empty());
}

TEST(PaletteQuery, TrimmedAndLowerCased) {
  // Only the ends are trimmed; the space inside the query stays. The matchers compare against
  // lower-cased text, so a query needs this step first.
  EXPECT_EQ(normalize_query("  Open \xC3\x84 \t"), "open \xC3\xA4");
  // Trimming is not limited to ASCII blanks: the three-byte character between the spaces goes too
  // and leaves nothing.
  EXPECT_EQ(normalize_query(" \xE3\x80\x80 "), "");
}

// Pairs each piece's text with its colour. Piece bounds are byte offsets into the layout's own
// text, which for an elided title is the shortened text.
std::vector<std::pair<std::string, Color>> runs_of(const TextLayout& layout) {
  std::vector<std::pair<std::string, Color>> out;
  for (const TextPiece& p : layout.pieces) out.emplace_back(layout.text.substr(p.begin, p.end - p.begin), p.color);
  return out;
}

TEST(PaletteRowTitle, HighlightedRunsOnOneElidedRow) {
  HeadlessKit kit;
  const Color normal{200, 200, 200, 255};
  const Color lit{10, 100, 250, 255};
  // Character positions, as the matchers return them. The first letter takes two bytes, so
  // character 5, the 'C', starts at byte 6; using positions as byte offsets would shift the
  // highlight and split that letter. The neighbours 5 and 6 join into one run, "Ca".
  const Positions matched{0, 5, 6};
  const auto layout = palette_row_title_layout(kit.ctx(), "\xC3\x84pen Capture", matched, normal, 1000.0f, lit);
  EXPECT_EQ(runs_of(*layout), (std::vector<std::pair<std::string, Color>>{
                                  {"\xC3\x84", lit}, {"pen ", normal}, {"Ca", lit}, {"pture", normal}}));
  EXPECT_EQ(layout->lines, 1u);

  // Without matched positions the title stays a single piece in the normal colour.
  const auto plain = palette_row_title_layout(kit.ctx(), "Open", {}, normal, 1000.0f, lit);
  EXPECT_EQ(runs_of(*plain), (std::vector<std::pair<std::string, Color>>{{"Open", normal}}));

  // A long title keeps one row ending in "…" within the width; highlights past the cut are not shown.
  const std::string long_title = std::string(2000, 'w') + "TAIL";
  // These four positions are the characters of "TAIL", far beyond what fits in 120 wide.
  const Positions tail{2000, 2001, 2002, 2003};
  const auto cut = palette_row_title_layout(kit.ctx(), long_title, tail, normal, 120.0f, lit);
  EXPECT_TRUE(cut->elided);
  EXPECT_EQ(cut->lines, 1u);
  EXPECT_LE(cut->width, 120.0f);
  EXPECT_TRUE(cut->text.ends_with("\xE2\x80\xA6"));
  // Covers the ellipsis as well: it must not take the highlight colour from the matched characters
  // it replaces.
  for (const TextPiece& p : cut->pieces) EXPECT_EQ(p.color, normal);
}

}  // namespace

}  // namespace palette_matching_test
