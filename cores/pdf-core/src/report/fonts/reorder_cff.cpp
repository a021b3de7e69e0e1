// Rebuilding a CID-keyed CFF (Adobe TN #5176) in a new glyph order with an identity charset.
//
// Layout written: header | Name INDEX | Top DICT INDEX | String INDEX | Global Subr INDEX | charset |
// FDSelect | CharStrings INDEX | FDArray INDEX | Private DICTs (each followed by its local subrs, if any).
// Every offset that the rebuild changes is written as a 5-byte integer, so the sizes of the DICTs are known
// before the offsets are, and one pass fills them in.
#include <cmath>

#include "report/fonts/reorder.hpp"
#include "report/fonts/sfnt.hpp"

namespace pdf {

using sfnt::Bytes;

namespace {

// DICT operators. A two-byte operator (12, x) is held as 1200 + x, so 12 30 becomes 1230;
// read_dict and put_operator both rely on this mapping.
constexpr int kCharset = 15, kCharStrings = 17, kPrivate = 18, kSubrs = 19;
constexpr int kRos = 1230, kCidCount = 1234, kFdArray = 1236, kFdSelect = 1237;

using Span = std::span<const std::uint8_t>;

struct Index {
  // Views into the table that was read, not copies: the source bytes must outlive the Index.
  std::vector<Span> items;
  std::size_t end = 0;  // offset just after the INDEX
};

// Reads the INDEX at byte `at`: a 16-bit count, an offset size, count + 1 offsets, then the data.
// Returns nothing when any part runs past the end of d.
std::optional<Index> read_index(Span d, std::size_t at) {
  if (at + 2 > d.size()) return std::nullopt;
  Index index;
  const std::size_t count = sfnt::u16(d, at);
  // An empty INDEX is the count alone, two bytes with no offset size or offsets, so the next
  // structure starts at once.
  if (count == 0) {
    index.end = at + 2;
    return index;
  }
  if (at + 3 > d.size()) return std::nullopt;
  const std::size_t off_size = d[at + 2];
  if (off_size < 1 || off_size > 4) return std::nullopt;
  const std::size_t offsets = at + 3;
  if (offsets + (count + 1) * off_size > d.size()) return std::nullopt;
  auto offset = [&](std::size_t i) {
    std::size_t v = 0;
    for (std::size_t k = 0; k < off_size; ++k) v = v << 8 | d[offsets + i * off_size + k];
    return v;
  };
  // Offsets count from the byte before the data, so the first is 1. With count 2 and one-byte
  // offsets at position 3, the offsets fill 3 to 5, base is 5 and the data starts at 6.
  const std::size_t base = offsets + (count + 1) * off_size - 1;
  index.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t a = offset(i), b = offset(i + 1);
    // Each item must start at 1 or later, must not end before it starts and must lie inside d. The
    // last item's check also covers the end computed after the loop.
    if (a < 1 || a > b || base + b > d.size()) return std::nullopt;
    index.items.push_back(d.subspan(base + a, b - a));
  }
  index.end = base + offset(count);
  return index;
}

// The inverse of read_index. It picks the smallest offset size that holds the last offset, so the
// size of an INDEX depends only on the number and lengths of its items.
void write_index(Bytes& out, const std::vector<Bytes>& items) {
  sfnt::put16(out, static_cast<std::uint32_t>(items.size()));
  if (items.empty()) return;
  // The last and largest offset is one more than the data length: 254 bytes of data give 255 and
  // one-byte offsets, 255 bytes give 256 and two-byte offsets.
  std::size_t total = 1;
  for (const auto& it : items) total += it.size();
  const std::uint8_t off_size = total < 0x100 ? 1 : total < 0x10000 ? 2 : total < 0x1000000 ? 3 : 4;
  out.push_back(off_size);
  std::size_t offset = 1;
  auto put = [&](std::size_t v) {
    for (int k = off_size - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  put(offset);
  for (const auto& it : items) put(offset += it.size());
  for (const auto& it : items) out.insert(out.end(), it.begin(), it.end());
}

// Measures by writing to a scratch buffer, so the size can't drift from what write_index really
// produces.
std::size_t index_size(const std::vector<Bytes>& items) {
  Bytes scratch;
  write_index(scratch, items);
  return scratch.size();
}

// One DICT entry: its operator, its operands (as numbers), and its raw bytes.
struct Entry {
  int op = 0;
  std::vector<double> operands;
  // Operand bytes and operator as they stood in the input, so an untouched entry is copied without
  // encoding its numbers again.
  Bytes raw;
};

// Splits a DICT into entries. Operands come before their operator, so numbers collect in `current`
// until a byte of 21 or less closes the entry. Returns nothing on a truncated number, a reserved
// byte or operands left without an operator.
std::optional<std::vector<Entry>> read_dict(Span d) {
  std::vector<Entry> entries;
  Entry current;
  std::size_t start = 0, i = 0;
  while (i < d.size()) {
    const std::uint8_t b = d[i];
    if (b <= 21) {
      current.op = b;
      ++i;
      if (b == 12) {
        if (i >= d.size()) return std::nullopt;
        current.op = 1200 + d[i++];
      }
      current.raw.assign(d.begin() + start, d.begin() + i);
      entries.push_back(std::move(current));
      current = Entry{};
      start = i;
    } else if (b == 28) {
      if (i + 3 > d.size()) return std::nullopt;
      current.operands.push_back(static_cast<std::int16_t>(sfnt::u16(d, i + 1)));
      i += 3;
    } else if (b == 29) {
      if (i + 5 > d.size()) return std::nullopt;
      current.operands.push_back(static_cast<std::int32_t>(sfnt::u32(d, i + 1)));
      i += 5;
    } else if (b == 30) {  // real: only its extent matters here
      ++i;
      for (;;) {
        if (i >= d.size()) return std::nullopt;
        const std::uint8_t nib = d[i++];
        // A real is packed as two nibbles per byte and ends at the first nibble F, in either half
        // of a byte.
        if ((nib & 0x0F) == 0x0F || (nib >> 4) == 0x0F) break;
      }
      // A placeholder that keeps the operand count right. The real's true value survives only in
      // `raw`.
      current.operands.push_back(0);
    } else if (b >= 32 && b <= 246) {
      // One-byte integers from -107 (byte 32) to 107 (byte 246).
      current.operands.push_back(b - 139);
      ++i;
    } else if (b >= 247 && b <= 254) {
      if (i + 2 > d.size()) return std::nullopt;
      // Two-byte integers continue where the one-byte form stops: 247 0 is 108 and 250 255 is
      // 1131, while 251 0 is -108 and 254 255 is -1131.
      const int v = (b - (b <= 250 ? 247 : 251)) * 256 + d[i + 1] + 108;
      current.operands.push_back(b <= 250 ? v : -v);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  if (!current.operands.empty()) return std::nullopt;
  return entries;
}

// Returns the first entry with this operator, or null. The pointer is into `dict` and is valid
// only while that vector is left alone.
const Entry* find(const std::vector<Entry>& dict, int op) {
  for (const auto& e : dict)
    if (e.op == op) return &e;
  return nullptr;
}

// Writes the five-byte form even for small values: 300 becomes 1D 00 00 01 2C. A fixed width lets
// a DICT be measured before its offsets are known.
void put_int5(Bytes& out, std::int64_t v) {
  out.push_back(29);
  sfnt::put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

void put_operator(Bytes& out, int op) {
  if (op >= 1200) {
    out.push_back(12);
    out.push_back(static_cast<std::uint8_t>(op - 1200));
  } else {
    out.push_back(static_cast<std::uint8_t>(op));
  }
}

// A DICT with the operands of the given operators replaced by 5-byte integers (added at the end when
// missing); every other entry is copied raw.
struct Replacement {
  int op;
  std::vector<std::int64_t> values;
};
// Entries keep their input order, so an operator that must come first, such as ROS, stays first. A
// replacement whose operator never occurs goes to the end, as happens to charset when the input
// relies on the default.
Bytes write_dict(const std::vector<Entry>& dict, const std::vector<Replacement>& replace) {
  Bytes out;
  std::vector<bool> done(replace.size(), false);
  for (const auto& e : dict) {
    bool replaced = false;
    for (std::size_t r = 0; r < replace.size(); ++r) {
      if (replace[r].op != e.op) continue;
      for (auto v : replace[r].values) put_int5(out, v);
      put_operator(out, e.op);
      done[r] = replaced = true;
    }
    if (!replaced) out.insert(out.end(), e.raw.begin(), e.raw.end());
  }
  for (std::size_t r = 0; r < replace.size(); ++r) {
    if (done[r]) continue;
    for (auto v : replace[r].values) put_int5(out, v);
    put_operator(out, replace[r].op);
  }
  return out;
}

// Operands are held as doubles, so a fractional value has to be refused before the cast to an
// index.
bool valid_offset(double v, std::size_t size) { return v >= 0 && v < static_cast<double>(size) && v == std::floor(v); }

}  // namespace

// Parses and checks the input, builds the parts whose sizes don't depend on offsets, adds those
// sizes up into offsets, then writes everything. The order of the sums and the order of the
// inserts at the end must stay the same, or the offsets point at the wrong parts.
std::optional<Bytes> rebuild_cid_cff(Span cff, std::span<const std::uint32_t> perm) {
  // Byte 2 is the header's own length; the Name INDEX starts there, not always at 4.
  if (cff.size() < 4 || cff[2] < 4 || cff[2] > cff.size()) return std::nullopt;
  const auto names = read_index(cff, cff[2]);
  if (!names) return std::nullopt;
  const auto tops = read_index(cff, names->end);
  if (!tops || tops->items.size() != 1) return std::nullopt;
  const auto strings = read_index(cff, tops->end);
  if (!strings) return std::nullopt;
  const auto gsubrs = read_index(cff, strings->end);
  if (!gsubrs) return std::nullopt;
  const auto top = read_dict(tops->items[0]);
  // ROS is what marks a font as CID-keyed; without it there is no FDArray or FDSelect to rebuild.
  if (!top || !find(*top, kRos)) return std::nullopt;
  const Entry* cs_entry = find(*top, kCharStrings);
  const Entry* fda_entry = find(*top, kFdArray);
  const Entry* fds_entry = find(*top, kFdSelect);
  if (!cs_entry || !fda_entry || !fds_entry || cs_entry->operands.size() != 1 || fda_entry->operands.size() != 1 ||
      fds_entry->operands.size() != 1 || !valid_offset(cs_entry->operands[0], cff.size()) ||
      !valid_offset(fda_entry->operands[0], cff.size()) || !valid_offset(fds_entry->operands[0], cff.size()))
    return std::nullopt;
  const auto charstrings = read_index(cff, static_cast<std::size_t>(cs_entry->operands[0]));
  const auto fdarray = read_index(cff, static_cast<std::size_t>(fda_entry->operands[0]));
  if (!charstrings || !fdarray || fdarray->items.empty()) return std::nullopt;
  const std::size_t n = charstrings->items.size();
  if (n != perm.size() || n == 0) return std::nullopt;

  // FDSelect of the input, as one FD index per glyph.
  std::vector<std::uint8_t> fd_of(n, 0);
  const std::size_t fds = static_cast<std::size_t>(fds_entry->operands[0]);
  if (cff[fds] == 0) {
    if (fds + 1 + n > cff.size()) return std::nullopt;
    for (std::size_t g = 0; g < n; ++g) fd_of[g] = cff[fds + 1 + g];
  } else if (cff[fds] == 3) {
    if (fds + 3 > cff.size()) return std::nullopt;
    const std::size_t ranges = sfnt::u16(cff, fds + 1);
    if (fds + 3 + ranges * 3 + 2 > cff.size()) return std::nullopt;
    // Each range is a 16-bit first glyph and an FD byte, and it ends where the next one starts;
    // the last ends at the 16-bit sentinel counted by the + 2 above. Ranges (0, FD 1) and (3, FD
    // 0) with sentinel 5 give glyphs 0 to 2 FD 1 and glyphs 3 and 4 FD 0.
    for (std::size_t r = 0; r < ranges; ++r) {
      const std::size_t at = fds + 3 + r * 3;
      const std::size_t first = sfnt::u16(cff, at), next = sfnt::u16(cff, at + 3);
      for (std::size_t g = first; g < next && g < n; ++g) fd_of[g] = cff[at + 2];
    }
  } else {
    return std::nullopt;
  }
  // The Font DICTs keep their order, so an FD index that is in range here is still right in the
  // output.
  for (auto fd : fd_of)
    if (fd >= fdarray->items.size()) return std::nullopt;

  // Font DICTs and their Private DICTs (with local subrs, rebased behind each Private DICT).
  struct Font {
    std::vector<Entry> dict;
    std::vector<Entry> priv;
    Bytes subrs;  // the local subrs INDEX, empty when there is none
  };
  std::vector<Font> fonts;
  for (const auto& item : fdarray->items) {
    Font font;
    auto dict = read_dict(item);
    if (!dict) return std::nullopt;
    font.dict = std::move(*dict);
    const Entry* p = find(font.dict, kPrivate);
    if (p) {
      // Private holds two operands, the size and then the offset from the start of the table.
      if (p->operands.size() != 2 || !valid_offset(p->operands[1], cff.size()) || p->operands[0] < 0 ||
          p->operands[0] + p->operands[1] > static_cast<double>(cff.size()))
        return std::nullopt;
      const auto at = static_cast<std::size_t>(p->operands[1]);
      auto priv = read_dict(cff.subspan(at, static_cast<std::size_t>(p->operands[0])));
      if (!priv) return std::nullopt;
      font.priv = std::move(*priv);
      // The Subrs offset counts from the start of the Private DICT, unlike the other offsets,
      // which count from the start of the table.
      if (const Entry* s = find(font.priv, kSubrs)) {
        if (s->operands.size() != 1 || !valid_offset(at + s->operands[0], cff.size())) return std::nullopt;
        const std::size_t sat = at + static_cast<std::size_t>(s->operands[0]);
        auto subrs = read_index(cff, sat);
        if (!subrs) return std::nullopt;
        font.subrs.assign(cff.begin() + sat, cff.begin() + subrs->end);
      }
    }
    fonts.push_back(std::move(font));
  }

  // Parts whose size does not depend on offsets.
  Bytes charset{2};  // format 2, one range: CIDs 1..n-1 for glyphs 1..n-1
  if (n > 1) {
    sfnt::put16(charset, 1);
    // The range stores how many CIDs follow its first one: five glyphs give 02 00 01 00 03, CIDs 1
    // to 4. Glyph 0 is implied and never listed.
    sfnt::put16(charset, static_cast<std::uint32_t>(n - 2));
  } else {
    // With glyph 0 alone there is nothing to list, so a format 0 charset is just its format byte.
    charset = {0};
  }
  Bytes fdselect{0};
  for (std::size_t i = 0; i < n; ++i) fdselect.push_back(fd_of[perm[i]]);
  std::vector<Bytes> glyphs;
  glyphs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (perm[i] >= n) return std::nullopt;
    glyphs.emplace_back(charstrings->items[perm[i]].begin(), charstrings->items[perm[i]].end());
  }
  // Offsets inside an INDEX are relative to the INDEX itself, so its bytes can move to a new
  // position unchanged.
  auto raw_index = [&](const Index& index, std::size_t at) { return Bytes(cff.begin() + at, cff.begin() + index.end); };
  const Bytes name_index = raw_index(*names, cff[2]);
  const Bytes string_index = raw_index(*strings, tops->end);
  const Bytes gsubr_index = raw_index(*gsubrs, strings->end);

  // Private DICTs: Subrs (when present) points just behind the DICT; its 5-byte form keeps the size fixed.
  std::vector<Bytes> privates;
  for (const auto& font : fonts) {
    if (font.priv.empty() && !find(font.dict, kPrivate)) {
      privates.emplace_back();
      continue;
    }
    // A first write with offset 0 finds the DICT's length, and the second write stores that length
    // as the Subrs offset. Both have the same size, so a 40-byte DICT gets Subrs 40, the byte just
    // behind it.
    Bytes probe = write_dict(font.priv, font.subrs.empty() ? std::vector<Replacement>{}
                                                           : std::vector<Replacement>{{kSubrs, {0}}});
    Bytes priv = font.subrs.empty()
                     ? probe
                     : write_dict(font.priv, {{kSubrs, {static_cast<std::int64_t>(probe.size())}}});
    privates.push_back(std::move(priv));
  }

  auto top_dict = [&](std::int64_t charset_at, std::int64_t charstrings_at, std::int64_t fdselect_at,
                      std::int64_t fdarray_at) {
    return write_dict(*top, {{kCharset, {charset_at}},
                             {kCharStrings, {charstrings_at}},
                             {kFdSelect, {fdselect_at}},
                             {kFdArray, {fdarray_at}},
                             {kCidCount, {static_cast<std::int64_t>(n)}}});
  };
  // Gives each Private DICT its place by stepping over the earlier ones and their subrs: a first
  // DICT of 30 bytes at 5000 with 100 bytes of subrs puts the next at 5130.
  auto font_dicts = [&](std::int64_t first_private_at) {
    std::vector<Bytes> dicts;
    std::int64_t at = first_private_at;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
      if (privates[f].empty()) {
        dicts.push_back(write_dict(fonts[f].dict, {}));
        continue;
      }
      dicts.push_back(write_dict(fonts[f].dict, {{kPrivate, {static_cast<std::int64_t>(privates[f].size()), at}}}));
      at += static_cast<std::int64_t>(privates[f].size() + fonts[f].subrs.size());
    }
    return dicts;
  };

  const std::size_t header_size = 4;
  // Zeros do for measuring, because each replaced operand takes five bytes whatever its value.
  const std::size_t top_size = index_size({top_dict(0, 0, 0, 0)});
  const std::size_t charset_at = header_size + name_index.size() + top_size + string_index.size() + gsubr_index.size();
  const std::size_t fdselect_at = charset_at + charset.size();
  const std::size_t charstrings_at = fdselect_at + fdselect.size();
  const std::size_t fdarray_at = charstrings_at + index_size(glyphs);
  const std::size_t private_at = fdarray_at + index_size(font_dicts(0));

  // Keeps the version bytes and writes a four-byte header, matching header_size; extra header
  // bytes in the input are dropped.
  Bytes out{cff[0], cff[1], 4, 4};
  out.insert(out.end(), name_index.begin(), name_index.end());
  write_index(out, {top_dict(static_cast<std::int64_t>(charset_at), static_cast<std::int64_t>(charstrings_at),
                             static_cast<std::int64_t>(fdselect_at), static_cast<std::int64_t>(fdarray_at))});
  out.insert(out.end(), string_index.begin(), string_index.end());
  out.insert(out.end(), gsubr_index.begin(), gsubr_index.end());
  out.insert(out.end(), charset.begin(), charset.end());
  out.insert(out.end(), fdselect.begin(), fdselect.end());
  write_index(out, glyphs);
  write_index(out, font_dicts(static_cast<std::int64_t>(private_at)));
  // Must follow the same order as font_dicts, with each subrs INDEX directly behind its own
  // Private DICT.
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    out.insert(out.end(), privates[f].begin(), privates[f].end());
    out.insert(out.end(), fonts[f].subrs.begin(), fonts[f].subrs.end());
  }
  if (out.size() < private_at) return std::nullopt;  // the layout arithmetic and the bytes disagree
  return out;
}

}  // namespace pdf
