// The residual search's identifier tables and its walk over one packet's bytes.
//
// Sections: Characters · Tables · Identifier set · Search.
#include "pcap/privacy/inventory/residual.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <cstring>
#include <optional>

#include "pcap/editing/scrub_text.hpp"
#include "pcap/net/vlan.hpp"
#include "pcap/text/address_text.hpp"

namespace pcap {

namespace {

// [SECTION] Characters

constexpr std::size_t kLongestName = 253;  // as text; its wire form then takes 255 bytes
constexpr std::size_t kLongestWireName = 255;

// One table of character classes serves every walk: a run of a class is found with one lookup per byte.
enum CharClass : std::uint8_t {
  kLabel = 1,      // letters, digits, "-" and "_": the characters of a DNS label
  kSeparator = 2,  // "." and "@": where a name may start or end inside a run of name characters
  kNameRun = 4,    // labels, separators and "+" (of an e-mail's local part)
  kDigit = 8,
  kHex = 16,
  kAddressRun = 32,  // hexadecimal digits, ":", "." and "-": every text form of an address
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> c{};
  for (unsigned b = 0; b < 256; ++b) {
    const bool digit = b >= '0' && b <= '9';
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    const bool hex = digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
    const bool label = digit || letter || b == '-' || b == '_';
    const bool separator = b == '.' || b == '@';
    std::uint8_t v = 0;
    if (label) v |= kLabel;
    if (separator) v |= kSeparator;
    if (label || separator || b == '+') v |= kNameRun;
    if (digit) v |= kDigit;
    if (hex) v |= kHex;
    if (hex || b == ':' || b == '.' || b == '-') v |= kAddressRun;
    c[b] = v;
  }
  return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

bool is(std::uint8_t c, CharClass cls) noexcept { return (kClasses[c] & cls) != 0; }
unsigned hex_digit_value(std::uint8_t c) noexcept {
  if (is(c, kDigit)) return c - '0';
  return static_cast<unsigned>(ascii_fold(c) - 'a' + 10);
}

// FNV-1a over the folded text, then a finaliser that spreads it over the table's low bits. The fold is part of
// every step, so the search can hash packet bytes as it walks them.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
std::uint64_t fnv_step(std::uint64_t h, std::uint8_t c) noexcept { return (h ^ ascii_fold(c)) * kFnvPrime; }
std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}
// The name table keeps the upper 56 bits and the kinds in the low byte; bit 63 keeps a fingerprint non-zero.
constexpr std::uint64_t kFingerprintMask = ~std::uint64_t{0xFF};
std::uint64_t finish_fingerprint(std::uint64_t h) noexcept { return (mix64(h) & kFingerprintMask) | (1ull << 63); }

constexpr std::uint8_t kFullNameBit = 0x80;  // the entry is a name of the set, not only a parent domain
constexpr std::uint8_t kind_bit(LeakKind kind) noexcept {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}
constexpr std::uint8_t kNameKinds =
    kind_bit(LeakKind::Email) | kind_bit(LeakKind::HttpHost) | kind_bit(LeakKind::TlsSni) | kind_bit(LeakKind::DnsHost);

// Four groups of one to three decimal digits up to 255 joined by ".", from `at`; the end of the quad, or none.
std::optional<std::size_t> read_dotted_quad(std::span<const std::uint8_t> b, std::size_t at, std::size_t end,
                                            std::array<std::uint8_t, 4>& address) noexcept {
  std::size_t p = at;
  for (std::size_t g = 0; g < 4; ++g) {
    if (g > 0) {
      if (p >= end || b[p] != '.') return std::nullopt;
      ++p;
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (p < end && is(b[p], kDigit) && digits < 4) {
      value = value * 10 + (b[p] - '0');
      ++digits;
      ++p;
    }
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    address[g] = static_cast<std::uint8_t>(value);
  }
  return p;
}

// [SECTION] Tables

std::uint64_t slot_hash(std::uint32_t key) noexcept { return mix64(key); }
std::uint64_t slot_hash(std::uint64_t key) noexcept { return mix64(key); }
std::uint64_t slot_hash(const std::array<std::uint64_t, 2>& key) noexcept { return mix64(key[0] ^ mix64(key[1])); }

template <class Key>
bool is_free(const Key& key) noexcept {
  return key == Key{};
}

// Open addressing with linear probing, at most three quarters full, so a table holds between 3/8 and 3/4 of its
// slots: at most 8/3 slots per key.
template <class Key, class Same>
Key* probe(std::vector<Key>& slots, const Key& key, std::uint64_t hash, Same same) noexcept {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (is_free(slots[i]) || same(slots[i], key)) return &slots[i];
  }
}

template <class Key, class Same>
const Key* find(const std::vector<Key>& slots, const Key& key, std::uint64_t hash, Same same) noexcept {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (is_free(slots[i])) return nullptr;
    if (same(slots[i], key)) return &slots[i];
  }
}

// Inserts the key (or finds it) and gives its slot; grows the table first when it would pass three quarters.
template <class Key, class Same, class Hash>
Key* insert(std::vector<Key>& slots, std::size_t& count, const Key& key, Same same, Hash hash_of) {
  if (slots.empty() || (count + 1) * 4 > slots.size() * 3) {
    std::vector<Key> grown(slots.empty() ? 16 : slots.size() * 2);
    for (const Key& old : slots) {
      if (!is_free(old)) *probe(grown, old, hash_of(old), same) = old;
    }
    slots = std::move(grown);
  }
  Key* slot = probe(slots, key, hash_of(key), same);
  if (is_free(*slot)) {
    *slot = key;
    ++count;
  }
  return slot;
}

const auto kSameKey = [](const auto& a, const auto& b) { return a == b; };
const auto kSameName = [](std::uint64_t a, std::uint64_t b) {
  return (a & kFingerprintMask) == (b & kFingerprintMask);
};
// A fingerprint's low byte holds the kinds; its upper bits are already mixed. The filter takes other bits.
std::uint64_t name_slot_hash(std::uint64_t entry) noexcept { return entry >> 8; }
std::uint64_t name_filter_bit(std::uint64_t fingerprint) noexcept { return fingerprint >> 32; }

std::uint64_t mac_key(std::span<const std::uint8_t> six) noexcept {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 6; ++i) key = (key << 8) | six[i];
  return key;
}
std::array<std::uint64_t, 2> ipv6_key(std::span<const std::uint8_t> sixteen) noexcept {
  std::array<std::uint64_t, 2> key{};
  for (std::size_t i = 0; i < 8; ++i) key[0] = (key[0] << 8) | sixteen[i];
  for (std::size_t i = 8; i < 16; ++i) key[1] = (key[1] << 8) | sixteen[i];
  return key;
}

