// The packet filter's JSON form.
#include "pcap/model/packet_filter.hpp"

#include <array>

#include "pcap/json/fields.hpp"

namespace pcap {

namespace {

// Indexed by the numeric value of PacketMark: Keep is 0 and gives "keep", Drop is 1 and gives
// "drop". Reordering the enum or this array alone would swap the marks in everything written.
constexpr std::array<std::string_view, 2> kMarkTexts = {"keep", "drop"};

using json::FieldSpec;
using json::Presence;
using json::Value;

void write_mark(const PacketMark& mark, json::Writer& w) { w.string(packet_mark_text(mark)); }

using F = PacketFilter;
using P = Presence;

// One table drives both writing and reading, so a key cannot differ between the two. Its order
// fixes the key order and the positions of the array form; moving an entry changes what a
// positional array means. A new condition also changes the array size here and the element count
// in deserialize_packet_filter.
const std::array<FieldSpec<PacketFilter>, 16> kFilterFields = {{
    json::field<&F::protocol>("protocol", P::Optional),
    json::field<&F::src>("src", P::Optional),
    json::field<&F::dst>("dst", P::Optional),
    json::field<&F::srcPort>("srcPort", P::Optional),
    json::field<&F::dstPort>("dstPort", P::Optional),
    json::field<&F::anyPort>("anyPort", P::Optional),
    json::field<&F::text>("text", P::Optional),
    json::FieldOf<&F::mark>::with<deserialize_packet_mark, write_mark>("mark", P::Optional),
    json::field<&F::packetStart>("packetStart", P::Optional),
    json::field<&F::packetEnd>("packetEnd", P::Optional),
    json::field<&F::timeStartSeconds>("timeStartSeconds", P::Optional),
    json::field<&F::timeEndSeconds>("timeEndSeconds", P::Optional),
    json::field<&F::editedOnly>("editedOnly", P::Optional),
    json::field<&F::droppedOnly>("droppedOnly", P::Optional),
    json::field<&F::endpoint>("endpoint", P::Optional),
    json::field<&F::conversation>("conversation", P::Optional),
}};

// Shared by the compact and the pretty serializer; the layout comes from the writer alone.
void write_filter(const PacketFilter& f, json::Writer& w) {
  w.begin_object();
  json::write_fields(f, kFilterFields, w);
  w.end_object();
}

// The comparison is exact, so "Keep" or " keep" is refused. The position is passed in because the
// text may be a string value or an object key.
Result<PacketMark> mark_from_text(std::string_view text, json::Position where) {
  if (text == "keep") return PacketMark::Keep;
  if (text == "drop") return PacketMark::Drop;
  return fail(json::unknown_variant(where, text, kMarkTexts));
}

}  // namespace

// There is no range check: the mark must be one of the two enumerators, as any other value would
// index past the array.
std::string_view packet_mark_text(PacketMark mark) noexcept { return kMarkTexts[static_cast<std::size_t>(mark)]; }

Result<PacketMark> deserialize_packet_mark(const Value& v) {
  if (v.type == json::Type::String) return mark_from_text(v.text, v.position);
  if (v.type == json::Type::Object) {
    // The externally tagged form of a unit variant: {"drop":null}.
    if (v.members.size() != 1) {
      // Both {} and {"keep":null,"drop":null} end here, which guarantees that front() below has a
      // member to return.
      return fail(json::error_at(v.position, "invalid value: map, expected map with a single key"));
    }
    const json::Member& m = v.members.front();
    // The key is judged before its value, so {"x":1} reports the unknown name at the key, not the
    // wrong type of the 1.
    auto mark = mark_from_text(m.key, m.key_position);
    if (!mark) return mark;
    // The tag alone carries the mark; {"drop":true} is refused although its key is known.
    if (!m.value.is_null()) return fail(json::invalid_type(m.value, "unit variant"));
    return mark;
  }
  return fail(json::invalid_type(v, "enum PacketMark"));
}

std::string serialize_packet_filter(const PacketFilter& filter) {
  std::string out;
  json::Writer w(out);
  // The writer appends to the local string it was given, so that string is declared first and
  // outlives it.
  write_filter(filter, w);
  return out;
}

void serialize_packet_filter_pretty(const PacketFilter& filter, json::Writer& writer) { write_filter(filter, writer); }

Result<PacketFilter> deserialize_packet_filter(const Value& value) {
  // Reading starts from an empty filter, so a key that is missing leaves its condition unset.
  return json::read_record(value, PacketFilter{}, kFilterFields, "struct PacketFilter",
                           "struct PacketFilter with 16 elements");
}

Result<PacketFilter> deserialize_packet_filter(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_packet_filter(v); });
}

}  // namespace pcap
