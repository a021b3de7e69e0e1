/*
 * Keeps a PDF as a list of numbered objects and serializes it. An object's number is its position
 * in objects_ counted from one, so adding an object hands out the next Ref and pruning changes the
 * numbers. The value writers append to one string and call each other for nested arrays and
 * dictionaries; a number that cannot be encoded fails up through them to PdfDocument::write.
 * Pruning and compression change the objects in place and belong before write, which only reads
 * them.
 */
#include "report/pdf/objects.hpp"

#include <zlib.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <new>
#include <optional>

#include "report/text/utf.hpp"

namespace pdf {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

ReportResult<bool> ok() { return true; }
// Declared ahead because write_value and write_dict call each other. The default length belongs to
// this declaration and may not be repeated at the definition.
ReportResult<bool> write_dict(std::string& out, const Dict& d, std::optional<std::int64_t> length = std::nullopt);

// False for bytes that would end a name or be misread in it: blanks, controls, delimiters, bytes
// from 0x7F up, and # itself, which starts an escape.
bool regular_name_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F || c == '#') return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': return false;
    default: return true;
  }
}

void write_literal(std::string& out, std::string_view bytes) {
  out.push_back('(');
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      // Always three octal digits, so that a digit following in the text is not taken into the
      // escape: 0xE9 becomes \351.
      out.push_back('\\');
      out.push_back(static_cast<char>('0' + (c >> 6)));
      out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
      out.push_back(static_cast<char>('0' + (c & 7)));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back(')');
}

