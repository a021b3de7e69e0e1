/*
 * Builds report documents and turns report errors into messages. The builders pass each caller
 * string through sanitize_report_text, which decodes it to code points, filters them and encodes
 * them again, so the blocks hold only cleaned copies. A document starts with new_report, and each
 * push call then appends one block, so call order is the order of the blocks.
 */
#include "report/document.hpp"

#include <fmt/format.h>

#include "report/text/utf.hpp"

namespace pdf {

namespace {
// Merges several lambdas into one callable, so std::visit picks the lambda whose parameter matches
// the held error type.
template <class... F>
struct Overload : F... { using F::operator()...; };
template <class... F>
Overload(F...) -> Overload<F...>;
}  // namespace

std::string display_report_error(const ReportError& error) {
  // There is no catch-all lambda, so a variant added to ReportError stops this from compiling
  // until it gets a message.
  return std::visit(
      Overload{
          [](const BackendError& e) { return fmt::format("PDF backend error: {}", e.message); },
          [](const IoError& e) { return fmt::format("I/O error: {}", e.message); },
          [](const MissingStructureError& e) { return fmt::format("required PDF structure is missing: {}", e.what); },
          [](const UnsupportedError& e) { return fmt::format("unsupported operation: {}", e.what); },
          [](const MissingGlyphError& e) {
            return fmt::format("report font does not contain U+{:04X}", static_cast<std::uint32_t>(e.character));
          },
      },
      error.value);
}

std::string sanitize_report_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode_utf8(text)) {
    // Dropped before the control test below, which would make it a space: "a\r\nb\tc" becomes
    // "a\nb c".
    if (c == U'\r') continue;
    if (c == U'\n') {
      out.push_back('\n');
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out.push_back(' ');
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

ReportDocument new_report(std::string_view title) { return ReportDocument{sanitize_report_text(title), {}}; }

void push_heading(ReportDocument& document, std::string_view text, std::uint8_t level) {
  // Clamped rather than rejected, which keeps the 1 to 6 range that Heading promises: 0 gives 1
  // and 9 gives 6.
  const std::uint8_t clamped = level < 1 ? 1 : (level > 6 ? 6 : level);
  document.blocks.emplace_back(Heading{sanitize_report_text(text), clamped});
}

void push_paragraph(ReportDocument& document, std::string_view text) {
  document.blocks.emplace_back(Paragraph{sanitize_report_text(text)});
}

void push_key_values(ReportDocument& document, const std::vector<std::pair<std::string, std::string>>& pairs) {
  KeyValues block;
  block.pairs.reserve(pairs.size());
  for (const auto& [key, value] : pairs) block.pairs.emplace_back(sanitize_report_text(key), sanitize_report_text(value));
  document.blocks.emplace_back(std::move(block));
}

void push_table(ReportDocument& document, const std::vector<std::string>& headers,
                const std::vector<std::vector<std::string>>& rows) {
  Table block;
  block.headers.reserve(headers.size());
  for (const auto& h : headers) block.headers.push_back(sanitize_report_text(h));
  block.rows.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (const auto& cell : row) cells.push_back(sanitize_report_text(cell));
    block.rows.push_back(std::move(cells));
  }
  document.blocks.emplace_back(std::move(block));
}

}  // namespace pdf
