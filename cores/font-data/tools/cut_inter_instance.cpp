// Cuts one static instance out of Inter Variable with hb-subset, at build time:
//
//   cut_inter_instance IN.ttf WEIGHT OUT.ttf
//
// Every glyph, every code point mapping, every layout feature and every name is kept; the "wght" axis is
// pinned to WEIGHT and "opsz" to 14, so the result has no variation tables and HarfBuzz writes the outlines,
// advances and usWeightClass of that weight. A font with any other axis is refused, because an unpinned
// axis would leave a variable font behind. On any failure the tool prints why on standard error and exits
// with status 1; it never leaves a partial OUT behind. The build checks OUT against its pinned SHA-256.
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float kOpticalSize = 14.0f;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "cut_inter_instance: %s\n", message.c_str());
  std::exit(1);
}

// Pins every axis of the face; refuses an axis other than wght and opsz, or a value outside an axis's range.
void pin_axes(hb_subset_input_t* input, hb_face_t* face, float weight) {
  const unsigned count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> axes(count);
  unsigned filled = count;
  hb_ot_var_get_axis_infos(face, 0, &filled, axes.data());
  bool has_weight = false;
  for (unsigned i = 0; i < filled; ++i) {
    const auto& axis = axes[i];
    float value = 0;
    if (axis.tag == HB_TAG('w', 'g', 'h', 't')) {
      value = weight;
      has_weight = true;
    } else if (axis.tag == HB_TAG('o', 'p', 's', 'z')) {
      value = kOpticalSize;
    } else {
      char tag[5] = {};
      hb_tag_to_string(axis.tag, tag);
      fail(std::string("unexpected variation axis ") + tag);
    }
    if (value < axis.min_value || value > axis.max_value) fail("axis value outside the font's range");
    if (!hb_subset_input_pin_axis_location(input, face, axis.tag, value)) fail("cannot pin an axis");
  }
  if (!has_weight) fail("the font has no wght axis");
}

// Clears a set of the subset input, then inverts it: "everything" for features, scripts, names, languages.
void keep_all(hb_subset_input_t* input, hb_subset_sets_t which) {
  hb_set_t* set = hb_subset_input_set(input, which);
  hb_set_clear(set);
  hb_set_invert(set);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: cut_inter_instance IN.ttf WEIGHT OUT.ttf");
  char* end = nullptr;
  const float weight = std::strtof(argv[2], &end);
  if (end == argv[2] || *end != '\0') fail(std::string("not a weight: ") + argv[2]);

  hb_blob_t* blob = hb_blob_create_from_file_or_fail(argv[1]);
  if (blob == nullptr) fail(std::string("cannot read ") + argv[1]);
  hb_face_t* face = hb_face_create(blob, 0);
  const unsigned glyphs = hb_face_get_glyph_count(face);
  if (glyphs == 0) fail(std::string(argv[1]) + " is not a font");

  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) fail("out of memory");
  hb_set_add_range(hb_subset_input_glyph_set(input), 0, glyphs - 1);
  hb_face_collect_unicodes(face, hb_subset_input_unicode_set(input));
  keep_all(input, HB_SUBSET_SETS_LAYOUT_FEATURE_TAG);
  keep_all(input, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG);
  keep_all(input, HB_SUBSET_SETS_NAME_ID);
  keep_all(input, HB_SUBSET_SETS_NAME_LANG_ID);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE | HB_SUBSET_FLAGS_GLYPH_NAMES);
  pin_axes(input, face, weight);

  hb_face_t* cut = hb_subset_or_fail(face, input);
  if (cut == nullptr) fail("hb-subset failed");
  if (hb_face_get_glyph_count(cut) != glyphs) fail("the instance lost glyphs");
  hb_blob_t* fvar = hb_face_reference_table(cut, HB_TAG('f', 'v', 'a', 'r'));
  const bool still_variable = hb_blob_get_length(fvar) != 0;
  hb_blob_destroy(fvar);
  if (still_variable) fail("the instance still has an fvar table");

  hb_blob_t* result = hb_face_reference_blob(cut);
  unsigned length = 0;
  const char* data = hb_blob_get_data(result, &length);
  const std::string tmp = std::string(argv[3]) + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(data, 1, length, out) == length;
  const bool closed = out != nullptr && std::fclose(out) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), argv[3]) != 0) {
    std::remove(tmp.c_str());
    fail(std::string("cannot write ") + argv[3]);
  }

  hb_blob_destroy(result);
  hb_face_destroy(cut);
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return 0;
}
