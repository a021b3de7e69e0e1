// The filter bar's query language: white-space separated tokens, some of which set a field of the packet filter
// (protocol words, "src:", "dst:", "ip:", "port:", "sport:", "dport:", "proto:", "kept", "edited", "dropped") while
// every other token becomes free text. The bar parses on every keystroke, so the parser never fails and never
// allocates per character.
#pragma once

#include <string_view>

#include "pcap/model/packet_filter.hpp"

namespace tindral {

// A copy of `base` with its text cleared, then set from the query. The query is split at runs of Unicode white
// space (bytes that are not well-formed UTF-8 are never white space and stay inside their token); each token
// sets the field of the first rule it matches, a later token overwriting an earlier one, and every token that
// matches none is free text. Prefixes match case-sensitively ("ip:" also as "IP:"), keywords in any ASCII case;
// protocols are stored in upper case. The free-text tokens, as typed and in order, joined with single spaces,
// become the text (absent when there are none), so the text is never longer than the query. Fields no token sets
// keep the base's values. Never fails: a malformed token is free text.
pcap::PacketFilter parse_filter_query(std::string_view query, const pcap::PacketFilter& base);

}  // namespace tindral
