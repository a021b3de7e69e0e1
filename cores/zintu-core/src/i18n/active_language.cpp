/*
 * Keeps the interface language in two memory entries, a persisted code and an active byte.
 * Start-up weighs the stored code against the environment's candidates and writes the byte; a
 * change by set_language writes both and asks for a repaint; current_language reads the byte
 * alone.
 */
#include "i18n/active_language.hpp"

#include <optional>
#include <span>
#include <string>

#include "primitives/context.hpp"
#include "primitives/memory_entries.hpp"

namespace zintu {

namespace {

void resolve_from(KitContext& ctx, std::span<const std::string> candidates) {
  const std::optional<LanguageSelection> persisted = ctx.memory.read<LanguageSelection>(language_selection_id());
  std::optional<std::string_view> code;
  // The view points into `persisted`, which must therefore outlive the choice below.
  if (persisted) code = persisted->code;
  const Language chosen = choose_startup_language(code, candidates);
  ctx.memory.write(language_active_id(), ActiveLanguage{static_cast<std::uint8_t>(chosen)});
}

}  // namespace

void resolve_startup_language(KitContext& ctx, const EnvironmentReader& read_environment) {
  resolve_from(ctx, system_locale_candidates(read_environment));
}

void resolve_startup_language(KitContext& ctx) { resolve_from(ctx, system_locale_candidates()); }

void set_language(KitContext& ctx, Language language) {
  const std::string_view code = language_code(language);
  // An empty code marks a value that is no language; leaving here keeps both entries as they were.
  if (code.empty()) return;
  ctx.memory.write_persisted(language_selection_id(), LanguageSelection{std::string(code)});
  ctx.memory.write(language_active_id(), ActiveLanguage{static_cast<std::uint8_t>(language)});
  request_repaint(ctx);
}

Language current_language(const KitContext& ctx) {
  const ActiveLanguage active = ctx.memory.read_or(language_active_id(), ActiveLanguage{});
  const Language language = language_at(active.language);
  return language == Language::none ? Language::en : language;
}

}  // namespace zintu
