#include "i18n/kit_catalog.hpp"

namespace zintu {

Catalog kit_catalog(Language language) noexcept {
  return make_catalog(kit_base_table(), kit_translation_tables(), language);
}

}  // namespace zintu
