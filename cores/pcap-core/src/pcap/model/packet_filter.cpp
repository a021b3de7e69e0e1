// The packet filter's JSON form.
#include "pcap/model/packet_filter.hpp"

#include <array>

#include "pcap/json/read.hpp"

namespace pcap {

namespace {

constexpr std::array<std::string_view, 2> kMarkTexts = {"keep", "drop"};

using json::FieldSpec;
using json::Presence;
using json::Value;

template <auto Member>
Result<void> read_text(const Value& v, PacketFilter& f) {
  auto r = json::read_optional(v, json::read_string);
  if (!r) return fail(std::move(r.error()));
  f.*Member = std::move(*r);
  return {};
}

template <auto Member, class T>
Result<void> read_number(const Value& v, PacketFilter& f) {
  auto r = json::read_optional(v, [](const Value& x) { return json::read_unsigned<T>(x); });
  if (!r) return fail(std::move(r.error()));
  f.*Member = *r;
  return {};
}

template <auto Member>
Result<void> read_seconds(const Value& v, PacketFilter& f) {
  auto r = json::read_optional(v, json::read_f64);
  if (!r) return fail(std::move(r.error()));
  f.*Member = *r;
  return {};
}

template <auto Member>
Result<void> read_flag(const Value& v, PacketFilter& f) {
  auto r = json::read_optional(v, json::read_bool);
  if (!r) return fail(std::move(r.error()));
  f.*Member = *r;
  return {};
}

Result<void> read_mark(const Value& v, PacketFilter& f) {
  auto r = json::read_optional(v, deserialize_packet_mark);
  if (!r) return fail(std::move(r.error()));
  f.mark = *r;
  return {};
}

const std::array<FieldSpec<PacketFilter>, 16> kFields = {{
    {"protocol", Presence::Optional, read_text<&PacketFilter::protocol>},
    {"src", Presence::Optional, read_text<&PacketFilter::src>},
    {"dst", Presence::Optional, read_text<&PacketFilter::dst>},
    {"srcPort", Presence::Optional, read_number<&PacketFilter::srcPort, std::uint16_t>},
    {"dstPort", Presence::Optional, read_number<&PacketFilter::dstPort, std::uint16_t>},
    {"anyPort", Presence::Optional, read_number<&PacketFilter::anyPort, std::uint16_t>},
    {"text", Presence::Optional, read_text<&PacketFilter::text>},
    {"mark", Presence::Optional, read_mark},
    {"packetStart", Presence::Optional, read_number<&PacketFilter::packetStart, std::uint64_t>},
    {"packetEnd", Presence::Optional, read_number<&PacketFilter::packetEnd, std::uint64_t>},
    {"timeStartSeconds", Presence::Optional, read_seconds<&PacketFilter::timeStartSeconds>},
    {"timeEndSeconds", Presence::Optional, read_seconds<&PacketFilter::timeEndSeconds>},
    {"editedOnly", Presence::Optional, read_flag<&PacketFilter::editedOnly>},
    {"droppedOnly", Presence::Optional, read_flag<&PacketFilter::droppedOnly>},
    {"endpoint", Presence::Optional, read_text<&PacketFilter::endpoint>},
    {"conversation", Presence::Optional, read_text<&PacketFilter::conversation>},
}};

void write_filter(const PacketFilter& f, json::Writer& w) {
  w.begin_object();
  w.key("protocol");
  w.optional_string(f.protocol);
  w.key("src");
  w.optional_string(f.src);
  w.key("dst");
  w.optional_string(f.dst);
  w.key("srcPort");
  w.optional_unsigned(f.srcPort);
  w.key("dstPort");
  w.optional_unsigned(f.dstPort);
  w.key("anyPort");
  w.optional_unsigned(f.anyPort);
  w.key("text");
  w.optional_string(f.text);
  w.key("mark");
  if (f.mark) {
    w.string(packet_mark_text(*f.mark));
  } else {
    w.null();
  }
  w.key("packetStart");
  w.optional_unsigned(f.packetStart);
  w.key("packetEnd");
  w.optional_unsigned(f.packetEnd);
  w.key("timeStartSeconds");
  w.optional_float(f.timeStartSeconds);
  w.key("timeEndSeconds");
  w.optional_float(f.timeEndSeconds);
  w.key("editedOnly");
  w.optional_boolean(f.editedOnly);
  w.key("droppedOnly");
  w.optional_boolean(f.droppedOnly);
  w.key("endpoint");
  w.optional_string(f.endpoint);
  w.key("conversation");
  w.optional_string(f.conversation);
  w.end_object();
}

Result<PacketMark> mark_from_text(std::string_view text, json::Position where) {
  if (text == "keep") return PacketMark::Keep;
  if (text == "drop") return PacketMark::Drop;
  return fail(json::unknown_variant(where, text, kMarkTexts));
}

}  // namespace

std::string_view packet_mark_text(PacketMark mark) noexcept { return kMarkTexts[static_cast<std::size_t>(mark)]; }

Result<PacketMark> deserialize_packet_mark(const Value& v) {
  if (v.type == json::Type::String) return mark_from_text(v.text, v.position);
  if (v.type == json::Type::Object) {
    // The externally tagged form of a unit variant: {"drop":null}.
    if (v.members.size() != 1) {
      return fail(json::error_at(v.position, "invalid value: map, expected map with a single key"));
    }
    const json::Member& m = v.members.front();
    auto mark = mark_from_text(m.key, m.key_position);
    if (!mark) return mark;
    if (!m.value.is_null()) return fail(json::invalid_type(m.value, "unit variant"));
    return mark;
  }
  return fail(json::invalid_type(v, "enum PacketMark"));
}

std::string serialize_packet_filter(const PacketFilter& filter) {
  std::string out;
  json::Writer w(out);
  write_filter(filter, w);
  return out;
}

void serialize_packet_filter_pretty(const PacketFilter& filter, json::Writer& writer) { write_filter(filter, writer); }

Result<PacketFilter> deserialize_packet_filter(const Value& value) {
  return json::read_record(value, PacketFilter{}, kFields, "struct PacketFilter",
                           "struct PacketFilter with 16 elements");
}

Result<PacketFilter> deserialize_packet_filter(std::string_view text) {
  return json::read_document(text, [](const Value& v) { return deserialize_packet_filter(v); });
}

}  // namespace pcap
