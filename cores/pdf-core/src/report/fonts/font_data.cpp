/*
 * Exposes two font byte arrays, defined elsewhere with C linkage, as read-only spans that point at
 * the arrays themselves without copying them.
 */
#include "report/fonts/font_data.hpp"

extern "C" {
extern const unsigned char pdf_report_inter_data[];
extern const std::uint64_t pdf_report_inter_size;
extern const unsigned char pdf_report_noto_data[];
extern const std::uint64_t pdf_report_noto_size;
}

namespace pdf {

std::span<const std::uint8_t> inter_font_data() { return {pdf_report_inter_data, pdf_report_inter_size}; }
std::span<const std::uint8_t> noto_cjk_font_data() { return {pdf_report_noto_data, pdf_report_noto_size}; }

}  // namespace pdf
