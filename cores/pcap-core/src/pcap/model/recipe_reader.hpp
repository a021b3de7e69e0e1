// The one reader of recipe files. A recipe file is outside input: it may be any bytes, any size, or not a file
// at all (a FIFO, a device behind a symbolic link), so the reader looks at what it opened before it reads.
//
// Saving is the other direction and needs nothing here beyond serialize_saved_recipe_file: the caller writes
// its bytes with the platform's atomic output file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pcap/model/recipe_file.hpp"
#include "pcap/result.hpp"

namespace pcap {

// The largest recipe file that is loaded: 64 MiB. Pipelines are a few kilobytes; the cap keeps a wrong pick
// in the load dialog from filling memory.
inline constexpr std::uint64_t kMaxRecipeFileBytes = std::uint64_t{64} << 20;

// Checks and reads a recipe file's bytes, in this order: the bytes must be UTF-8 ("stream did not contain valid
// UTF-8"); they must hold one recipe by deserialize_saved_recipe, with only JSON white space after it (the JSON
// reader's message " at line {} column {}"; a byte-order mark is refused); the tag must equal kRecipeSchema
// byte for byte ("Unsupported recipe schema '{}'." with the tag as read). Errors of kind InvalidData. Pure.
Result<SavedRecipeFile> parse_recipe_file(std::string_view bytes);

// Reads the recipe file at `path`, then parse_recipe_file of its bytes. The file is opened non-blocking and
// checked with fstat before any read, so a FIFO or a device never blocks the caller: anything but a regular
// file (symbolic links are followed) fails with "recipe file is not a regular file", and a file of more than
// kMaxRecipeFileBytes (also one that grows past it while being read) with "recipe file is larger than 64 MiB".
// Open and read failures come back with the operating system's text, kind Io. Never writes anything.
Result<SavedRecipeFile> read_recipe_file(const std::string& path);

}  // namespace pcap
