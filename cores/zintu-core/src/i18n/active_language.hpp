// The interface language of a GUI context: the active language (a temporary memory entry, one byte) and the
// user's choice that survives a restart (a persisted entry, the language's code), the start-up choice between
// them and the environment, and the reader every catalog lookup asks.
//
// UI thread only, like every memory access of the context.
#pragma once

#include "i18n/catalog_language.hpp"
#include "i18n/language.hpp"

namespace zintu {

class KitContext;

// Chooses the start-up language and makes it active: the persisted code when parse_locale_tag accepts it,
// else the first environment candidate it accepts, else English. Writes the active byte only: the persisted
// code stays as it was, an unparsable one included. Requests no repaint.
void resolve_startup_language(KitContext& ctx, const EnvironmentReader& read_environment);
// The same over the process environment.
void resolve_startup_language(KitContext& ctx);

// Makes the language active and persists its code (code first, then the active byte, with nothing between),
// then requests one repaint so that every panel is drawn again in it. `none` is not a language: passing it
// changes nothing.
void set_language(KitContext& ctx, Language language);

// The active language; English when none is stored (before the first resolve_startup_language or
// set_language). Never `none`.
Language current_language(const KitContext& ctx);

}  // namespace zintu
