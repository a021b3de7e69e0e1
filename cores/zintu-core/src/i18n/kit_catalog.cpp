/*
 * Joins the generated kit tables with a language; the context overloads ask current_language on
 * each call, and nothing is cached here.
 */
#include "i18n/kit_catalog.hpp"

#include "i18n/active_language.hpp"

namespace zintu {

Catalog kit_catalog(Language language) noexcept {
  return make_catalog(kit_base_table(), kit_translation_tables(), language);
}

Catalog kit_catalog(const KitContext& ctx) { return kit_catalog(current_language(ctx)); }

std::string_view kit_tr(const KitContext& ctx, std::string_view key) { return kit_catalog(ctx).tr(key); }

}  // namespace zintu
