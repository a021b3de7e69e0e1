// The kit's own message catalog (window controls, select, number field, menus of the kit's vocabulary),
// compiled from the JSON sources in i18n/catalogs/kit/ by the catalog generator at build time.
#pragma once

#include <string_view>

#include "i18n/catalog_format.hpp"
#include "i18n/kit_catalog_keys.hpp"  // generated: the key lists and the table accessors

namespace zintu {

class KitContext;

// The kit catalog in language (`none` gives English): the 121-entry English table and its nine
// translations. Copies two spans and a byte; never allocates.
Catalog kit_catalog(Language language) noexcept;

// The kit catalog in the context's current language (current_language).
Catalog kit_catalog(const KitContext& ctx);

// The kit's text of key in the context's current language: kit_catalog(ctx).tr(key), so it falls back to
// English and then to the key. Serves the kit's fixed texts (the number field's hint, the window controls).
// The result may be the caller's key: never pass a temporary string.
std::string_view kit_tr(const KitContext& ctx, std::string_view key);

// key, checked at compile time against the kit catalog: kit_key("window.close") compiles, a key the catalog
// lacks does not.
consteval std::string_view kit_key(std::string_view key) { return checked_catalog_key(catalog_keys::kit, key); }

}  // namespace zintu
