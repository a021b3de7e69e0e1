// The application's message catalog: the words of the screens, compiled from the JSON sources in
// app/catalogs/ by the kit's catalog generator at build time.
#pragma once

#include <string_view>

#include "app/app_catalog_keys.hpp"  // generated: the key lists and the table accessors
#include "i18n/catalog_format.hpp"

namespace tindral {

// The application catalog in language (`none` gives English): the 276-entry English table and its nine
// translations in Language order. Built wherever the application needs texts (status texts, panels), with
// the interface language of the moment. Copies two spans and a byte; never allocates.
zintu::Catalog app_catalog(zintu::Language language) noexcept;

// key, checked at compile time against the application catalog: app_key("status.idle") compiles, a key the
// catalog lacks does not.
consteval std::string_view app_key(std::string_view key) {
  return zintu::checked_catalog_key(catalog_keys::app, key);
}

}  // namespace tindral
