// Sections: Texts · Pass.
#include "pcap/index/store/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <limits>
#include <utility>

#include "pcap/index/store/analysis_rules.hpp"
#include "pcap/index/store/analysis_text_table.hpp"
#include "pcap/index/store/schema.hpp"
#include "pcap/index/store/summary.hpp"

namespace pcap {

// [SECTION] Texts

std::string format_endpoint(const std::optional<std::string>& address, std::optional<std::uint16_t> port) {
  if (!address) return "-";
  return net::endpoint_text(*address, port);
}

void write_conversation_direction(std::string& out, const AnalysisRow& row, bool reverse) {
  const auto& first = reverse ? row.destination : row.source;
  const auto first_port = reverse ? row.destination_port : row.source_port;
  const auto& second = reverse ? row.source : row.destination;
  const auto second_port = reverse ? row.source_port : row.destination_port;
  out.clear();
  if (first) net::append_endpoint_text(out, *first, first_port); else out.push_back('-');
  out.push_back('>');
  if (second) net::append_endpoint_text(out, *second, second_port); else out.push_back('-');
}

std::string format_conversation_forward(const AnalysisRow& row) {
  std::string out;
  write_conversation_direction(out, row, false);
  return out;
}

std::string format_conversation_reverse(const AnalysisRow& row) {
  std::string out;
  write_conversation_direction(out, row, true);
  return out;
}

void push_finding(std::vector<CaptureFinding>& findings, std::string_view severity, std::string_view category,
                  std::string_view title, std::string evidence, std::optional<std::uint64_t> packet_number,
                  const std::optional<std::string>& conversation_id) {
  if (findings.size() >= kFindingsRecorded) return;
  CaptureFinding f;
  f.packet_number = packet_number;
  f.id.reserve(category.size() + 24);
  f.id.append(category).push_back('-');
  f.id.append(std::to_string(packet_number.value_or(0))).push_back('-');
  f.id.append(std::to_string(findings.size() + 1));
  f.severity = severity;
  f.category = category;
  f.title = title;
  f.evidence = std::move(evidence);
  f.conversation_id = conversation_id;
  findings.push_back(std::move(f));
}

bool equals_ascii_lower(std::string_view text, std::string_view lower) noexcept {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// [SECTION] Pass

namespace {

constexpr std::string_view kAnalysisRowsSql =
    "select packet_number,coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,timestamp_usec),"
    "captured_len,protocol,src,dst,src_port,dst_port,mark,preview,link_type,info from packets order by packet_number asc";

// Reads the current row into `row` (its buffers reused). Fails with the column's error.
Result<void> read_analysis_row(const Statement& stmt, double resolution, AnalysisRow& row) {
  auto number = column_i64(stmt, 0);
  if (!number) return fail(number.error());
  auto sec = column_u32(stmt, 1);
  if (!sec) return fail(sec.error());
  auto frac = column_u32(stmt, 2);
  if (!frac) return fail(frac.error());
  auto len = column_u32(stmt, 3);
  if (!len) return fail(len.error());
  auto protocol = column_text(stmt, 4);
  if (!protocol) return fail(protocol.error());
  auto src = column_opt_text(stmt, 5);
  if (!src) return fail(src.error());
  auto dst = column_opt_text(stmt, 6);
  if (!dst) return fail(dst.error());
  auto sport = column_opt_u16(stmt, 7);
  if (!sport) return fail(sport.error());
  auto dport = column_opt_u16(stmt, 8);
  if (!dport) return fail(dport.error());
  auto mark = column_text(stmt, 9);
  if (!mark) return fail(mark.error());
  auto preview = column_blob(stmt, 10);
  if (!preview) return fail(preview.error());
  auto link = column_u32(stmt, 11);
  if (!link) return fail(link.error());
  auto info = column_opt_text(stmt, 12);
  if (!info) return fail(info.error());

  row.packet_number = static_cast<std::uint64_t>(*number);
  row.timestamp = static_cast<double>(*sec) + static_cast<double>(*frac) / resolution;
  row.captured_len = *len;
  row.protocol = std::move(*protocol);
  row.source = std::move(*src);
  row.destination = std::move(*dst);
  row.source_port = *sport;
  row.destination_port = *dport;
  row.dropped = mark_is_drop(*mark);
  row.preview = std::move(*preview);
  row.link_type = *link;
  row.info = std::move(*info);
  return {};
}

struct EndpointEntry {
  std::uint64_t packets = 0, bytes = 0, sent = 0, received = 0;
  double first_seen = 0, last_seen = 0;
};

// A conversation while the pass runs; its key text lives in the table, endpoint A at a_offset for a_length
// bytes and B after it and "<->". Its protocol text is the protocols table's entry `protocol`.
struct ConversationEntry {
  std::uint32_t protocol = 0;
  std::uint32_t a_offset = 0;
  std::uint32_t a_length = 0;
  std::uint64_t packets = 0, bytes = 0, issues = 0;
  double first_seen = 0, last_seen = 0;
};

// The entry numbers of a table ordered by bytes descending, then text ascending (bytewise). The sort moves
// each entry's bytes and the first eight bytes of its text (big-endian, zero-padded) along with its number, so
// most comparisons look at no table memory; equal prefixes compare the whole texts.
template <class V>
std::vector<std::uint32_t> by_bytes_then_text(const TextTable<V>& table) {
  struct Key {
    std::uint64_t bytes;
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Key> keys(table.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view text = table.text(i);
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b)
      prefix = prefix << 8 | (b < text.size() ? static_cast<std::uint8_t>(text[b]) : 0);
    keys[i] = Key{table.value(i).bytes, prefix, static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
    if (x.bytes != y.bytes) return x.bytes > y.bytes;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return table.text(x.index) < table.text(y.index);
  });
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  return order;
}

// The sorted tables are read in an order unrelated to where their entries lie: while one entry is copied
// out, the cache is asked for the entries a few places ahead, and then for their texts.
constexpr std::size_t kPrefetchAhead = 8;

template <class V>
void prefetch_ahead(const TextTable<V>& table, const std::vector<std::uint32_t>& order, std::size_t n) {
  if (n + 2 * kPrefetchAhead < order.size()) table.prefetch(order[n + 2 * kPrefetchAhead]);
  if (n + kPrefetchAhead < order.size()) __builtin_prefetch(table.text(order[n + kPrefetchAhead]).data());
}

// One output row per table entry in by_bytes_then_text order, each filled in place by fill(row, entry).
template <class Row, class V, class Fill>
std::vector<Row> sorted_rows(const TextTable<V>& table, Fill fill) {
  std::vector<Row> out;
  out.reserve(table.size());
  const std::vector<std::uint32_t> order = by_bytes_then_text(table);
  for (std::size_t n = 0; n < order.size(); ++n) {
    prefetch_ahead(table, order, n);
    fill(out.emplace_back(), order[n]);
  }
  return out;
}

// The working state of one pass.
class AnalysisPass {
 public:
  explicit AnalysisPass(const TimelineSpan& span) : span_(span) {
    const std::size_t count = static_cast<std::size_t>(span.bucket_count);
    timeline_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      timeline_[i].start_offset = static_cast<double>(i) * span.bucket_width_seconds;
      timeline_[i].end_offset = static_cast<double>(i + 1) * span.bucket_width_seconds;
    }
  }

  void add(const AnalysisRow& row) {
    accumulate(row);
    tcp_stream_findings(row, key_, tables_, findings_, counters_);
    dns_error_findings(row, key_, tables_, findings_);
    network_findings(row, key_, tables_, findings_);
  }

  CaptureAnalysis finish() && {
    tcp_handshake_findings(tables_, findings_);
    dns_response_findings(tables_, findings_);
    for (const CaptureFinding& f : findings_) {
      if (!f.conversation_id) continue;
      if (auto i = conversations_.find(*f.conversation_id)) ++conversations_.value(*i).issues;
    }

    CaptureAnalysis out;
    out.protocols.reserve(protocols_.size());
    for (std::size_t i = 0; i < protocols_.size(); ++i) {
      ProtocolStat stat = protocols_.value(i);
      stat.protocol = protocols_.text(i);
      out.protocols.push_back(std::move(stat));
    }
    std::sort(out.protocols.begin(), out.protocols.end(), [](const ProtocolStat& a, const ProtocolStat& b) {
      return a.packets != b.packets ? a.packets > b.packets : a.protocol < b.protocol;
    });
    // The endpoint list is sorted and built on a second thread while this one builds the conversations: each
    // reads only its own table. Without a thread to be had, the same work runs here.
    std::future<std::vector<EndpointStat>> endpoints;
    try {
      endpoints = std::async(std::launch::async, [this] { return endpoint_stats(); });
    } catch (const std::system_error&) {
      out.endpoints = endpoint_stats();
    }
    out.conversations = conversation_summaries();
    if (endpoints.valid()) out.endpoints = endpoints.get();
    if (findings_.size() > kFindingsKept) findings_.resize(kFindingsKept);
    out.findings = std::move(findings_);
    out.timeline = std::move(timeline_);
    out.duration_seconds = span_.duration_seconds;
    out.counters = counters_;
    return out;
  }

 private:
  std::vector<EndpointStat> endpoint_stats() const {
    return sorted_rows<EndpointStat>(endpoints_, [&](EndpointStat& s, std::uint32_t i) {
      const EndpointEntry& e = endpoints_.value(i);
      s = EndpointStat{std::string(endpoints_.text(i)), e.packets, e.bytes, e.sent, e.received, e.first_seen, e.last_seen};
    });
  }

  std::vector<ConversationSummary> conversation_summaries() const {
    return sorted_rows<ConversationSummary>(conversations_, [&](ConversationSummary& s, std::uint32_t i) {
      const ConversationEntry& c = conversations_.value(i);
      const std::string_view key = conversations_.text(i);
      s.id = std::string(key);
      s.protocol = std::string(protocols_.text(c.protocol));
      s.endpoint_a = std::string(key.substr(c.a_offset, c.a_length));
      s.endpoint_b = std::string(key.substr(c.a_offset + c.a_length + 3));
      s.packets = c.packets;
      s.bytes = c.bytes;
      s.first_seen = c.first_seen;
      s.last_seen = c.last_seen;
      s.duration_seconds = std::max(c.last_seen - c.first_seen, 0.0);
      s.issue_count = c.issues;
    });
  }

  // The breakdowns, the timeline, the address class and the protocol counters of one row; leaves its
  // conversation key text (or none) in key_.
  void accumulate(const AnalysisRow& row) {
    const std::size_t protocol = protocols_.find_or_add(row.protocol).first;
    ProtocolStat& proto = protocols_.value(protocol);
    ++proto.packets;
    proto.bytes += row.captured_len;
    if (row.dropped) ++proto.dropped_packets;

    TimelineBucket& bucket = timeline_[bucket_index(row.timestamp)];
    ++bucket.packets;
    bucket.bytes += row.captured_len;

    const auto& p = row.preview;
    if (p.size() >= 6 && std::all_of(p.begin(), p.begin() + 6, [](std::uint8_t b) { return b == 0xFF; }))
      ++counters_.broadcast_frames;
    else if (!p.empty() && (p[0] & 1))
      ++counters_.multicast_frames;
    if (equals_ascii_lower(row.protocol, "dns")) ++counters_.dns_packets;
    if (equals_ascii_lower(row.protocol, "arp")) ++counters_.arp_packets;

    if (row.source) {
      source_.clear();
      net::append_endpoint_text(source_, *row.source, row.source_port);
      count_endpoint(source_, row, true);
    }
    if (row.destination) {
      destination_.clear();
      net::append_endpoint_text(destination_, *row.destination, row.destination_port);
      count_endpoint(destination_, row, false);
    }
    if (!row.source || !row.destination) {
      key_.reset();
      return;
    }

    // The key conversation_key gives, from the endpoint texts already made, into the reused buffer.
    if (!key_) key_.emplace();
    const std::size_t a_length = net::write_conversation_key(*key_, row.protocol, source_, destination_);
    auto [index, added] = conversations_.find_or_add(*key_);
    ConversationEntry& c = conversations_.value(index);
    if (added) {
      c.protocol = static_cast<std::uint32_t>(protocol);
      c.a_offset = static_cast<std::uint32_t>(key_->size() - source_.size() - destination_.size() - 3);
      c.a_length = static_cast<std::uint32_t>(a_length);
      c.first_seen = c.last_seen = row.timestamp;
    }
    ++c.packets;
    c.bytes += row.captured_len;
    c.first_seen = std::min(c.first_seen, row.timestamp);
    c.last_seen = std::max(c.last_seen, row.timestamp);
  }

  std::size_t bucket_index(double timestamp) const {
    const std::size_t last = timeline_.size() - 1;
    if (span_.duration_seconds <= 0) return 0;
    const double scaled = std::floor(std::max(timestamp - span_.start_seconds, 0.0) / span_.bucket_width_seconds);
    if (!(scaled < static_cast<double>(last))) return last;  // also saturates what no integer holds
    return static_cast<std::size_t>(scaled);
  }

  void count_endpoint(const std::string& text, const AnalysisRow& row, bool as_source) {
    auto [index, added] = endpoints_.find_or_add(text);
    EndpointEntry& e = endpoints_.value(index);
    if (added) e.first_seen = e.last_seen = row.timestamp;
    ++e.packets;
    e.bytes += row.captured_len;
    ++(as_source ? e.sent : e.received);
    e.first_seen = std::min(e.first_seen, row.timestamp);
    e.last_seen = std::max(e.last_seen, row.timestamp);
  }

  TimelineSpan span_;
  std::vector<TimelineBucket> timeline_;
  TextTable<ProtocolStat> protocols_;
  TextTable<EndpointEntry> endpoints_;
  TextTable<ConversationEntry> conversations_;
  std::string source_, destination_;  // the row's endpoint texts
  std::optional<std::string> key_;    // the row's conversation key
  std::vector<CaptureFinding> findings_;
  AnalysisCounters counters_;
  AnalysisRuleTables tables_;
};

}  // namespace

Result<CaptureAnalysis> analyze_capture(SqliteConnection& conn) {
  auto stored = read_capture_value_u32(conn, "timestamp_resolution");
  if (!stored) return fail(stored.error());
  // Absent, not a 32-bit number, or 0 (which would divide every fraction by zero): the microsecond default.
  const std::uint32_t resolution = *stored && **stored > 0 && **stored <= std::numeric_limits<std::uint32_t>::max()
                                       ? static_cast<std::uint32_t>(**stored)
                                       : kDefaultTimestampResolution;
  auto span = timeline_bucket_span(conn, resolution);
  if (!span) return fail(span.error());

  auto stmt = conn.prepare_cached(kAnalysisRowsSql);
  if (!stmt) return fail(stmt.error());
  AnalysisPass pass(*span);
  AnalysisRow row;
  const double units = static_cast<double>(resolution);
  for (;;) {
    auto more = sqlite_rows_advance(*stmt);
    if (!more) return fail(more.error());
    if (!*more) break;
    if (auto r = read_analysis_row(*stmt, units, row); !r) {
      stmt->reset();
      return fail(r.error());
    }
    pass.add(row);
  }
  return std::move(pass).finish();
}

}  // namespace pcap
