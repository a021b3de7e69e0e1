// The report fonts carried in the program, and the build-time preparation that checks them.
#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include "report/fonts/font_data.hpp"
#include "report_test_support.hpp"

namespace font_data_test {

namespace {

using namespace pdf;

// The blob only borrows the font bytes, so they must stay alive until the face and blob are
// released. The name is cut to fit the 128-byte buffer, and the returned string is a copy of it.
std::string version_string(std::span<const std::uint8_t> data, unsigned* upem) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  char text[128] = {};
  unsigned length = sizeof text;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_VERSION_STRING, hb_language_from_string("en", -1), &length, text);
  *upem = hb_face_get_upem(face);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return text;
}

TEST(ReportFontData, EmbeddedFontsAreThePinnedFiles) {
  const auto inter = inter_font_data();
  const auto noto = noto_cjk_font_data();
  EXPECT_EQ(inter.size(), 879708u);
  EXPECT_EQ(noto.size(), 16437340u);
  // The tag contains zero bytes, so its length is given explicitly; without it the string would
  // end before the first character.
  EXPECT_EQ(std::string(inter.begin(), inter.begin() + 4), std::string("\0\1\0\0", 4));  // TrueType outlines
  EXPECT_EQ(std::string(noto.begin(), noto.begin() + 4), "OTTO");                       // CFF outlines
  unsigned upem = 0;
  EXPECT_EQ(version_string(inter, &upem), "Version 4.001;git-9221beed3");
  EXPECT_EQ(upem, 2048u);
  EXPECT_EQ(version_string(noto, &upem), "Version 2.004;hotconv 1.0.118;makeotfexe 2.5.65603");
  EXPECT_EQ(upem, 1000u);
}

// Runs the preparation script with the configured inputs, varying only the package and the output
// directory, so a failure can be traced to the package.
tindraltest::ProcessOutput prepare(const std::string& package, const std::filesystem::path& out) {
  return pdftest::run_process({REPORT_FONT_PYTHON, REPORT_FONT_SCRIPT, "--digests", REPORT_FONT_DIGESTS,
                               "--inter-package", package, "--noto-collection", REPORT_NOTO_COLLECTION,
                               "--noto-copyright", REPORT_NOTO_COPYRIGHT, "--out", out.string()});
}

TEST(ReportFontData, PreparationRefusesACorruptedOrMissingInput) {
  pdftest::TempDir dir;
  auto package = pdftest::read_file(REPORT_INTER_PACKAGE);
  // Makes sure the package was really read, and keeps the middle index below in range. Flipping
  // one bit there leaves the size unchanged, so the damage shows in the content alone.
  ASSERT_GT(package.size(), 1000u);
  package[package.size() / 2] ^= 0x01;
  const auto corrupted = dir.path() / "inter-ui-4.1.1.tgz";
  pdftest::write_file(corrupted, package);
  const auto out = dir.path() / "out";
  const auto r = prepare(corrupted.string(), out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(corrupted.string() + ": SHA-256 mismatch: expected "
                       "e392e4d71f18a7c1f23dfecd833d68fa05eeab41862686584e80fd2b5d87e9c0, got "),
            std::string::npos)
      << r.err;
  // A refused package must not leave a font behind that a later step could pick up.
  EXPECT_FALSE(std::filesystem::exists(out / "InterVariable.ttf"));

  // An absent package has its own message, which tells the user what to run, and the same exit
  // status as a damaged one.
  const auto missing = prepare((dir.path() / "absent.tgz").string(), out);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("absent.tgz is missing; run scripts/setup"), std::string::npos) << missing.err;
}

}  // namespace

}  // namespace font_data_test
