// The interface language: reading a language out of a locale text (from the environment, the settings file,
// the shell's state file or the language picker), the candidates that the process environment offers, the
// start-up choice, and number texts in the language's decimal style. The languages and their codes are in
// language.hpp.
//
// Everything here is pure (the environment comes through an injected reader) and runs on any thread. The
// GUI context's memory entries that hold the active and the persisted language build on these functions.
//
// Sections: locale texts · environment and start-up choice · numbers.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language.hpp"

namespace zintu {

// [SECTION] Locale texts

// The pieces of text split at every "-", empty pieces included: "en-" gives "en" and "", "" gives one empty
// piece. The views point into text.
std::vector<std::string_view> split_locale_subtags(std::string_view text);

// The language that a locale or language text names, or `none`. Unicode white space around the text and
// everything from the first "@" or "." on are ignored; "C" and "POSIX" (any case) are English; "_" counts as
// "-" and letters are compared without case. Every subtag must be 1 to 8 ASCII letters or digits, and the
// primary subtag exactly two letters of the ten languages; Chinese picks its script from the subtag after
// "zh" (and up to three extended language subtags): "tw", "hk", "mo" and "hant" traditional, "hans" or
// anything else simplified, another four-letter script none. Accepts any bytes: invalid UTF-8, NUL bytes and
// control characters never match. Pure; allocates at most the lower-cased copy and its subtag list.
Language parse_locale_tag(std::string_view text);

// The text up to (not including) its first "." or "@", with every "_" replaced by "-". No trimming.
std::string normalize_locale_candidate(std::string_view text);

// [SECTION] Environment and start-up choice

// Reads one environment variable: its bytes, or nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The locale candidates of the environment, in priority order and without duplicates (byte-wise): the pieces
// of LANGUAGE split at ":" (empty pieces included; they later fail to parse), then LC_ALL, LC_MESSAGES and
// LANG, each normalised by normalize_locale_candidate. A variable that is unset, empty or not valid UTF-8
// counts as unset. LANGUAGE comes first even when LC_ALL is set. Linear in the size of the values.
std::vector<std::string> system_locale_candidates(const EnvironmentReader& read_environment);

// The same over the process environment (getenv). Reads only; never changes the environment.
std::vector<std::string> system_locale_candidates();

// The start-up language: the persisted code when parse_locale_tag accepts it, else the first candidate that
// it accepts, else English. Never `none`. The caller keeps an unparsable persisted code as it was.
Language choose_startup_language(std::optional<std::string_view> persisted_code,
                                 std::span<const std::string> candidates);

// [SECTION] Numbers

// The number text with a decimal comma in the comma languages: there the first "." becomes "," when the whole
// text (after an optional leading U+2212 MINUS SIGN) is a floating-point number in decimal syntax (optional
// sign, fraction, exponent, "inf", "infinity", "nan" in any case); any other text, and every text in the
// other languages, comes back unchanged.
std::string localize_decimal(Language language, std::string_view text);

// Formats a value for display from a number (the replay speed fader's value, for one).
using NumberFormatter = std::function<std::string(double)>;

// The value as text: the formatter's text when one is given; otherwise "+" when show_plus is set and the
// value is above 0.0005, then the value in fixed notation with exactly `decimals` digits after the point
// (correctly rounded; negative values carry their own "-"), then a blank and the unit when the unit is not
// empty. A decimals count above 65535 is taken as 65535.
std::string format_signed_number(unsigned decimals, std::string_view unit, bool show_plus,
                                 const NumberFormatter& formatter, double value);

}  // namespace zintu
