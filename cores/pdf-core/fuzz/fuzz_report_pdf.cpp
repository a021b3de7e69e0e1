// A report document built from the input, through build_pdf. Every run must give bytes that begin with the
// PDF header and end with "%%EOF", or a ReportError; never a crash, a sanitizer report or a hang.
//
// Input: a sequence of blocks; each starts with a kind byte, then texts as (length byte, bytes) decoded by
// the builders with replacement. Kind % 5: 0 heading (level byte, text), 1 paragraph, 2 table (header
// count, row count, cells per row, then per row its texts and a filler byte for each column past them), 3
// key/value list (pair count, texts), 4 title.
//
// Every cell a row draws and every pair costs at least a byte, and a table or list ends where the input
// does. When counts alone made rows, a four-byte block drew 31 rows of seven empty cells, and a few hundred
// bytes made reports of dozens of pages: the grown corpus spent its time laying out page after page of the
// same nothing. Long reports still come from long inputs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/document.hpp"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string text() {
    const std::size_t n = std::min<std::size_t>(byte(), size - std::min(at, size));
    std::string t(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return t;
  }
};

}  // namespace

// AddressSanitizer's run-time defaults for this target (ASAN_OPTIONS still overrides them): freed memory stays
// with the allocator. By default it hands free pages back to the system every five seconds, and under the
// stream of short-lived layout and subsetting buffers every one of them faulted in again when reused (a tenth
// of the run time went to the hand-back and the faults). Detection is the same; only the resident size stays
// at its peak.
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }

// Before the first input: one report in both fonts, so that parsing the fonts, preparing their subsetters (some
// seconds for the CJK font) and setting up the compressor happen once here rather than inside an input's time
// limit and leak check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto doc = pdf::new_report("Report \xE4\xB8\xAD");
  if (!pdf::build_pdf(std::move(doc))) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  auto doc = pdf::new_report(in.text());
  for (int blocks = 0; !in.done() && blocks < 64; ++blocks) {
    switch (in.byte() % 5) {
      case 0: {
        const std::uint8_t level = in.byte();
        pdf::push_heading(doc, in.text(), level);
        break;
      }
      case 1:
        pdf::push_paragraph(doc, in.text());
        break;
      case 2: {
        const int headers = in.byte() % 8, rows = in.byte() % 32, cells = in.byte() % 8;
        std::vector<std::string> header;
        for (int h = 0; h < headers; ++h) header.push_back(in.text());
        const int columns = std::max({headers, cells, 1});
        std::vector<std::vector<std::string>> body;
        for (int r = 0; r < rows && !in.done(); ++r) {
          auto& row = body.emplace_back();
          for (int c = 0; c < cells; ++c) row.push_back(in.text());
          for (int c = cells; c < columns; ++c) in.byte();  // filler for the columns the row leaves empty
        }
        pdf::push_table(doc, header, body);
        break;
      }
      case 3: {
        const int pairs = in.byte() % 16;
        std::vector<std::pair<std::string, std::string>> kv;
        for (int p = 0; p < pairs && !in.done(); ++p) {
          std::string key = in.text();
          kv.emplace_back(std::move(key), in.text());
        }
        pdf::push_key_values(doc, kv);
        break;
      }
      default:
        doc.title = pdf::new_report(in.text()).title;
        break;
    }
  }
  auto bytes = pdf::build_pdf(std::move(doc));
  if (!bytes) {
    if (pdf::display_report_error(bytes.error()).empty()) std::abort();
    return 0;
  }
  const std::string_view pdf(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (pdf.substr(0, 9) != "%PDF-1.5\n" || pdf.size() < 6 || pdf.substr(pdf.size() - 6) != "%%EOF\n") std::abort();
  return 0;
}
