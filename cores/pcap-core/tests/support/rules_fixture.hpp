// Helpers for the tests of rules, previews and the rebuild: a logical dump of an index (schema and every row of
// every table), a small query-to-text reader, and rule builders.
#pragma once

#include <string>

#include "pcap/index/store/schema.hpp"
#include "pcap/model/edit_rule.hpp"

namespace pcaptest {

// The schema and every row of every table, tables by name and rows in primary-key order, each value typed
// (blobs in hex). Two equal dumps mean two logically equal indexes. Fails the current test on an error.
std::string dump_index(const std::string& index_path);

// The rows of a query, one line per row, values joined by "|" (null as "NULL", blobs in hex).
std::string query_rows(const pcap::IndexedCapture& capture, const std::string& sql);

// An enabled rule with the action and the filter, the given id and creation time.
pcap::PcapEditRule make_rule(pcap::PcapEditAction action, pcap::PacketFilter filter = {}, std::string id = {},
                             std::uint64_t created_at_ms = 0);

}  // namespace pcaptest
