// build_pdf on generated documents: a 20-page Latin report, and a report with 200 distinct CJK characters.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "report/document.hpp"
#include "report/text/utf.hpp"
#include "testing/bench_smoke.hpp"

namespace report_bench {

namespace {

// Key/value facts, then sections of a heading, a paragraph and a table until about `pages` pages.
pdf::ReportDocument latin_report(int pages) {
  // The escapes are an em dash in UTF-8, so the title is not pure ASCII. The space after the last
  // one also ends the hex escape.
  auto doc = pdf::new_report("Artifact review \xE2\x80\x94 capture trace-0142.pcapng");
  // The unqualified push functions are found through the namespace of `doc`.
  push_key_values(doc, {{"Source", "/captures/trace-0142.pcapng"}, {"Packets", "1,204,331"}, {"Scope", "all"},
                        {"SHA-256", "9f2c4e1ab0d3c5e7f9a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1d3e5"}});
  for (int section = 0; section < pages; ++section) {
    push_heading(doc, "Conversations of segment " + std::to_string(section), 1);
    push_paragraph(doc, "The selected scope holds the packets of the segment in edit order. Addresses were "
                        "anonymised with the prefix-preserving map; checksums were repaired where a rule changed "
                        "a header. Each row lists the endpoints, the protocol and the byte counts in both "
                        "directions, so that a reviewer can compare them with the exported capture.");
    std::vector<std::vector<std::string>> rows;
    // Thirty rows and the paragraph fill roughly one page, so the number of sections stands in for
    // the number of pages.
    for (int r = 0; r < 30; ++r)
      rows.push_back({"10.0." + std::to_string(section) + "." + std::to_string(r), "192.168.1." + std::to_string(r),
                      r % 2 ? "TCP" : "UDP", std::to_string(1000 + r * 37), std::to_string(20 + r)});
    push_table(doc, {"Source", "Destination", "Protocol", "Bytes", "Packets"}, rows);
  }
  return doc;
}

pdf::ReportDocument cjk_report(int distinct) {
  auto doc = latin_report(2);
  std::u32string han;
  // Steps of 37 give a different character each time. For 200 the last is 0x4E00 + 199 * 37 =
  // 0x6AC3; up to 568 characters stay within the CJK block that ends at 0x9FFF.
  for (int i = 0; i < distinct; ++i) han.push_back(static_cast<char32_t>(0x4E00 + i * 37));
  const std::string text = pdf::encode_utf8(han);
  push_heading(doc, "\xE4\xB8\xAD\xE6\x96\x87\xE6\xA0\x87\xE9\xA2\x98", 1);
  push_paragraph(doc, text);
  // The split is made on code points before encoding, so no UTF-8 sequence is cut in half. The
  // table repeats the paragraph's characters and adds no new ones.
  const std::size_t half = han.size() / 2;
  push_table(doc, {"Host", "Name"}, {{"10.0.0.1", pdf::encode_utf8(han.substr(0, half))},
                                     {"10.0.0.2", pdf::encode_utf8(han.substr(half))}});
  return doc;
}

void run(benchmark::State& state, const pdf::ReportDocument& doc) {
  std::size_t bytes = 0, pages = 0;
  for (auto _ : state) {
    auto pdf = pdf::build_pdf(doc);
    if (!pdf) {
      // Marking the run as failed does not leave the loop, hence the return, which also skips the
      // counters.
      state.SkipWithError(pdf::display_report_error(pdf.error()).c_str());
      return;
    }
    bytes = pdf->size();
    const std::string_view text(reinterpret_cast<const char*>(pdf->data()), pdf->size());
    pages = 0;
    // The slash after "/Page " keeps the "/Pages" tree node out of the count. It relies on another
    // key following the type directly.
    for (auto at = text.find("/Type /Page /"); at != std::string_view::npos; at = text.find("/Type /Page /", at + 1))
      ++pages;
    benchmark::DoNotOptimize(pdf->data());
  }
  state.SetItemsProcessed(state.iterations());
  // The counters describe the last iteration; the document is the same in each one.
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["pages"] = static_cast<double>(pages);
}

// The document is built before the timed loop starts. A smoke run shrinks it to a single section.
void BM_report_pdf_latin_20_pages(benchmark::State& state) { run(state, latin_report(tindraltest::bench_smoke() ? 1 : 20)); }
void BM_report_pdf_cjk_200(benchmark::State& state) { run(state, cjk_report(tindraltest::bench_smoke() ? 10 : 200)); }

BENCHMARK(BM_report_pdf_latin_20_pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_report_pdf_cjk_200)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace report_bench
