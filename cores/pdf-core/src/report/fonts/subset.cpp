/*
 * Subsets a font with HarfBuzz, then renumbers the result into the caller's glyph order. HarfBuzz
 * chooses its own glyph ids, so the plan is made apart from its execution: the plan's map yields a
 * permutation, and reorder_truetype or rebuild_cid_cff applies that to the finished bytes. The
 * input must be complete before the plan is created, because the plan is computed from it.
 */
#include "report/fonts/subset.hpp"

#include <hb-ot.h>
#include <hb-subset.h>

#include <memory>

#include "report/fonts/reorder.hpp"

namespace pdf {

namespace {

// These deleters let unique_ptr own HarfBuzz objects, so the early returns below release whatever
// was created before them.
struct InputDeleter { void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); } };
struct PlanDeleter { void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); } };
struct FaceDeleter { void operator()(hb_face_t* p) const { hb_face_destroy(p); } };
struct BlobDeleter { void operator()(hb_blob_t* p) const { hb_blob_destroy(p); } };

// Tables whose contents are indexed by glyph id and that the post-pass does not rewrite, plus the layout
// tables (whose closure would add glyphs) and the character map (stale after reordering; a CID font
// reaches its glyphs through CIDs, not through the cmap).
constexpr const char* kDroppedTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "hdmx", "LTSH",
                                          "VDMX", "vhea", "vmtx", "VORG", "COLR", "CPAL", "sbix", "CBDT", "CBLC",
                                          "EBDT", "EBLC", "EBSC", "SVG ", "cmap", "post", "morx", "mort", "kerx"};

ReportResult<std::vector<std::uint8_t>> subset_failed() {
  return report_fail(UnsupportedError{"could not subset bundled report font"});
}

}  // namespace

ReportResult<std::vector<std::uint8_t>> subset_report_font(hb_face_t* face, const std::vector<std::uint32_t>& order,
                                                           bool is_cff) {
  std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
  if (!input) return subset_failed();
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  for (std::uint32_t g : order) hb_set_add(glyphs, g);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : kDroppedTables) hb_set_add(dropped, hb_tag_from_string(tag, 4));
  // Desubroutinising makes each CFF charstring self-contained. The other flag keeps the outline of
  // glyph 0, which HarfBuzz would otherwise empty.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_DESUBROUTINIZE | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  // A font without variation axes gives a count of 0 and skips the loop. Pinning every axis leaves
  // a static font.
  unsigned axis_count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> axes(axis_count);
  hb_ot_var_get_axis_infos(face, 0, &axis_count, axes.data());
  for (unsigned i = 0; i < axis_count; ++i)
    if (!hb_subset_input_pin_axis_to_default(input.get(), face, axes[i].tag)) return subset_failed();

  std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(face, input.get()));
  if (!plan) return subset_failed();
  // The map belongs to the plan and must not be destroyed here.
  const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  const unsigned count = hb_map_get_population(old_to_new);

  // perm[final id] = HarfBuzz's id: the remapper's glyphs first, then what HarfBuzz added, in its order.
  std::vector<std::uint32_t> perm;
  // If order is {0, 40, 7} and glyph 7 is built from glyph 12, HarfBuzz numbers 0, 7, 12, 40 as 0,
  // 1, 2, 3. The loop over order then gives {0, 3, 1}, and the component's id 2 is appended: {0,
  // 3, 1, 2}.
  perm.reserve(count);
  std::vector<bool> placed(count, false);
  for (std::uint32_t g : order) {
    const hb_codepoint_t id = hb_map_get(old_to_new, g);
    // A repeated glyph in order fails here through placed, so perm holds each id once.
    if (id == HB_MAP_VALUE_INVALID || id >= count || placed[id]) return subset_failed();
    placed[id] = true;
    perm.push_back(id);
  }
  for (std::uint32_t id = 0; id < count; ++id)
    if (!placed[id]) perm.push_back(id);

  std::unique_ptr<hb_face_t, FaceDeleter> result(hb_subset_plan_execute_or_fail(plan.get()));
  if (!result) return subset_failed();
  // The font span below only views this blob's bytes, so the blob must live until the reordering
  // has read them.
  std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_face_reference_blob(result.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (!data || length == 0) return subset_failed();
  const std::span<const std::uint8_t> font(reinterpret_cast<const std::uint8_t*>(data), length);

  if (!is_cff) {
    auto program = reorder_truetype(font, perm);
    if (!program) return subset_failed();
    return std::move(*program);
  }
  // Parse the subset again and take its CFF table.
  std::unique_ptr<hb_face_t, FaceDeleter> reparsed(hb_face_create(blob.get(), 0));
  // perm covers exactly count ids, so a different glyph count would make it index the wrong
  // glyphs.
  if (hb_face_get_glyph_count(reparsed.get()) != count)
    return report_fail(UnsupportedError{"invalid bundled report font"});
  std::unique_ptr<hb_blob_t, BlobDeleter> cff(hb_face_reference_table(reparsed.get(), HB_TAG('C', 'F', 'F', ' ')));
  unsigned cff_length = 0;
  const char* cff_data = hb_blob_get_data(cff.get(), &cff_length);
  if (!cff_data || cff_length == 0) return report_fail(MissingStructureError{"subset CFF program"});
  auto program = rebuild_cid_cff({reinterpret_cast<const std::uint8_t*>(cff_data), cff_length}, perm);
  if (!program) return report_fail(UnsupportedError{"invalid bundled report font"});
  return std::move(*program);
}

}  // namespace pdf