// A name as the set keeps it: no port, no final dot, only name characters, at most 253 of them, not an address.
std::optional<std::string_view> name_form(LeakKind kind, std::string_view text) {
  if ((kind_bit(kind) & kNameKinds) == 0) return std::nullopt;
  if (kind == LeakKind::HttpHost) {
    if (text.starts_with('[')) return std::nullopt;  // an IPv6 literal
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) text = text.substr(0, colon);
  }
  while (text.ends_with('.')) text.remove_suffix(1);
  if (text.empty() || text.size() > kLongestName || is(static_cast<std::uint8_t>(text.front()), kSeparator)) {
    return std::nullopt;
  }
  for (const char c : text) {
    if (!is(static_cast<std::uint8_t>(c), kNameRun)) return std::nullopt;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::array<std::uint8_t, 4> literal{};
  if (read_dotted_quad(bytes, 0, bytes.size(), literal) == bytes.size()) return std::nullopt;
  return text;
}

// The parent domain that a name of three labels or more brings into the set, unless it is a public-suffix-like
// pair ("co.uk", "com.au") or a service label's ("_tcp.local"), which name no one.
std::optional<std::string_view> parent_domain(LeakKind kind, std::string_view name) {
  if (kind == LeakKind::Email || name.find('@') != std::string_view::npos) return std::nullopt;
  if (std::count(name.begin(), name.end(), '.') < 2) return std::nullopt;
  const std::string_view parent = name.substr(name.find('.') + 1);
  if (parent.starts_with('_') || parent.starts_with('.')) return std::nullopt;
  const std::size_t dot = parent.find('.');
  if (parent.find('.', dot + 1) == std::string_view::npos) {
    const std::string_view second = parent.substr(0, dot);
    const std::string_view top = parent.substr(dot + 1);
    static constexpr std::string_view kSecondLevels[] = {"ac", "co", "com", "edu", "gob", "go", "gov",
                                                         "mil", "ne", "net", "or", "org"};
    if (top.size() == 2 && std::find(std::begin(kSecondLevels), std::end(kSecondLevels), second) !=
                               std::end(kSecondLevels)) {
      return std::nullopt;
    }
  }
  return parent;
}

}  // namespace

