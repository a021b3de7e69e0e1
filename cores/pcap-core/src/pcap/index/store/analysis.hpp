// The capture analysis: one ordered pass over the packet rows of an index that gives the protocol breakdown,
// the endpoints, the conversations, a 48-bucket activity timeline, the traffic counters and the findings of
// the finding rules (analysis_rules.hpp). It reads the stored rows only (summary columns, effective
// timestamps, the preview bytes): the capture file is never opened.
//
// Sections:
//   Records    AnalysisRow (CaptureAnalysis and its parts: analysis_records.hpp)
//   Compact    CompactCaptureAnalysis: the lists as numbers, each row made when it is read
//   Texts      conversation and endpoint texts, push_finding
//   Pass       analyze_capture, analyze_capture_compact
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pcap/index/store/analysis_records.hpp"
#include "pcap/index/store/sqlite.hpp"
#include "pcap/net/conversation.hpp"

namespace pcap {

// [SECTION] Records

// One packet row as the pass reads it.
struct AnalysisRow {
  std::uint64_t packet_number = 0;
  double timestamp = 0;  // the effective timestamp in seconds
  std::uint32_t captured_len = 0;
  std::string protocol;
  std::optional<std::string> source;
  std::optional<std::string> destination;
  std::optional<std::uint16_t> source_port;
  std::optional<std::uint16_t> destination_port;
  bool dropped = false;
  std::vector<std::uint8_t> preview;
  std::uint32_t link_type = 0;
  std::optional<std::string> info;
};

// [SECTION] Compact

// What the lists of a compact analysis read their rows from: the tables its pass left, each list in its order
// (position 0 first). Only the pass makes one.
class AnalysisRowSource {
 public:
  virtual ~AnalysisRowSource() = default;
  virtual std::size_t conversation_count() const noexcept = 0;
  virtual std::size_t endpoint_count() const noexcept = 0;
  // The row at `position` into `row`, a default-constructed one.
  virtual void read_row(std::size_t position, ConversationSummary& row) const = 0;
  virtual void read_row(std::size_t position, EndpointStat& row) const = 0;
};

// A list of a compact analysis (ConversationSummary or EndpointStat rows), in the order the full analysis gives
// it. A row, its texts and all, is made each time it is read; what it is made from is shared by the copies of
// the list and by the analysis' other list, and may be read from several threads at once.
template <class Row>
class AnalysisList {
 public:
  static_assert(std::is_same_v<Row, ConversationSummary> || std::is_same_v<Row, EndpointStat>);

  class Iterator {
   public:
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const AnalysisList* list, std::size_t position) noexcept : list_(list), position_(position) {}
    Row operator*() const { return (*list_)[position_]; }
    Iterator& operator++() noexcept {
      ++position_;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++position_;
      return before;
    }
    friend bool operator==(const Iterator& x, const Iterator& y) noexcept { return x.position_ == y.position_; }

   private:
    const AnalysisList* list_ = nullptr;
    std::size_t position_ = 0;
  };

  AnalysisList() = default;
  explicit AnalysisList(std::shared_ptr<const AnalysisRowSource> source) : source_(std::move(source)) {}

  std::size_t size() const noexcept {
    if (!source_) return 0;
    if constexpr (std::is_same_v<Row, ConversationSummary>)
      return source_->conversation_count();
    else
      return source_->endpoint_count();
  }
  bool empty() const noexcept { return size() == 0; }
  // The row at `position` (below size()).
  Row operator[](std::size_t position) const {
    Row row;
    source_->read_row(position, row);
    return row;
  }
  // The first min(count, size()) rows.
  std::vector<Row> first(std::size_t count) const {
    std::vector<Row> rows(std::min(count, size()));
    for (std::size_t i = 0; i < rows.size(); ++i) source_->read_row(i, rows[i]);
    return rows;
  }
  Iterator begin() const noexcept { return Iterator(this, 0); }
  Iterator end() const noexcept { return Iterator(this, size()); }

 private:
  std::shared_ptr<const AnalysisRowSource> source_;
};

// The full analysis with every endpoint and conversation, held as the pass's numbers and counts: the lists'
// rows are those of analyze_capture in the same order, made only where they are read (the texts of a million
// endpoints and conversations would take several times the memory of the numbers).
struct CompactCaptureAnalysis {
  std::vector<ProtocolStat> protocols;
  AnalysisList<EndpointStat> endpoints;
  AnalysisList<ConversationSummary> conversations;
  std::vector<CaptureFinding> findings;
  std::vector<TimelineBucket> timeline;
  double duration_seconds = 0;
  double start_seconds = 0;  // the timeline's origin: the lowest-numbered packet's effective timestamp
  AnalysisCounters counters;
};

// [SECTION] Texts

using net::conversation_key;
using net::conversation_key_text;
using net::ConversationKey;

// "{address}:{port}", the address alone without a port, "-" without an address (even with a port).
std::string format_endpoint(const std::optional<std::string>& address, std::optional<std::uint16_t> port);

// "{source endpoint}>{destination endpoint}" and the reverse, the rules' direction texts.
// write_conversation_direction puts the one or the other into `out` (replacing it), reusing its room.
void write_conversation_direction(std::string& out, const AnalysisRow& row, bool reverse);
std::string format_conversation_forward(const AnalysisRow& row);
std::string format_conversation_reverse(const AnalysisRow& row);

// Appends a finding (its id from the category, the packet number and the position it takes) unless the list
// already holds kFindingsRecorded findings; then the finding is dropped without notice.
void push_finding(std::vector<CaptureFinding>& findings, std::string_view severity, std::string_view category,
                  std::string_view title, std::string evidence, std::optional<std::uint64_t> packet_number,
                  const std::optional<std::string>& conversation_id);

// True when the text equals `lower` ignoring ASCII case (`lower` is lower case).
bool equals_ascii_lower(std::string_view text, std::string_view lower) noexcept;

// [SECTION] Pass

// How many conversations and endpoints an analysis keeps: the first ones of each list's order, every one by
// default. A list cut this way holds exactly the first entries of the whole list.
struct AnalysisListLimits {
  std::size_t conversations = std::numeric_limits<std::size_t>::max();
  std::size_t endpoints = std::numeric_limits<std::size_t>::max();
};

// Reads every packet row on `conn` in packet-number order once and builds the analysis. Fails with the store's
// error (the resolution, the timeline span, the query, a column of the wrong kind or out of range), returning
// no partial result; never fails on packet content. Reads only: writes nothing and opens no capture file.
Result<CaptureAnalysis> analyze_capture(SqliteConnection& conn, const AnalysisListLimits& limits = {});

// The same pass with its whole lists in compact form (above); fails as analyze_capture does.
Result<CompactCaptureAnalysis> analyze_capture_compact(SqliteConnection& conn);

}  // namespace pcap
