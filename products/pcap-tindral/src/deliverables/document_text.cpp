// Path names, clock texts and endpoint texts of the exported documents.
#include "deliverables/document_text.hpp"

#include <fmt/format.h>

#include <vector>

#include "pcap/text/utf8.hpp"

namespace tindral {

// Turns paths, clock times, endpoints and scan verdicts into the small values that the documents
// print. The functions keep no state and work from their arguments alone. The longest path is the
// RFC 3339 text: it splits a nanosecond count into days, second of day and fraction, has
// civil_from_days turn the days into a date, and then picks the fraction's width.
std::optional<std::string> last_path_component(std::string_view path_text) {
  std::string_view last;
  bool found = false;
  std::size_t start = 0;
  // start may equal the size, where substr yields an empty part that is skipped; the next step
  // passes the size and ends the loop. "a/./b/" visits "a", ".", "b" and "", and keeps "b".
  while (start <= path_text.size()) {
    std::size_t end = path_text.find('/', start);
    if (end == std::string_view::npos) end = path_text.size();
    const std::string_view part = path_text.substr(start, end - start);
    if (!part.empty() && part != ".") {
      last = part;
      found = true;
    }
    start = end + 1;
  }
  // ".." is kept as a candidate until here so that "a/.." gives none instead of "a". Only the last
  // component is checked for UTF-8; invalid bytes in a parent directory do not matter.
  if (!found || last == ".." || !pcap::text::is_valid_utf8(last)) return std::nullopt;
  return std::string(last);
}

std::uint64_t unix_milliseconds(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // A negative count cast to unsigned would wrap to a huge value, hence the clamp first.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a Gregorian date (Hinnant's civil_from_days), valid for any day count.
CivilDate civil_from_days(std::int64_t days) {
  // Moves day 0 to 0000-03-01, so that a leap day falls at the end of its counting year. Unix day
  // 0 becomes 719468: era 4, day of era 135080, year of era 369, day of year 306, which comes out
  // as 1970-01-01.
  days += 719468;
  // Integer division truncates towards zero, so negative days are shifted to round down: -1 lands
  // in era -1 with day of era 146096, keeping the unsigned values below in range.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // Months count from March, so January and February belong to the following civil year.
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string rfc3339_utc_text(std::chrono::system_clock::time_point when) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  std::int64_t seconds = ns / kNsPerSecond;
  std::int64_t fraction = ns % kNsPerSecond;
  // Division truncates towards zero, so earlier times borrow a second here and a day below. One
  // nanosecond before the epoch becomes fraction 999999999, second of day 86399 and day -1:
  // 1969-12-31T23:59:59.999999999.
  if (fraction < 0) {
    fraction += kNsPerSecond;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day,
                                 second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
  // The coarsest unit is tested first: half a second also divides by 1000 and would otherwise
  // print as ".500000" instead of ".500".
  if (fraction % 1'000'000 == 0) {
    if (fraction != 0) text += fmt::format(".{:03}", fraction / 1'000'000);
  } else if (fraction % 1000 == 0) {
    text += fmt::format(".{:06}", fraction / 1000);
  } else {
    text += fmt::format(".{:09}", fraction);
  }
  text += "+00:00";
  return text;
}

std::string sample_endpoint_text(const std::optional<std::string>& address, std::optional<std::uint16_t> port,
                                 std::string_view no_address) {
  if (!address) return std::string(no_address);
  if (!port) return *address;
  return fmt::format("{}:{}", *address, *port);
}

bool verdict_allows_sanitized_headings(pcap::SecretsVerdict verdict) noexcept {
  switch (verdict) {
    case pcap::SecretsVerdict::Clean:
    case pcap::SecretsVerdict::CleanOnInspectedPackets:
      return true;
    case pcap::SecretsVerdict::LeaksRemain:
    case pcap::SecretsVerdict::NotInspected:
      return false;
  }
  // Reached only by a value outside the enumerators, which is then treated like the verdicts that
  // forbid the word.
  return false;
}

}  // namespace tindral