// A zlib compressor at the best level, reset between inputs: each result is exactly compress2's, without
// setting up and tearing down the compressor's state (some hundreds of kilobytes) for every stream.
class Deflater {
 public:
  Deflater() { ready_ = deflateInit(&z_, Z_BEST_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  // A copy would share zlib's state, and both destructors would end it.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The compressed bytes of `data`; false when zlib fails, `out` then undefined.
  bool compress(std::string_view data, std::string& out) {
    // zlib counts in 32-bit sizes; the limit of half that range leaves room for deflateBound's
    // larger result. The reset also clears total_out, which gives the final size below.
    if (!ready_ || data.size() > UINT_MAX / 2 || deflateReset(&z_) != Z_OK) return false;
    out.assign(deflateBound(&z_, static_cast<uLong>(data.size())), '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = static_cast<uInt>(out.size());
    // The buffer has the size of deflateBound, so one call must finish the stream; any other
    // result counts as failure.
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(z_.total_out);
    return true;
  }

 private:
  // Zeroed before deflateInit, which takes null allocator fields as a request for zlib's own.
  z_stream z_{};
  bool ready_ = false;
};

// This thread's compressor, kept from one document to the next.
Deflater& thread_deflater() {
  thread_local Deflater deflater;
  return deflater;
}

// Calls f on each Ref inside a value, at any depth, by reference, so that one walk serves both to
// collect numbers and to rewrite them. It does not follow a Ref to its object, so page and parent
// pointing at each other cannot make it loop.
template <class F>
void visit_refs(Value& value, F&& f) {
  if (auto* r = std::get_if<Ref>(&value.v)) {
    f(*r);
  } else if (auto* a = std::get_if<Array>(&value.v)) {
    for (auto& item : a->items) visit_refs(item, f);
  } else if (auto* d = std::get_if<Dict>(&value.v)) {
    for (auto& item : d->values) visit_refs(item, f);
  }
}

}  // namespace

void write_int(std::string& out, std::int64_t v) {
  // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion cannot
  // run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Bytes are escaped as # and two hex digits: "A B" is written /A#20B.
void write_name(std::string& out, std::string_view n) {
  out.push_back('/');
  for (unsigned char c : n) {
    if (regular_name_char(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('#');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

void write_hex(std::string& out, std::string_view bytes) {
  out.push_back('<');
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  out.push_back('>');
}

// Keys and values are parallel lists, matched by index. Setting a known key replaces its value in
// place, so entries are written in the order in which their keys first came.
void Dict::set(std::string_view key, Value value) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) {
      values[i] = std::move(value);
      return;
    }
  }
  if (keys.empty()) {
    // Most of the report's dictionaries have up to eight entries: room for them at once, not in four steps.
    keys.reserve(8);
    values.reserve(8);
  }
  keys.emplace_back(key);
  values.push_back(std::move(value));
}

// Null when the key is absent. The pointer lasts only until the next set, which may move the
// values.
const Value* Dict::get(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &values[i];
  return nullptr;
}

namespace {
// Kept separate for float and double because to_chars gives the shortest digits that restore the
// given type: 0.1f is written 0.1, but widened to double first it would be 0.10000000149011612.
// Fixed format is needed because PDF numbers have no exponent.
template <class F>
ReportResult<bool> write_real_as(std::string& out, F value) {
  if (!std::isfinite(value)) return report_fail(BackendError{"cannot encode a non-finite number"});
  if (value == 0) value = 0;  // no "-0"
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc{}) return report_fail(BackendError{"cannot encode a number"});
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
  return ok();
}
}  // namespace

ReportResult<bool> write_real(std::string& out, float value) { return write_real_as(out, value); }
ReportResult<bool> write_real(std::string& out, double value) { return write_real_as(out, value); }

ReportResult<bool> write_value(std::string& out, const Value& value) {
  if (std::holds_alternative<Null>(value.v)) {
    out += "null";
  } else if (auto* b = std::get_if<bool>(&value.v)) {
    out += *b ? "true" : "false";
  } else if (auto* i = std::get_if<std::int64_t>(&value.v)) {
    write_int(out, *i);
  } else if (auto* r = std::get_if<Real>(&value.v)) {
    return write_real(out, r->value);
  } else if (auto* n = std::get_if<Name>(&value.v)) {
    write_name(out, n->value);
  } else if (auto* l = std::get_if<LiteralString>(&value.v)) {
    write_literal(out, l->bytes);
  } else if (auto* h = std::get_if<HexString>(&value.v)) {
    write_hex(out, h->bytes);
  } else if (auto* ref = std::get_if<Ref>(&value.v)) {
    // Generation 0 matches the "0 obj" that write puts after each object number.
    write_int(out, ref->number);
    out += " 0 R";
  } else if (auto* a = std::get_if<Array>(&value.v)) {
    out.push_back('[');
    for (std::size_t k = 0; k < a->items.size(); ++k) {
      if (k) out.push_back(' ');
      if (auto w = write_value(out, a->items[k]); !w) return w;
    }
    out.push_back(']');
  } else if (auto* d = std::get_if<Dict>(&value.v)) {
    return write_dict(out, *d);
  }
  return ok();
}

namespace {
// A dictionary; with `length`, as if set("Length", *length) had been called on it first (a stream's, whose
// dictionary is not copied to write it).
ReportResult<bool> write_dict(std::string& out, const Dict& d, std::optional<std::int64_t> length) {
  out += "<<";
  bool length_written = false;
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    write_name(out, d.keys[k]);
    out.push_back(' ');
    // The given length takes the place of a stored one, so the key is not written twice.
    if (length && d.keys[k] == "Length") {
      write_int(out, *length);
      length_written = true;
    } else if (auto w = write_value(out, d.values[k]); !w) {
      return w;
    }
    if (k + 1 < d.keys.size()) out.push_back(' ');
  }
  // With no stored Length it goes last; an empty dictionary with length 12 becomes <</Length 12>>.
  if (length && !length_written) {
    if (!d.keys.empty()) out.push_back(' ');
    write_name(out, "Length");
    out.push_back(' ');
    write_int(out, *length);
  }
  out += ">>";
  return ok();
}
}  // namespace

// Takes a number now for an object whose value comes later through set, for use where others must
// refer to it first.
Ref PdfDocument::reserve() {
  objects_.push_back(Object{});
  return Ref{static_cast<std::uint32_t>(objects_.size())};
}

Ref PdfDocument::add(Value value) {
  objects_.push_back(Object{std::move(value), false, {}});
  return Ref{static_cast<std::uint32_t>(objects_.size())};
}

// No Length is stored here: the data may still be compressed, so write derives it from the final
// bytes.
Ref PdfDocument::add_stream(Dict dict, std::string data) {
  objects_.push_back(Object{Value(std::move(dict)), true, std::move(data)});
  return Ref{static_cast<std::uint32_t>(objects_.size())};
}

// Replaces the value only; stream data stays. A number of 0 or past the end makes at throw.
void PdfDocument::set(Ref ref, Value value) { objects_.at(ref.number - 1).value = std::move(value); }

// Marks what the trailer reaches, then closes the gaps. Refs held by callers are not updated and
// may name another object afterwards.
void PdfDocument::prune_and_renumber() {
  const std::size_t n = objects_.size();
  std::vector<bool> reached(n + 1, false);
  std::vector<std::uint32_t> stack;
  // visit_refs needs a Value, so the walk uses a copy of the trailer, which is moved back once its
  // numbers are fixed.
  Value trailer(trailer_);
  visit_refs(trailer, [&](Ref& r) { stack.push_back(r.number); });
  while (!stack.empty()) {
    const std::uint32_t number = stack.back();
    stack.pop_back();
    // Skips numbers that name no object and those already visited, which also ends cycles such as
    // page and parent.
    if (number == 0 || number > n || reached[number]) continue;
    reached[number] = true;
    visit_refs(objects_[number - 1].value, [&](Ref& r) { stack.push_back(r.number); });
  }
  std::vector<std::uint32_t> renumbered(n + 1, 0);
  std::vector<Object> kept;
  // Survivors keep their order: if 3 of 1 to 4 is unreached, 4 becomes 3.
  for (std::size_t i = 1; i <= n; ++i) {
    if (!reached[i]) continue;
    kept.push_back(std::move(objects_[i - 1]));
    renumbered[i] = static_cast<std::uint32_t>(kept.size());
  }
  // A reference to no object becomes 0, a number no object here has. References may point forward,
  // so this runs only when the whole table is filled.
  auto fix = [&](Ref& r) { r.number = r.number <= n ? renumbered[r.number] : 0; };
  for (auto& object : kept) visit_refs(object.value, fix);
  visit_refs(trailer, fix);
  trailer_ = std::get<Dict>(std::move(trailer.v));
  objects_ = std::move(kept);
}

void PdfDocument::compress_streams() {
  Deflater& deflater = thread_deflater();
  std::string z;
  for (auto& object : objects_) {
    if (!object.is_stream) continue;
    auto& dict = std::get<Dict>(object.value.v);
    // A stream with a filter is already encoded; this also lets the method run twice without
    // compressing anything again.
    if (dict.get("Filter")) continue;
    if (!deflater.compress(object.data, z)) continue;  // left uncompressed: still a valid stream
    // Compression must save at least 20 bytes to be kept: for 100 bytes of data, 80 is accepted
    // and 81 is not.
    if (z.size() + 19 >= object.data.size()) continue;
    object.data = std::move(z);
    dict.set("Filter", name("FlateDecode"));
  }
}

// Writes the header, the objects in number order and a cross-reference stream, which also carries
// the trailer entries. Running out of memory is returned as an error; other exceptions pass
// through.
ReportResult<std::vector<std::uint8_t>> PdfDocument::write() const {
  try {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size() + 1);
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const Object& object = objects_[i];
      // Taken before the object number is written, since the cross-reference entry must point at
      // its first digit.
      offsets.push_back(out.size());
      write_int(out, static_cast<std::int64_t>(i + 1));
      out += " 0 obj\n";
      if (object.is_stream) {
        const auto length = static_cast<std::int64_t>(object.data.size());
        if (auto w = write_dict(out, std::get<Dict>(object.value.v), length); !w)
          return tindral::unexpected<ReportError>(w.error());
        out += "\nstream\n";
        out += object.data;
        out += "\nendstream";
      } else if (auto w = write_value(out, object.value); !w) {
        return tindral::unexpected<ReportError>(w.error());
      }
      out += "\nendobj\n";
    }
    // The cross-reference stream: rows (type, offset, generation) with 1, 4 and 2 bytes, its own row last.
    const std::size_t xref_number = objects_.size() + 1;
    offsets.push_back(out.size());
    // Offsets get four bytes in the table. The cross-reference stream has the largest offset, so
    // testing this one covers them all.
    if (out.size() > 0xFFFFFFFFu) return report_fail(IoError{"the PDF exceeds 4 GiB"});
    std::string rows;
    // Adds seven bytes, high byte first: type 1 at offset 1000 gives 01 00 00 03 E8 00 00.
    auto row = [&](int type, std::uint64_t field2, std::uint16_t field3) {
      rows.push_back(static_cast<char>(type));
      for (int s = 24; s >= 0; s -= 8) rows.push_back(static_cast<char>(field2 >> s));
      rows.push_back(static_cast<char>(field3 >> 8));
      rows.push_back(static_cast<char>(field3));
    };
    // Object 0 heads the list of free objects, so row k describes object k.
    row(0, 0, 65535);
    for (auto offset : offsets) row(1, offset, 0);
    Dict xref;
    xref.set("Type", name("XRef"));
    // Size is the highest number plus one: with 9 objects the cross-reference stream is number 10,
    // and Size and the row count are both 11.
    xref.set("Size", Value(xref_number + 1));
    xref.set("W", Array{{Value(1), Value(4), Value(2)}});
    for (std::size_t k = 0; k < trailer_.keys.size(); ++k) xref.set(trailer_.keys[k], trailer_.values[k]);
    std::string z;
    if (thread_deflater().compress(rows, z) && z.size() + 19 < rows.size()) {
      rows = std::move(z);
      xref.set("Filter", name("FlateDecode"));
    }
    // Set only once rows has its final form, because write_value, unlike the stream path above,
    // adds no Length.
    xref.set("Length", Value(rows.size()));
    write_int(out, static_cast<std::int64_t>(xref_number));
    out += " 0 obj\n";
    if (auto w = write_value(out, Value(std::move(xref))); !w) return tindral::unexpected<ReportError>(w.error());
    out += "\nstream\n";
    out += rows;
    out += "\nendstream\nendobj\nstartxref\n";
    write_int(out, static_cast<std::int64_t>(offsets.back()));
    out += "\n%%EOF\n";
    return std::vector<std::uint8_t>(out.begin(), out.end());
  } catch (const std::bad_alloc&) {
    return report_fail(IoError{"out of memory while writing the PDF"});
  }
}

// ASCII text, the empty string included, stays a literal. Anything else becomes UTF-16, high byte
// first, behind a byte order mark: "é" gives <FEFF00E9>.
Value text_string(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return LiteralString{std::string(utf8)};
  std::u16string units;
  for (char32_t c : decode_utf8(utf8)) append_utf16(units, c);
  std::string bytes = "\xFE\xFF";
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
  }
  return HexString{std::move(bytes)};
}

}  // namespace pdf
