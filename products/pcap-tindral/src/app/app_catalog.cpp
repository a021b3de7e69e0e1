/*
 * Joins the base table and its translations into one language's catalog.
 */
#include "app/app_catalog.hpp"

namespace tindral {

zintu::Catalog app_catalog(zintu::Language language) noexcept {
  return zintu::make_catalog(app_base_table(), app_translation_tables(), language);
}

}  // namespace tindral
