// Shared by the report engine's tests: the shared temporary folder and process runner (for the independent PDF
// checkers) under this namespace, and small builders of documents and PDFs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report/document.hpp"
#include "testing/process.hpp"
#include "testing/temp_dir.hpp"

namespace pdftest {

using tindraltest::run_process;
using tindraltest::TempDir;

// A whole file as bytes, and a file made of exactly these bytes.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// build_pdf that fails the test on a ReportError.
std::vector<std::uint8_t> build_or_fail(const pdf::ReportDocument& document);

// The PDF's text as a string (for byte scans).
inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A grayscale page as pdftoppm renders it at 72 dpi: one byte per pixel, rows from the top.
struct GrayPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Pixels darker than mid gray in rows [top, bottom) of the image.
  std::size_t dark_pixels(int top, int bottom) const;
};
// Renders every page of a PDF file; fails the test when pdftoppm fails.
std::vector<GrayPage> render_pages(const std::filesystem::path& pdf_file);

}  // namespace pdftest
