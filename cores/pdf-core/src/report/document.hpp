// The report document: the record a caller fills with headings, paragraphs, tables and key/value lists,
// the builders that clean every text on the way in, the engine's error type, and the one entry point.
//
// Sections: Error (ReportError and its messages) · Document (ReportDocument, ReportBlock) ·
//           Builders (new_report, push_*) · Cleaning (sanitize_report_text) · Build (build_pdf)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/expected.hpp"

namespace pdf {

// [SECTION] Error

struct BackendError { std::string message; };         // the PDF object model's or writer's own error
struct IoError { std::string message; };              // writing the finished document failed
struct MissingStructureError { std::string what; };   // a required structure is missing
struct UnsupportedError { std::string what; };        // an operation the engine cannot do
struct MissingGlyphError { char32_t character = 0; };  // kept for callers; the build substitutes instead

// The report engine's error: one of five variants, each with one message (display_report_error).
struct ReportError {
  std::variant<BackendError, IoError, MissingStructureError, UnsupportedError, MissingGlyphError> value;
};

template <class T>
using ReportResult = tindral::expected<T, ReportError>;

// The failure side of a ReportResult from one of the five variants.
inline tindral::unexpected<ReportError> report_fail(auto variant) {
  return tindral::unexpected<ReportError>(ReportError{std::move(variant)});
}

// The message a user sees: "PDF backend error: {}", "I/O error: {}", "required PDF structure is missing: {}",
// "unsupported operation: {}", "report font does not contain U+{:04X}". Never fails.
std::string display_report_error(const ReportError& error);

// [SECTION] Document

struct Heading {
  std::string text;
  std::uint8_t level = 1;  // always 1 to 6
};
struct Paragraph {
  std::string text;
};
struct Table {
  std::vector<std::string> headers;            // may be empty
  std::vector<std::vector<std::string>> rows;  // rows may differ in length
};
struct KeyValues {
  std::vector<std::pair<std::string, std::string>> pairs;
};
using ReportBlock = std::variant<Heading, Paragraph, Table, KeyValues>;

// Every text held here is valid UTF-8 and cleaned by sanitize_report_text: no control character but the
// line feed. The document owns its texts.
struct ReportDocument {
  std::string title;
  std::vector<ReportBlock> blocks;
};

// [SECTION] Builders
// The builders copy what they are given, clean it, and never fail. Invalid UTF-8 becomes U+FFFD here, so
// nothing downstream ever sees a malformed sequence.

// A document with the cleaned title and no blocks.
ReportDocument new_report(std::string_view title);
// Appends a heading; level 0 is stored as 1, levels above 6 as 6.
void push_heading(ReportDocument& document, std::string_view text, std::uint8_t level);
// Appends a paragraph.
void push_paragraph(ReportDocument& document, std::string_view text);
// Appends one key/value list; pairs keep their order.
void push_key_values(ReportDocument& document, const std::vector<std::pair<std::string, std::string>>& pairs);
// Appends a table; headers and rows keep their order and lengths.
void push_table(ReportDocument& document, const std::vector<std::string>& headers,
                const std::vector<std::vector<std::string>>& rows);

// [SECTION] Cleaning

// Cleans one text: drops U+000D, turns U+0009 and every other character below U+0020 (but the line feed)
// and U+007F..U+009F into a space, keeps everything else. Invalid UTF-8 sequences become U+FFFD. The
// output never holds more characters than the input.
std::string sanitize_report_text(std::string_view text);

// [SECTION] Build

// Lays the document out on A4 pages and returns the complete PDF file. Deterministic: the same document
// gives the same bytes. Fails with a ReportError and no bytes; never writes a file, never returns an empty
// byte string, never fails for a character that no font has (it is drawn as "?" and extracts as itself).
ReportResult<std::vector<std::uint8_t>> build_pdf(ReportDocument document);

}  // namespace pdf