std::uint64_t residual_name_fingerprint(std::string_view text) noexcept {
  std::uint64_t h = kFnvOffset;
  for (const char c : text) h = fnv_step(h, static_cast<std::uint8_t>(c));
  return finish_fingerprint(h);
}

std::uint64_t residual_identifier_fingerprint(LeakKind kind, std::string_view text) {
  const std::optional<std::string_view> name = name_form(kind, text);
  return name ? residual_name_fingerprint(*name) : 0;
}

// [SECTION] Identifier set

ResidualIdentifiers::ResidualIdentifiers() = default;

void ResidualIdentifiers::mark_first(FirstBytes& bits, std::uint8_t a, std::uint8_t b) noexcept {
  const unsigned v = (unsigned{a} << 8) | b;
  bits[v >> 6] |= std::uint64_t{1} << (v & 63);
  any_first_[v >> 6] |= std::uint64_t{1} << (v & 63);
  const auto held = first_bytes_.begin() + std::min<std::size_t>(first_byte_count_, kFewFirstBytes);
  if (std::find(first_bytes_.begin(), held, a) != held) return;
  if (first_byte_count_ < kFewFirstBytes) first_bytes_[first_byte_count_] = a;
  if (first_byte_count_ <= kFewFirstBytes) ++first_byte_count_;
}

void ResidualIdentifiers::add_ipv4(std::span<const std::uint8_t, 4> address) {
  std::uint32_t key = 0;
  std::memcpy(&key, address.data(), 4);
  if (key == 0) return;
  insert(ipv4_.slots, ipv4_.count, key, kSameKey, [](std::uint32_t k) { return slot_hash(k); });
  mark_first(ipv4_first_, address[0], address[1]);
}

void ResidualIdentifiers::add_mac(std::span<const std::uint8_t, 6> address) {
  const std::uint64_t key = mac_key(address);
  if (key == 0) return;
  insert(mac_.slots, mac_.count, key, kSameKey, [](std::uint64_t k) { return slot_hash(k); });
  mark_first(mac_first_, address[0], address[1]);
}

void ResidualIdentifiers::add_ipv6(std::span<const std::uint8_t, 16> address) {
  const std::array<std::uint64_t, 2> key = ipv6_key(address);
  if (is_free(key)) return;
  insert(ipv6_.slots, ipv6_.count, key, kSameKey, [](const std::array<std::uint64_t, 2>& k) { return slot_hash(k); });
  mark_first(ipv6_first_, address[0], address[1]);
}

void ResidualIdentifiers::add_fingerprint(std::uint64_t fingerprint, std::uint8_t kinds) {
  const std::size_t slots_before = names_.slots.size();
  std::uint64_t* slot =
      insert(names_.slots, names_.count, fingerprint, kSameName, [](std::uint64_t k) { return name_slot_hash(k); });
  if ((kinds & kFullNameBit) != 0 && (*slot & kFullNameBit) == 0) ++names_added_;
  *slot |= kinds;
  // The filter has a bit per slot: built again whenever the table grows, else the new fingerprint's bit set.
  const auto set_bit = [this](std::uint64_t f) {
    const std::uint64_t bit = name_filter_bit(f) & (names_.slots.size() - 1);
    name_filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  };
  if (names_.slots.size() != slots_before) {
    name_filter_.assign(std::max<std::size_t>(1, names_.slots.size() / 64), 0);
    for (const std::uint64_t entry : names_.slots) {
      if (!is_free(entry)) set_bit(entry);
    }
  } else {
    set_bit(fingerprint);
  }
}

