// The kit's embedded fonts as FreeType, the rasteriser the kit draws with, reads them: three static Inter
// weights cut from the variable font with every glyph and code point, DejaVu Sans Mono, and the licences.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <span>
#include <string>
#include <vector>

#include "font_data/font_data.hpp"

namespace kit_font_data_test {

namespace {

// One FreeType library and face over embedded bytes.
class Face {
 public:
  explicit Face(std::span<const std::uint8_t> data) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Memory_Face(library_, data.data(), static_cast<FT_Long>(data.size()), 0, &face_), 0);
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }

  // Every code point of the face's Unicode map with its glyph index.
  std::map<FT_ULong, FT_UInt> code_points() const {
    std::map<FT_ULong, FT_UInt> map;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face_, &glyph); glyph != 0; c = FT_Get_Next_Char(face_, c, &glyph)) {
      map[c] = glyph;
    }
    return map;
  }

  // The unscaled outline points of a character's glyph.
  std::vector<std::pair<FT_Pos, FT_Pos>> outline(FT_ULong c) const {
    std::vector<std::pair<FT_Pos, FT_Pos>> points;
    if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return points;
    const FT_Outline& o = face_->glyph->outline;
    for (int i = 0; i < o.n_points; ++i) points.emplace_back(o.points[i].x, o.points[i].y);
    return points;
  }

  FT_Fixed advance(FT_ULong c) const {
    FT_Fixed advance = -1;
    FT_Get_Advance(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_SCALE, &advance);
    return advance;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

struct Instance {
  std::span<const std::uint8_t> data;
  int weight;
  FT_Fixed n_advance;  // font units of 2048 to the em
};

std::vector<Instance> inter_instances() {
  return {{font_data::inter_400(), 400, 1210}, {font_data::inter_500(), 500, 1232},
          {font_data::inter_600(), 600, 1253}};
}

TEST(KitFontData, InterInstancesAreStaticFontsOfTheirWeights) {
  const Face variable(font_data::inter_variable());
  ASSERT_NE(variable.get(), nullptr);
  ASSERT_TRUE(FT_HAS_MULTIPLE_MASTERS(variable.get()));
  const auto variable_map = variable.code_points();
  for (const auto& instance : inter_instances()) {
    SCOPED_TRACE(instance.weight);
    const Face face(instance.data);
    ASSERT_NE(face.get(), nullptr);
    EXPECT_FALSE(FT_HAS_MULTIPLE_MASTERS(face.get()));  // no fvar, so the weight cannot drift at run time
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(os2->usWeightClass, instance.weight);
    EXPECT_EQ(face.advance('n'), instance.n_advance);
    EXPECT_EQ(face.get()->units_per_EM, 2048);
    // Every glyph kept, and every code point mapped to the same glyph as in the variable font.
    EXPECT_EQ(face.get()->num_glyphs, variable.get()->num_glyphs);
    EXPECT_EQ(face.code_points(), variable_map);
  }
}

TEST(KitFontData, InterWeightsHaveDifferentOutlines) {
  const auto instances = inter_instances();
  const Face regular(instances[0].data);
  const Face medium(instances[1].data);
  const Face semibold(instances[2].data);
  for (FT_ULong c : {FT_ULong('n'), FT_ULong('a'), FT_ULong('W'), FT_ULong(0x0416)}) {  // U+0416 Cyrillic Zhe
    SCOPED_TRACE(c);
    const auto r = regular.outline(c);
    const auto m = medium.outline(c);
    const auto s = semibold.outline(c);
    ASSERT_FALSE(r.empty());
    // The same drawing, so the same points, at different positions.
    EXPECT_EQ(r.size(), m.size());
    EXPECT_EQ(m.size(), s.size());
    EXPECT_NE(r, m);
    EXPECT_NE(m, s);
    EXPECT_NE(r, s);
  }
}

TEST(KitFontData, DejaVuSansMonoIsTheMonospaceFace) {
  const Face mono(font_data::dejavu_sans_mono());
  ASSERT_NE(mono.get(), nullptr);
  EXPECT_STREQ(mono.get()->family_name, "DejaVu Sans Mono");
  EXPECT_STREQ(mono.get()->style_name, "Book");
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(mono.get()));
  EXPECT_EQ(mono.advance('i'), mono.advance('W'));
  EXPECT_EQ(mono.advance(0x0416), mono.advance('W'));
}

TEST(KitFontData, LicenceTextsOfTheThreeFamiliesAreEmbedded) {
  struct Case {
    std::string_view text;
    const char* names;
    const char* licence;
  } cases[] = {
      {font_data::inter_licence(), "The Inter Project Authors", "SIL OPEN FONT LICENSE Version 1.1"},
      {font_data::noto_cjk_licence(), "Google", "SIL OPEN FONT LICENSE Version 1.1"},
      {font_data::dejavu_licence(), "Bitstream", "bitstream-vera"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.text.find(c.names), std::string_view::npos) << c.text.substr(0, 200);
    EXPECT_NE(c.text.find(c.licence), std::string_view::npos) << c.text.substr(0, 200);
  }
}

}  // namespace

}  // namespace kit_font_data_test
