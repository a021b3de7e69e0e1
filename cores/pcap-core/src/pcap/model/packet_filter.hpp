// The packet selector of the system and the keep/drop mark of a packet, with their JSON forms: compact in the
// packet index (`filter_json`), pretty inside rules of recipe files and manifests.
//
// The record keeps its texts exactly as given (nothing trimmed); what each field selects is implemented by the
// packet index's SQL translation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcap/json/value.hpp"
#include "pcap/json/write.hpp"
#include "pcap/result.hpp"

namespace pcap {

enum class PacketMark : std::uint8_t { Keep, Drop };

// "keep" or "drop", the mark's text in JSON and in the packets table.
std::string_view packet_mark_text(PacketMark mark) noexcept;

// Sixteen optional conditions, in the declaration order that is also the key order of the JSON form.
struct PacketFilter {
  std::optional<std::string> protocol;
  std::optional<std::string> src;
  std::optional<std::string> dst;
  std::optional<std::uint16_t> srcPort;
  std::optional<std::uint16_t> dstPort;
  std::optional<std::uint16_t> anyPort;
  std::optional<std::string> text;
  std::optional<PacketMark> mark;
  std::optional<std::uint64_t> packetStart;
  std::optional<std::uint64_t> packetEnd;
  std::optional<double> timeStartSeconds;
  std::optional<double> timeEndSeconds;
  std::optional<bool> editedOnly;
  std::optional<bool> droppedOnly;
  std::optional<std::string> endpoint;
  std::optional<std::string> conversation;

  friend bool operator==(const PacketFilter&, const PacketFilter&) = default;
};

// The compact JSON text of a filter: all sixteen keys in declaration order, absent values as null, times in
// the shortest round-trip form (null when not finite). Never fails.
std::string serialize_packet_filter(const PacketFilter& filter);

// Writes a filter as one object value at the writer's position, in the writer's layout (the pretty layout
// inside rules). Never fails.
void serialize_packet_filter_pretty(const PacketFilter& filter, json::Writer& writer);

// Reads a filter from a whole JSON text (a `filter_json`): one object (or array of sixteen values) and only
// white space after it. Returns the reader's error with its position on any refusal; never a partial filter.
Result<PacketFilter> deserialize_packet_filter(std::string_view text);

// Reads a filter from a value inside a larger document (a rule's "filter").
Result<PacketFilter> deserialize_packet_filter(const json::Value& value);

// Reads a mark value: exactly "keep" or "drop", or an object whose only key is one of them with null.
Result<PacketMark> deserialize_packet_mark(const json::Value& value);

}  // namespace pcap