void ResidualIdentifiers::add_name(LeakKind kind, std::string_view text) {
  const std::optional<std::string_view> name = name_form(kind, text);
  if (!name) return;
  add_fingerprint(residual_name_fingerprint(*name), static_cast<std::uint8_t>(kind_bit(kind) | kFullNameBit));
  longest_name_ = std::max(longest_name_, name->size());
  shortest_name_ = std::min(shortest_name_, name->size());
  if (const std::optional<std::string_view> parent = parent_domain(kind, *name)) {
    add_fingerprint(residual_name_fingerprint(*parent), kind_bit(kind));
    shortest_name_ = std::min(shortest_name_, parent->size());
  }
}

std::size_t ResidualIdentifiers::memory_bytes() const noexcept {
  return sizeof(*this) + ipv4_.slots.capacity() * sizeof(std::uint32_t) +
         mac_.slots.capacity() * sizeof(std::uint64_t) + ipv6_.slots.capacity() * sizeof(std::array<std::uint64_t, 2>) +
         names_.slots.capacity() * sizeof(std::uint64_t) + name_filter_.capacity() * sizeof(std::uint64_t);
}

bool ResidualIdentifiers::has_ipv4(std::uint32_t address) const noexcept {
  return address != 0 && find(ipv4_.slots, address, slot_hash(address), kSameKey) != nullptr;
}

bool ResidualIdentifiers::has_mac(std::uint64_t address) const noexcept {
  return address != 0 && find(mac_.slots, address, slot_hash(address), kSameKey) != nullptr;
}

bool ResidualIdentifiers::has_ipv6(std::uint64_t high, std::uint64_t low) const noexcept {
  const std::array<std::uint64_t, 2> key{high, low};
  return !is_free(key) && find(ipv6_.slots, key, slot_hash(key), kSameKey) != nullptr;
}

bool ResidualIdentifiers::name_may_be(std::uint64_t fingerprint) const noexcept {
  if (name_filter_.empty()) return false;
  const std::uint64_t bit = name_filter_bit(fingerprint) & (names_.slots.size() - 1);
  return (name_filter_[bit >> 6] >> (bit & 63)) & 1u;
}

std::uint8_t ResidualIdentifiers::name_kinds(std::uint64_t fingerprint) const noexcept {
  if (!name_may_be(fingerprint)) return 0;
  const std::uint64_t* slot = find(names_.slots, fingerprint, name_slot_hash(fingerprint), kSameName);
  return slot == nullptr ? 0 : static_cast<std::uint8_t>(*slot & kNameKinds);
}

// [SECTION] Search

