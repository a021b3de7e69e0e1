// FNV-1a over the bytes of each id form (a leading form byte keeps the forms apart), then a 64-bit finaliser
// (the one of MurmurHash3) so that ids that differ in one byte differ in every bit.
#include "primitives/ids.hpp"

namespace zintu {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// The form bytes: each id form hashes its own leading byte first.
enum Form : unsigned char { kText = 1, kTextIndex = 2, kParentText = 3, kDerived = 4 };

struct Fnv {
  std::uint64_t h = kFnvOffset;
  void byte(unsigned char b) noexcept {
    h ^= b;
    h *= kFnvPrime;
  }
  void bytes(std::string_view s) noexcept {
    for (char c : s) byte(static_cast<unsigned char>(c));
  }
  void u64(std::uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  WidgetId finish() const noexcept { return finalise_id(h); }
};

}  // namespace

WidgetId finalise_id(std::uint64_t state) noexcept {
  std::uint64_t x = state;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x == 0 ? 1 : x;
}

WidgetId hash_id_str(std::string_view text) noexcept {
  Fnv f;
  f.byte(kText);
  f.bytes(text);
  return f.finish();
}

WidgetId id_of_text_and_index(std::string_view text, std::uint64_t n) noexcept {
  Fnv f;
  f.byte(kTextIndex);
  f.u64(text.size());
  f.bytes(text);
  f.u64(n);
  return f.finish();
}

WidgetId id_of_parent_and_text(WidgetId parent, std::string_view text) noexcept {
  Fnv f;
  f.byte(kParentText);
  f.u64(parent);
  f.bytes(text);
  return f.finish();
}

WidgetId derive_child_id(WidgetId parent, WidgetId child) noexcept {
  Fnv f;
  f.byte(kDerived);
  f.u64(parent);
  f.u64(child);
  return f.finish();
}

std::uint32_t to_imgui_id(WidgetId id) noexcept {
  const auto folded = static_cast<std::uint32_t>(id ^ (id >> 32));
  return folded == 0 ? 1u : folded;
}

}  // namespace zintu
