/*
 * Builds a report with only a title and shows the error text on failure.
 */
#include <gtest/gtest.h>
#include "report/document.hpp"
TEST(Smoke, Builds) {
  auto d = pdf::new_report("Hello");
  auto r = pdf::build_pdf(d);
  ASSERT_TRUE(r) << pdf::display_report_error(r.error());
}
