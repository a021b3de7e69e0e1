// Looking into an imported capture's index from the edit tests: a packet's effective bytes, and pipelines set
// through the rule operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcap/index/store/schema.hpp"
#include "pcap/model/edit_rule.hpp"
#include "pcap/result.hpp"

namespace pcaptest {

// The packet's effective bytes after the last rebuild (its edited payload, else the captured bytes); fails the
// current test when the packet or its bytes cannot be read.
std::vector<std::uint8_t> effective_bytes(const pcap::IndexedCapture& capture, std::uint64_t packet_number);

// The values of a query's single row as text, "|" between columns (query_rows without the line end).
std::string query_value(const pcap::IndexedCapture& capture, const std::string& sql);

// Bytes as lower-case hex digits without separators, as the raw hex editor sends them.
std::string hex_text(const std::vector<std::uint8_t>& bytes);

// Replaces the pipeline (replace_edit_rules); set_rules fails the current test when that fails.
pcap::Result<void> try_set_rules(const pcap::IndexedCapture& capture, std::vector<pcap::PcapEditRule> rules);
void set_rules(const pcap::IndexedCapture& capture, std::vector<pcap::PcapEditRule> rules);

// Asks for 30 pages in different sort orders, directions, filters and offsets, as a user who clicks through the
// column headers does: each page makes the index of its order. Fails with the first page's error.
pcap::Result<void> click_through_column_headers(const pcap::IndexedCapture& capture);

}  // namespace pcaptest
