// The packet detail decoder: the bytes of one packet become the layer tree the inspector shows, outermost
// layer first, each layer with a display name, a one-line summary and named fields that point at their bytes.
//
// This file holds the two records, their constructors and the entry with the link layers (null/loopback,
// Ethernet with its VLAN tags, raw IP, Linux cooked capture v1 and v2, any other link type). The network
// layers and the analysis parsers are in decode_network.hpp, TCP and UDP in decode_transport.hpp, DNS, HTTP and
// TLS in decode_application.hpp.
//
// Decoding never fails as a whole: a header cut short becomes a layer of the expected name with an error text
// as its summary and no fields, and nothing deeper is decoded after it. The decoder keeps no state, does no
// input or output, reads only the bytes it is given and costs time linear in their number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pcap {

// One named field of a layer. offset counts from the first byte of the packet (the link-layer header).
struct DecodedField {
  std::string name;
  std::string value;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> length;
  friend bool operator==(const DecodedField&, const DecodedField&) = default;
};

// One protocol layer of the detail tree; an error layer has no fields.
struct DecodedLayer {
  std::string name;
  std::string summary;
  std::vector<DecodedField> fields;
  friend bool operator==(const DecodedLayer&, const DecodedLayer&) = default;
};

using DecodedLayers = std::vector<DecodedLayer>;
using PacketBytes = std::span<const std::uint8_t>;

// A field from its parts. Cannot fail.
DecodedField new_decoded_field(std::string name, std::string value, std::optional<std::uint32_t> offset,
                               std::optional<std::uint32_t> length);
// A field that covers `length` bytes from `offset` of the packet (every header field has both).
DecodedField new_decoded_field(std::string name, std::string value, std::size_t offset, std::size_t length);

// A layer from its name, summary and fields. Cannot fail.
DecodedLayer new_decoded_layer(std::string name, std::string summary, std::vector<DecodedField> fields = {});

// The layer tree of a packet under its link type (0, 1, 101, 113 and 276 are decoded; any other gives the one
// layer "LINKTYPE {}" with the summary "{} bytes"). Never fails and never returns an empty list.
DecodedLayers decode_packet_layers(std::uint32_t link_type, PacketBytes bytes);

// Value forms shared by the layer decoders.
std::string hex16_text(std::uint16_t value);     // "0x" and four lower-case hexadecimal digits
const char* flag_text(bool value);               // "true" or "false"

}  // namespace pcap