namespace {

// The name kind a hit reports: of the kinds the name was found as, a wire-form hit prefers the DNS name, every
// other the lowest kind.
LeakKind hit_kind(std::uint8_t kinds, ResidualForm form) noexcept {
  if (form == ResidualForm::Wire && (kinds & kind_bit(LeakKind::DnsHost)) != 0) return LeakKind::DnsHost;
  return static_cast<LeakKind>(std::countr_zero(static_cast<unsigned>(kinds)));
}

std::string text_of(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Sixteen bytes compared at once (the compiler's generic vectors: SSE2 on x86-64, NEON on ARM).
using Block = std::uint8_t __attribute__((vector_size(16)));
Block splat(std::uint8_t value) noexcept {
  Block block{};
  return block + value;
}
Block load_block(const std::uint8_t* at) noexcept {
  Block block;
  std::memcpy(&block, at, 16);
  return block;
}
// Each lane of a comparison is all ones or zero: whether every lane, or any lane, is set.
template <class Mask>
bool all_lanes(const Mask& mask) noexcept {
  std::array<std::uint64_t, 2> lanes;
  std::memcpy(lanes.data(), &mask, 16);
  return (lanes[0] & lanes[1]) == ~std::uint64_t{0};
}
template <class Mask>
bool any_lane(const Mask& mask) noexcept {
  std::array<std::uint64_t, 2> lanes;
  std::memcpy(lanes.data(), &mask, 16);
  return (lanes[0] | lanes[1]) != 0;
}

class PacketSearch {
 public:
  PacketSearch(const ResidualIdentifiers& ids, std::span<const std::uint8_t> bytes, std::size_t from,
               const std::function<void(const ResidualHit&)>& visit)
      : ids_(ids), b_(bytes), visit_(visit), from_(from), wire_spans_(reused_spans().first),
        separators_(reused_spans().second) {
    wire_spans_.clear();
  }

  // Three tight walks over the bytes: address bytes at every offset; wire-form names before each zero byte (and
  // the packet's end), where they must end; the runs of name characters and of address-text characters. The
  // wire-form hits are known before the text walk, which leaves out a text-form name inside one.
  void run() {
    const bool addresses = ids_.ipv4_count() + ids_.mac_count() + ids_.ipv6_count() > 0;
    const bool names = ids_.longest_name() > 0;
    if (addresses) address_bytes();
    if (names) wire_names();
    text_runs(addresses, names);
  }

 private:
  // Passes 16 bytes at a time while all are plain name characters: letters (g to z in either case while
  // addresses are searched, whose text forms hold the others), "_" and "+", and with hex_too also a to f and
  // digits. Gives where the byte-wise walk goes on.
  std::size_t skip_plain_name_characters(std::size_t i, bool hex_too) const noexcept {
    const Block lowest = splat(hex_too ? 'a' : 'g'), z = splat('z'), case_bit = splat(0x20);
    const Block underscore = splat('_'), plus = splat('+'), zero = splat('0'), nine = splat('9');
    for (; i + 16 <= b_.size(); i += 16) {
      const Block block = load_block(b_.data() + i);
      const Block folded = block | case_bit;
      auto plain = (folded >= lowest) & (folded <= z);
      plain |= (block == underscore) | (block == plus);
      if (hex_too) plain |= (block >= zero) & (block <= nine);
      if (!all_lanes(plain)) break;
    }
    return i;
  }

  // When the addresses begin with few distinct bytes, blocks of 16 bytes that hold none of them are passed at
  // once; every other offset tests the bitmap of first byte pairs.
  void address_bytes() {
    const std::size_t n = b_.size();
    if (n < from_ + 4) return;
    const auto at = [&](std::size_t i) {
      const unsigned first_two = (unsigned{b_[i]} << 8) | b_[i + 1];
      if (ids_.address_may_start(first_two)) addresses_at(i, first_two);
    };
    std::size_t i = from_;
    const std::span<const std::uint8_t> firsts = ids_.address_first_bytes();
    if (!firsts.empty()) {
      std::array<Block, ResidualIdentifiers::kFewFirstBytes> wanted{};
      for (std::size_t k = 0; k < firsts.size(); ++k) wanted[k] = splat(firsts[k]);
      for (; i + 17 <= n; i += 16) {
        const Block block = load_block(b_.data() + i);
        auto equal = block == wanted[0];
        for (std::size_t k = 1; k < firsts.size(); ++k) equal |= block == wanted[k];
        if (!any_lane(equal)) continue;
        for (std::size_t j = i; j < i + 16; ++j) at(j);
      }
    }
    for (; i + 1 < n; ++i) at(i);
  }

  // A wire-form name of the set ends with a zero byte (or the packet's end) at most `reach` bytes from its start,
  // so only the bytes just before each zero can start one; memchr finds the zeros.
  void wire_names() {
    const std::size_t n = b_.size();
    const std::size_t reach = ids_.longest_name() + 2;
    std::size_t i = from_;
    while (i + 1 < n) {
      const void* found = std::memchr(b_.data() + i, 0, n - i);
      const std::size_t zero =
          found == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - b_.data());
      for (i = std::max(i, zero > reach ? zero - reach : 0); i + 1 < n && i < zero; ++i) {
        const std::uint8_t x = b_[i];
        if (x - 1u > 62u || !is(b_[i + 1], kLabel)) continue;
        // The byte after the first label must end the name or start the next label.
        const std::size_t after = i + 1 + x;
        if (after > n || (after < n && b_[after] > 63)) continue;
        if (const std::optional<std::size_t> end = wire_name_at(i)) i = *end - 1;
      }
      i = std::max(i, zero + 1);
    }
  }

  // One walk finds the runs of name characters (noting their separators) and the runs of address-text
  // characters, and hands each on when it ends. Stretches outside both, and stretches of plain name characters
  // inside a word, are passed in tight loops.
  void text_runs(bool addresses, bool names) {
    const std::size_t n = b_.size();
    const std::size_t shortest_word = names ? ids_.shortest_name() : SIZE_MAX;
    const std::uint8_t wanted = static_cast<std::uint8_t>((names ? kNameRun : 0) | (addresses ? kAddressRun : 0));
    const std::uint8_t plain_mask = static_cast<std::uint8_t>(kNameRun | kSeparator | (addresses ? kAddressRun : 0));
    std::size_t word = 0, address = 0;
    bool in_word = false, in_address = false;
    std::size_t i = from_;
    while (i < n) {
      if (!in_word && !in_address) {
        while (i < n && (kClasses[b_[i]] & wanted) == 0) ++i;
        if (i == n) break;
      } else if (in_word && !in_address) {
        i = skip_plain_name_characters(i, !addresses);
        while (i < n && (kClasses[b_[i]] & plain_mask) == kNameRun) ++i;
        if (i == n) break;
      } else if (in_word) {
        // Hexadecimal digits and "-": inside both runs, and no separator.
        while (i < n && (kClasses[b_[i]] & plain_mask) == (kNameRun | kAddressRun)) ++i;
        if (i == n) break;
      }
      const std::uint8_t raw = kClasses[b_[i]];
      if ((raw & wanted & kNameRun) != 0) {
        if (!in_word) {
          word = i;
          separators_.clear();
          in_word = true;
        }
        if ((raw & kSeparator) != 0) separators_.push_back(i);
      } else if (in_word) {
        in_word = false;
        if (i - word >= shortest_word) names_in_word({word, i});
      }
      if ((raw & wanted & kAddressRun) != 0) {
        if (!in_address) address = i;
        in_address = true;
      } else if (in_address) {
        in_address = false;
        if (i - address >= 3) addresses_in_run({address, i});
      }
      ++i;
    }
    if (in_word && n - word >= shortest_word) names_in_word({word, n});
    if (in_address && n - address >= 3) addresses_in_run({address, n});
  }

  void addresses_at(std::size_t i, unsigned first_two) {
    const std::size_t n = b_.size();
    if (i + 4 <= n && ids_.ipv4_may_start(first_two)) {
      std::uint32_t key = 0;
      std::memcpy(&key, b_.data() + i, 4);
      if (ids_.has_ipv4(key)) address_hit(LeakKind::Ipv4, ResidualForm::Bytes, i, b_.subspan(i, 4), 4);
    }
    if (i + 6 <= n && ids_.mac_may_start(first_two) && ids_.has_mac(mac_key(b_.subspan(i, 6)))) {
      address_hit(LeakKind::Mac, ResidualForm::Bytes, i, b_.subspan(i, 6), 6);
    }
    if (i + 16 <= n && ids_.ipv6_may_start(first_two)) {
      const auto key = ipv6_key(b_.subspan(i, 16));
      if (ids_.has_ipv6(key[0], key[1])) address_hit(LeakKind::Ipv6, ResidualForm::Bytes, i, b_.subspan(i, 16), 16);
    }
  }

  void address_hit(LeakKind kind, ResidualForm form, std::size_t at, std::span<const std::uint8_t> address,
                   std::size_t length) {
    ResidualHit hit;
    hit.kind = kind;
    hit.form = form;
    hit.offset = at;
    hit.length = length;
    std::copy(address.begin(), address.end(), hit.address.begin());
    hit.address_length = static_cast<std::uint8_t>(address.size());
    visit_(hit);
  }

  // A name in wire form from b_[at]: labels of name characters, no longer than the set's longest name (at most
  // 255 bytes with the final zero), ending with a zero byte or at the packet's end. Gives the end of the hit when
  // the name is in the set.
  std::optional<std::size_t> wire_name_at(std::size_t at) {
    const std::size_t n = b_.size();
    const std::size_t longest = std::min(kLongestWireName, ids_.longest_name() + 1);
    std::uint64_t h = kFnvOffset;
    std::size_t pos = at;
    while (pos < n && b_[pos] != 0) {
      const std::size_t label = b_[pos];
      if (label > 63 || pos + 1 + label > n || pos + 1 + label - at > longest) return std::nullopt;
      if (pos != at) h = fnv_step(h, '.');
      for (std::size_t k = pos + 1; k <= pos + label; ++k) {
        if (!is(b_[k], kLabel)) return std::nullopt;
        h = fnv_step(h, b_[k]);
      }
      pos += 1 + label;
    }
    const std::uint64_t fingerprint = finish_fingerprint(h);
    const std::uint8_t kinds = ids_.name_kinds(fingerprint);
    if (kinds == 0) return std::nullopt;
    const std::size_t end = pos < n ? pos + 1 : pos;  // the terminating zero belongs to the name
    wire_spans_.push_back({at, end});
    name_hit(ResidualForm::Wire, kinds, at, end, fingerprint);
    return end;
  }

  void name_hit(ResidualForm form, std::uint8_t kinds, std::size_t at, std::size_t end, std::uint64_t fingerprint) {
    ResidualHit hit;
    hit.kind = hit_kind(kinds, form);
    hit.form = form;
    hit.offset = at;
    hit.length = end - at;
    hit.fingerprint = fingerprint;
    visit_(hit);
  }

  // The wire-form hits are sorted and apart, and the text walk asks in increasing order: one cursor serves.
  bool inside_wire_hit(std::size_t begin, std::size_t end) noexcept {
    while (wire_cursor_ < wire_spans_.size() && wire_spans_[wire_cursor_].end <= begin) ++wire_cursor_;
    return wire_cursor_ < wire_spans_.size() && wire_spans_[wire_cursor_].begin <= begin &&
           end <= wire_spans_[wire_cursor_].end;
  }

  // Names of the set within a run of name characters: from every place a name may start (the run's start, or
  // after a "." or "@", noted in separators_), the longest extent that ends on a boundary and is in the set; the
  // next start lies after it.
  void names_in_word(Span word) {
    const std::size_t longest = ids_.longest_name();
    const std::size_t shortest = ids_.shortest_name();
    std::size_t next = word.begin;
    std::size_t separator = 0;  // the first separator at or after the current start
    for (std::size_t start = word.begin;;) {
      while (separator < separators_.size() && separators_[separator] < start) ++separator;
      if (start >= next && start < word.end && !is(b_[start], kSeparator)) {
        if (const std::size_t best = longest_name_from(start, word.end, separator, longest, shortest)) next = best;
      }
      if (separator == separators_.size()) break;
      start = separators_[separator] + 1;
    }
  }

  // The longest extent from `start` that ends before a separator (from separators_[separator] on) or at `end` and
  // is a name of the set; reports it and gives its end, or 0.
  std::size_t longest_name_from(std::size_t start, std::size_t end, std::size_t separator, std::size_t longest,
                                std::size_t shortest) {
    const std::size_t stop = std::min(end, start + longest);
    std::uint64_t h = kFnvOffset;
    std::size_t hashed = start;
    std::size_t best = 0;
    std::uint64_t best_fingerprint = 0;
    std::uint8_t best_kinds = 0;
    const auto try_extent = [&](std::size_t e) {
      for (; hashed < e; ++hashed) h = fnv_step(h, b_[hashed]);
      if (e - start < shortest) return;
      const std::uint64_t fingerprint = finish_fingerprint(h);
      if (const std::uint8_t kinds = ids_.name_kinds(fingerprint)) {
        best = e;
        best_fingerprint = fingerprint;
        best_kinds = kinds;
      }
    };
    for (std::size_t k = separator; k < separators_.size() && separators_[k] <= stop; ++k) {
      if (separators_[k] > start) try_extent(separators_[k]);
    }
    if (end <= stop) try_extent(end);
    if (best == 0 || inside_wire_hit(start, best)) return 0;
    name_hit(ResidualForm::Text, best_kinds, start, best, best_fingerprint);
    return best;
  }

  // The text forms of addresses inside a run of hexadecimal digits, ":", "." and "-".
  void addresses_in_run(Span run) {
    if (ids_.ipv4_count() > 0 && run.end - run.begin >= 7) ipv4_texts_in(run);
    if (ids_.mac_count() > 0 && run.end - run.begin >= 17) mac_texts_in(run);
    if (ids_.ipv6_count() > 0) ipv6_texts_in(run);
  }

  // Dotted quads that start a group of digits.
  void ipv4_texts_in(Span run) {
    for (std::size_t i = run.begin; i + 7 <= run.end; ++i) {
      if (!is(b_[i], kDigit) || (i != run.begin && is(b_[i - 1], kDigit))) continue;
      std::array<std::uint8_t, 4> address{};
      const std::optional<std::size_t> end = read_dotted_quad(b_, i, run.end, address);
      if (!end) continue;
      std::uint32_t key = 0;
      std::memcpy(&key, address.data(), 4);
      if (ids_.has_ipv4(key)) address_hit(LeakKind::Ipv4, ResidualForm::Text, i, address, *end - i);
    }
  }

  // Six hexadecimal pairs joined by the same ":" or "-", not inside a longer hexadecimal number.
  void mac_texts_in(Span run) {
    for (std::size_t i = run.begin; i + 17 <= run.end; ++i) {
      if (!is(b_[i], kHex) || (i != run.begin && is(b_[i - 1], kHex))) continue;
      const std::uint8_t sep = b_[i + 2];
      if (sep != ':' && sep != '-') continue;
      std::array<std::uint8_t, 6> address{};
      bool ok = true;
      for (std::size_t g = 0; g < 6 && ok; ++g) {
        const std::size_t at = i + g * 3;
        ok = is(b_[at], kHex) && is(b_[at + 1], kHex) && (g == 5 || b_[at + 2] == sep);
        if (ok) address[g] = static_cast<std::uint8_t>(hex_digit_value(b_[at]) * 16 + hex_digit_value(b_[at + 1]));
      }
      if (!ok || (i + 17 < run.end && is(b_[i + 17], kHex))) continue;
      if (ids_.has_mac(mac_key(address))) address_hit(LeakKind::Mac, ResidualForm::Text, i, address, 17);
    }
  }

  // Parts of the run between its "-" with at least two colons that inet_pton reads as an IPv6 address.
  void ipv6_texts_in(Span run) {
    constexpr std::size_t kLongestText = 45;
    std::size_t i = run.begin;
    while (i < run.end) {
      std::size_t end = i;
      std::size_t colons = 0;
      while (end < run.end && b_[end] != '-') colons += b_[end++] == ':';
      if (colons >= 2 && end - i <= kLongestText) {
        char text[kLongestText + 1] = {};
        std::memcpy(text, b_.data() + i, end - i);
        std::array<std::uint8_t, 16> address{};
        if (inet_pton(AF_INET6, text, address.data()) == 1) {
          const auto key = ipv6_key(address);
          if (ids_.has_ipv6(key[0], key[1])) address_hit(LeakKind::Ipv6, ResidualForm::Text, i, address, end - i);
        }
      }
      i = end + 1;
    }
  }

  const ResidualIdentifiers& ids_;
  std::span<const std::uint8_t> b_;
  const std::function<void(const ResidualHit&)>& visit_;
  // The wire-form hits of the packet and the separators of the current word, in buffers each thread keeps, so
  // that a packet allocates nothing.
  static std::pair<std::vector<Span>, std::vector<std::size_t>>& reused_spans() {
    thread_local std::pair<std::vector<Span>, std::vector<std::size_t>> buffers;
    return buffers;
  }
  std::size_t from_;
  std::vector<Span>& wire_spans_;
  std::vector<std::size_t>& separators_;
  std::size_t wire_cursor_ = 0;
};

}  // namespace

void for_each_residual_hit(const ResidualIdentifiers& identifiers, std::span<const std::uint8_t> bytes,
                           const std::function<void(const ResidualHit&)>& visit, std::size_t from) {
  if (identifiers.empty() || from >= bytes.size()) return;
  PacketSearch(identifiers, bytes, from, visit).run();
}

std::string residual_hit_text(const ResidualHit& hit, std::span<const std::uint8_t> bytes) {
  switch (hit.address_length) {
    case 4: return text::format_ipv4_text(std::span<const std::uint8_t, 4>(hit.address.data(), 4));
    case 16: return text::format_ipv6_text(std::span<const std::uint8_t, 16>(hit.address.data(), 16));
    case 6: return net::format_mac_text(std::span<const std::uint8_t>(hit.address.data(), 6));
    default: break;
  }
  if (hit.offset > bytes.size() || hit.length > bytes.size() - hit.offset) return {};
  const std::span<const std::uint8_t> found = bytes.subspan(hit.offset, hit.length);
  if (hit.form != ResidualForm::Wire) return text_of(found);
  std::string name;
  for (std::size_t p = 0; p < found.size() && found[p] != 0 && p + 1 + found[p] <= found.size(); p += 1 + found[p]) {
    if (!name.empty()) name += '.';
    name += text_of(found.subspan(p + 1, found[p]));
  }
  return name;
}

}  // namespace pcap
