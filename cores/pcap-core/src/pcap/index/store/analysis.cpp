// Sections: Texts · Pass.
#include "pcap/index/store/analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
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

// Runs `beside` on a second thread while `here` runs on this one, and returns once both are done; without a
// thread to be had, runs both here. The two must only read what they share.
template <class Beside, class Here>
void run_side_by_side(const Beside& beside, const Here& here) {
  std::future<void> other;
  try {
    other = std::async(std::launch::async, [&beside] { beside(); });
  } catch (const std::system_error&) {
    beside();
  }
  here();
  if (other.valid()) other.get();
}

constexpr std::string_view kAnalysisRowsSql =
    "select packet_number,coalesce(edited_timestamp_sec,timestamp_sec),coalesce(edited_timestamp_usec,timestamp_usec),"
    "captured_len,protocol,src,dst,src_port,dst_port,mark,preview,link_type,info from packets order by packet_number asc";

void assign_optional(std::optional<std::string>& to, std::optional<std::string_view> from) {
  if (!from) {
    to.reset();
  } else if (to) {
    to->assign(*from);
  } else {
    to.emplace(*from);
  }
}

// Reads the current row into `row`, its buffers reused. Fails with the column's error.
Result<void> read_analysis_row(const Statement& stmt, double resolution, AnalysisRow& row) {
  auto number = column_i64(stmt, 0);
  if (!number) return fail(number.error());
  auto sec = column_u32(stmt, 1);
  if (!sec) return fail(sec.error());
  auto frac = column_u32(stmt, 2);
  if (!frac) return fail(frac.error());
  auto len = column_u32(stmt, 3);
  if (!len) return fail(len.error());
  auto protocol = column_text_view(stmt, 4);
  if (!protocol) return fail(protocol.error());
  row.protocol.assign(*protocol);
  auto src = column_opt_text_view(stmt, 5);
  if (!src) return fail(src.error());
  assign_optional(row.source, *src);
  auto dst = column_opt_text_view(stmt, 6);
  if (!dst) return fail(dst.error());
  assign_optional(row.destination, *dst);
  auto sport = column_opt_u16(stmt, 7);
  if (!sport) return fail(sport.error());
  auto dport = column_opt_u16(stmt, 8);
  if (!dport) return fail(dport.error());
  auto mark = column_text_view(stmt, 9);
  if (!mark) return fail(mark.error());
  row.dropped = mark_is_drop(*mark);
  auto preview = column_blob_view(stmt, 10);
  if (!preview) return fail(preview.error());
  row.preview.assign(preview->begin(), preview->end());
  auto link = column_u32(stmt, 11);
  if (!link) return fail(link.error());
  auto info = column_opt_text_view(stmt, 12);
  if (!info) return fail(info.error());
  assign_optional(row.info, *info);

  row.packet_number = static_cast<std::uint64_t>(*number);
  row.timestamp = static_cast<double>(*sec) + static_cast<double>(*frac) / resolution;
  row.captured_len = *len;
  row.source_port = *sport;
  row.destination_port = *dport;
  row.link_type = *link;
  return {};
}

// An endpoint while the pass runs is its key in the endpoint table alone: its counts are those of the
// conversations it belongs to, summed at the end, and of the rows that have no other side (EndpointCounts).
struct EndpointEntry {
  std::uint64_t key = 0;
};

// An endpoint's counts (its packets are the ones it sent and received), starting from nothing seen.
struct EndpointCounts {
  std::uint64_t bytes = 0, sent = 0, received = 0;
  double first_seen = std::numeric_limits<double>::infinity();
  double last_seen = -std::numeric_limits<double>::infinity();

  void add(std::uint64_t b, std::uint64_t s, std::uint64_t r, double first, double last) noexcept {
    bytes += b;
    sent += s;
    received += r;
    first_seen = std::min(first_seen, first);
    last_seen = std::max(last_seen, last);
  }
};

// The counts of an endpoint from the rows that name it without the other side (a source without a
// destination, or the reverse), by the endpoint's number.
struct LoneEndpointEntry {
  std::uint32_t key = 0;
  EndpointCounts counts;
};

// A conversation while the pass runs: no text of its own. It is found by its key: the number of its protocol
// key text (upper case, HTTP and TLS as TCP) in the pass's conversation-protocol table and the numbers of its
// two endpoint texts in the endpoint table, A the bytewise smaller. It keeps the protocols table's number of its
// first packet's protocol, which also gives its key's protocol number (equal stored texts give equal key
// texts). A conversation of one packet keeps that packet's side, bytes and time in its entry alone (most
// conversations of a scan or of short-lived flows have one packet); a second packet moves its counts into a
// record of its own (ConversationMore), whose number then takes the bytes' place. Counts keep their low 32 bits;
// a count's carries beyond them lie in the pass's carry table.
struct ConversationKeyIds {
  std::uint32_t protocol = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  friend bool operator==(const ConversationKeyIds&, const ConversationKeyIds&) = default;
};
struct ConversationKeyIdsHash {
  std::size_t operator()(const ConversationKeyIds& k) const noexcept {
    std::uint64_t h = (std::uint64_t{k.a} << 32 | k.b) * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 31) ^ (std::uint64_t{k.protocol} * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
inline constexpr std::uint32_t kConversationMore = std::uint32_t{1} << 31;   // its counts are in a record
inline constexpr std::uint32_t kConversationFromB = std::uint32_t{1} << 30;   // its one packet was sent by B
inline constexpr std::uint32_t kConversationProtocol = kConversationFromB - 1;  // the protocol number's bits
struct ConversationEntry {
  std::uint32_t a = 0, b = 0;
  std::uint32_t form = 0;   // the protocols table's number with kConversationMore and kConversationFromB
  std::uint32_t bytes = 0;  // the one packet's bytes, or the number of the conversation's record
  double first_seen = 0;
  std::uint32_t protocol() const noexcept { return form & kConversationProtocol; }
};
static_assert(sizeof(ConversationEntry) == 24);
struct ConversationMore {
  std::uint32_t from_a = 0, from_b = 0;  // packets sent by endpoint A (the source when the two are equal) and B,
  std::uint32_t bytes = 0;               //   and the bytes, each modulo 2^32
  double last_seen = 0;
};

// A conversation's key: its endpoints and the key protocol number of its stored protocol.
struct ConversationKeyOf {
  const std::vector<std::uint32_t>* key_protocol_of = nullptr;  // stored protocol number -> key protocol number
  ConversationKeyIds operator()(const ConversationEntry& c) const noexcept {
    return ConversationKeyIds{(*key_protocol_of)[c.protocol()], c.a, c.b};
  }
};

// A conversation's full counts and times.
struct ConversationCounts {
  std::uint64_t from_a = 0, from_b = 0, bytes = 0;
  double first_seen = 0, last_seen = 0;
};

// The bytewise text order of a table's entries, as each entry's rank, and for each rank whether its text is a
// proper prefix of another entry's text (then it is a prefix of the text ranked right after it, as every
// text between the two starts with it). Texts that are no prefix of one another compare as their ranks even
// with more text appended to both, which lets the conversation keys "{protocol}:{A}<->{B}" be ordered by
// ranks alone in nearly every comparison.
struct TextRanks {
  std::vector<std::uint32_t> rank;
  std::vector<bool> prefix_at_rank;  // the text of that rank is a proper prefix of the next one
};

template <class Table>
TextRanks rank_texts(const Table& table) {
  std::string bx, by;  // the texts of tables that make them
  // Sorted by the first sixteen bytes (big-endian, zero-padded) with the entry number: most comparisons look
  // at no table memory; equal prefixes compare the rest of the texts.
  struct Key {
    std::uint64_t head;
    std::uint64_t next;
    std::uint32_t index;
  };
  auto load = [](std::string_view text, std::size_t from) {
    std::uint64_t v = 0;
    for (std::size_t b = from; b < from + 8; ++b) v = v << 8 | (b < text.size() ? static_cast<std::uint8_t>(text[b]) : 0);
    return v;
  };
  std::vector<Key> keys(table.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view text = table.text(i, bx);
    keys[i] = Key{load(text, 0), load(text, 8), static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
    if (x.head != y.head) return x.head < y.head;
    if (x.next != y.next) return x.next < y.next;
    return table.text(x.index, bx) < table.text(y.index, by);
  });
  TextRanks out;
  out.rank.resize(keys.size());
  out.prefix_at_rank.resize(keys.size());
  for (std::size_t r = 0; r < keys.size(); ++r) {
    out.rank[keys[r].index] = static_cast<std::uint32_t>(r);
    if (r + 1 < keys.size())
      out.prefix_at_rank[r] = table.text(keys[r + 1].index, bx).starts_with(table.text(keys[r].index, by));
  }
  return out;
}

// Frees what a vector holds (assigning {} would only clear it and keep its memory).
template <class Vector>
void give_back(Vector& v) noexcept {
  Vector().swap(v);
}

// Sorts `keys` and keeps the first `count`: a total order's first entries, whether all are sorted or only those.
template <class Key, class Less>
void sort_first(std::vector<Key>& keys, std::size_t count, Less less) {
  if (count >= keys.size()) {
    std::sort(keys.begin(), keys.end(), less);
    return;
  }
  std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end(), less);
  keys.resize(count);
}

// The numbers 0 to n - 1 in the order of `less`, only the first `count`: for the heads of long lists, each number
// passes once through a heap of the `count` first so far, which holds no more than they.
template <class Less>
std::vector<std::uint32_t> first_numbers(std::size_t n, std::size_t count, Less less) {
  std::vector<std::uint32_t> heap;
  heap.reserve(std::min(n, count));
  for (std::size_t i = 0; i < n && count > 0; ++i) {
    const auto number = static_cast<std::uint32_t>(i);
    if (heap.size() < count) {
      heap.push_back(number);
      std::push_heap(heap.begin(), heap.end(), less);
    } else if (less(number, heap.front())) {
      std::pop_heap(heap.begin(), heap.end(), less);
      heap.back() = number;
      std::push_heap(heap.begin(), heap.end(), less);
    }
  }
  std::sort_heap(heap.begin(), heap.end(), less);
  return heap;
}

// The sorted tables are read in an order unrelated to where their entries lie: while one row is filled, the
// cache is asked for the entries a few places ahead.
constexpr std::size_t kPrefetchAhead = 8;

// One output row per number in `order`, each filled in place by fill(row, number).
template <class Row, class Fill, class Prefetch>
std::vector<Row> rows_in_order(const std::vector<std::uint32_t>& order, Fill fill, Prefetch prefetch) {
  std::vector<Row> out;
  out.reserve(order.size());
  for (std::size_t n = 0; n < order.size(); ++n) {
    if (n + kPrefetchAhead < order.size()) prefetch(order[n + kPrefetchAhead]);
    fill(out.emplace_back(), order[n]);
  }
  return out;
}

void add_counters(AnalysisCounters& to, const AnalysisCounters& from) {
  to.tcp_segments += from.tcp_segments;
  to.udp_packets += from.udp_packets;
  to.dns_packets += from.dns_packets;
  to.arp_packets += from.arp_packets;
  to.broadcast_frames += from.broadcast_frames;
  to.multicast_frames += from.multicast_frames;
  to.tcp_resets += from.tcp_resets;
  to.tcp_syns += from.tcp_syns;
}

// The working state of one pass.
class AnalysisPass final : public AnalysisRowSource {
 public:
  AnalysisPass(const TimelineSpan& span, const AnalysisListLimits& limits) : span_(span), limits_(limits) {
    const std::size_t count = static_cast<std::size_t>(span.bucket_count);
    timeline_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      timeline_[i].start_offset = static_cast<double>(i) * span.bucket_width_seconds;
      timeline_[i].end_offset = static_cast<double>(i + 1) * span.bucket_width_seconds;
    }
  }

  // The two halves of a row's work, which share nothing but the row, its key and its direction: the counters
  // and lists (`key` gets the row's conversation key or none, `direction` its direction key for the rules),
  // and the finding rules, which read the two.
  // count() also gives the row's conversation as the rules keep it (analysis_rules.hpp).
  void count(const AnalysisRow& row, std::optional<std::string>& key, std::uint64_t& direction,
             std::uint32_t& conversation) {
    key_ = &key;
    direction_ = &direction;
    conversation_ = &conversation;
    accumulate(row);
    key_ = nullptr;
    direction_ = nullptr;
    conversation_ = nullptr;
  }
  void judge(const AnalysisRow& row, const std::optional<std::string>& key, std::uint64_t direction,
             std::uint32_t conversation) {
    tcp_stream_findings(row, key, tables_, findings_, rule_counters_, direction, conversation);
    dns_error_findings(row, key, tables_, findings_, direction, conversation);
    network_findings(row, key, tables_, findings_);
  }

  // True when both lists are cut to heads shorter than themselves: then only the heads are built. When either
  // list is wanted whole, both are ranked and sorted (finish_compact).
  bool cuts_to_heads() const noexcept {
    return limits_.conversations < conversations_.size() && limits_.endpoints < endpoints_.size();
  }

  // The analysis with the heads of the lists (cuts_to_heads()).
  CaptureAnalysis finish_heads() {
    CaptureAnalysis out;
    close_pass(out);
    out.endpoints = endpoint_heads();
    out.conversations = conversation_heads();
    hand_over(out);
    return out;
  }

  // The analysis with its lists in compact form, their rows read from this pass, which `self` owns.
  CompactCaptureAnalysis finish_compact(const std::shared_ptr<AnalysisPass>& self) {
    CompactCaptureAnalysis out;
    close_pass(out);
    sum_endpoint_counts();
    endpoint_ranks_ = rank_texts(endpoints_);
    key_protocol_ranks_ = rank_texts(key_protocols_);
    // The endpoints and the conversations are sorted at once: both only read the tables.
    run_side_by_side([this] { sort_endpoints(); }, [this] { sort_conversations(); });
    endpoint_ranks_ = TextRanks{};  // the orders are made: the ranks go
    key_protocol_ranks_ = TextRanks{};
    hand_over(out);
    out.endpoints = AnalysisList<EndpointStat>(self);
    out.conversations = AnalysisList<ConversationSummary>(self);
    return out;
  }

  std::size_t conversation_count() const noexcept override { return conversation_order_.size(); }
  std::size_t endpoint_count() const noexcept override { return endpoint_order_.size(); }
  // A list is mostly read in its order, so the entries a few positions ahead are asked for.
  void read_row(std::size_t position, ConversationSummary& row) const override {
    if (position + kPrefetchAhead < conversation_order_.size())
      conversations_.prefetch(conversation_order_[position + kPrefetchAhead]);
    fill_conversation_row(row, conversation_order_[position]);
  }
  void read_row(std::size_t position, EndpointStat& row) const override {
    if (position + kPrefetchAhead < endpoint_order_.size()) {
      const std::uint32_t ahead = endpoint_order_[position + kPrefetchAhead];
      endpoints_.prefetch(ahead);
      __builtin_prefetch(&endpoint_counts_[ahead]);
    }
    const std::uint32_t endpoint = endpoint_order_[position];
    fill_endpoint_row(row, endpoint, endpoint_counts_[endpoint]);
  }

 private:
  // The end of the pass that every form of the result shares: the rules' last findings, their tables given
  // back, the findings counted by conversation, the protocol list, and the lookups given back.
  template <class Analysis>
  void close_pass(Analysis& out) {
    const ConversationText conversation_text = [this](std::uint32_t i) {
      std::string id;
      write_id(id, conversations_[i]);
      return id;
    };
    tcp_handshake_findings(tables_, findings_, conversation_text);
    dns_response_findings(tables_, findings_, conversation_text);
    tables_ = AnalysisRuleTables{};  // the rules are done: their tables go before the lists are built
    for (const CaptureFinding& f : findings_)
      if (f.conversation_id) ++issues_[*f.conversation_id];

    out.protocols.reserve(protocols_.size());
    for (std::size_t i = 0; i < protocols_.size(); ++i) {
      ProtocolStat stat = protocols_.value(i);
      stat.protocol = protocols_.text(i);
      out.protocols.push_back(std::move(stat));
    }
    std::sort(out.protocols.begin(), out.protocols.end(), [](const ProtocolStat& a, const ProtocolStat& b) {
      return a.packets != b.packets ? a.packets > b.packets : a.protocol < b.protocol;
    });
    // Nothing is added any more: the lookups go.
    conversations_.drop_lookup();
    endpoints_.drop_lookup();
  }

  // What the result takes over from the pass once its lists are made.
  template <class Analysis>
  void hand_over(Analysis& out) {
    if (findings_.size() > kFindingsKept) findings_.resize(kFindingsKept);
    out.findings = std::move(findings_);
    out.timeline = std::move(timeline_);
    out.duration_seconds = span_.duration_seconds;
    out.start_seconds = span_.start_seconds;
    out.counters = counters_;
    add_counters(out.counters, rule_counters_);
  }

  // Calls share(endpoint number, bytes, sent, received, first seen, last seen) for each side of each
  // conversation and for each endpoint's rows without another side: an endpoint's counts are the sums of its
  // shares.
  template <class Share>
  void for_each_endpoint_share(Share share) const {
    for (std::size_t i = 0; i < conversations_.size(); ++i) {
      const ConversationEntry& c = conversations_[i];
      const ConversationCounts n = counts(i);
      share(c.a, n.bytes, n.from_a, n.from_b, n.first_seen, n.last_seen);
      share(c.b, n.bytes, n.from_b, n.from_a, n.first_seen, n.last_seen);
    }
    for (std::size_t i = 0; i < lone_endpoints_.size(); ++i) {
      const LoneEndpointEntry& lone = lone_endpoints_[i];
      const EndpointCounts& c = lone.counts;
      share(lone.key, c.bytes, c.sent, c.received, c.first_seen, c.last_seen);
    }
  }

  // Each endpoint's counts.
  void sum_endpoint_counts() {
    endpoint_counts_ = LargeVector<EndpointCounts>(endpoints_.size());
    for_each_endpoint_share([this](std::uint32_t e, std::uint64_t bytes, std::uint64_t sent, std::uint64_t received,
                                   double first, double last) {
      endpoint_counts_[e].add(bytes, sent, received, first, last);
    });
    lone_endpoints_ = {};
  }

  // The head of the endpoint list: every endpoint's bytes pick it, and only its endpoints' other counts are
  // summed.
  std::vector<EndpointStat> endpoint_heads() {
    LargeVector<std::uint64_t> bytes(endpoints_.size(), 0);
    for_each_endpoint_share([&bytes](std::uint32_t e, std::uint64_t b, std::uint64_t, std::uint64_t, double, double) {
      bytes[e] += b;
    });
    std::string bx, by;
    const auto order = first_numbers(endpoints_.size(), limits_.endpoints, [&](std::uint32_t x, std::uint32_t y) {
      if (bytes[x] != bytes[y]) return bytes[x] > bytes[y];
      return endpoints_.text(x, bx) < endpoints_.text(y, by);
    });
    give_back(bytes);
    std::unordered_map<std::uint32_t, std::size_t> place;  // endpoint number -> its row
    for (std::size_t i = 0; i < order.size(); ++i) place.emplace(order[i], i);
    std::vector<EndpointCounts> counts(order.size());
    for_each_endpoint_share([&](std::uint32_t e, std::uint64_t b, std::uint64_t sent, std::uint64_t received,
                                double first, double last) {
      if (auto it = place.find(e); it != place.end()) counts[it->second].add(b, sent, received, first, last);
    });
    lone_endpoints_ = {};
    std::vector<EndpointStat> rows(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) fill_endpoint_row(rows[i], order[i], counts[i]);
    return rows;
  }

  void fill_endpoint_row(EndpointStat& s, std::uint32_t endpoint, const EndpointCounts& e) const {
    endpoints_.append_text(endpoint, s.endpoint);
    s.packets = e.sent + e.received;
    s.bytes = e.bytes;
    s.packets_sent = e.sent;
    s.packets_received = e.received;
    s.first_seen = e.first_seen;
    s.last_seen = e.last_seen;
  }

  // Bytes descending, then endpoint text ascending: its rank. Keeps the first limits_.endpoints.
  void sort_endpoints() {
    struct Key {
      std::uint64_t bytes;
      std::uint32_t rank;
      std::uint32_t index;
    };
    std::vector<Key> keys(endpoints_.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
      keys[i] = Key{endpoint_counts_[i].bytes, endpoint_ranks_.rank[i], static_cast<std::uint32_t>(i)};
    sort_first(keys, limits_.endpoints, [&](const Key& x, const Key& y) {
      if (x.bytes != y.bytes) return x.bytes > y.bytes;
      return x.rank < y.rank;
    });
    endpoint_order_.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) endpoint_order_[i] = keys[i].index;
  }

  // "{protocol}:{A}<->{B}" into `out`.
  void write_id(std::string& out, const ConversationEntry& c) const {
    const std::string_view protocol = key_protocols_.text(key_protocol_of_[c.protocol()]);
    out.clear();
    out.reserve(protocol.size() + 48);  // one allocation for a new row's id with IPv4 endpoints
    out.append(protocol).append(":");
    endpoints_.append_text(c.a, out);
    out.append("<->");
    endpoints_.append_text(c.b, out);
  }

  // Conversation i's counts, its carries added.
  ConversationCounts counts(std::size_t i) const {
    const ConversationEntry& c = conversations_[i];
    if (!(c.form & kConversationMore)) {
      const bool from_b = (c.form & kConversationFromB) != 0;
      return ConversationCounts{from_b ? 0u : 1u, from_b ? 1u : 0u, c.bytes, c.first_seen, c.first_seen};
    }
    const ConversationMore& m = conversation_more_[c.bytes];
    ConversationCounts n{m.from_a, m.from_b, m.bytes, c.first_seen, m.last_seen};
    if (carries_.size() > 0) {
      const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(i)} << 2;
      if (const auto* carry = carries_.find(key | kCarryFromA)) n.from_a += std::uint64_t{*carry} << 32;
      if (const auto* carry = carries_.find(key | kCarryFromB)) n.from_b += std::uint64_t{*carry} << 32;
      if (const auto* carry = carries_.find(key | kCarryBytes)) n.bytes += std::uint64_t{*carry} << 32;
    }
    return n;
  }
  std::uint64_t conversation_bytes(std::size_t i) const { return counts(i).bytes; }

  // Adds one to the carry of count `which` of conversation i, whose low 32 bits just wrapped.
  void carry(std::size_t i, std::uint64_t which) {
    ++*carries_.try_emplace(std::uint64_t{static_cast<std::uint32_t>(i)} << 2 | which).first;
  }

  // The head of the conversation list, bytes descending, then key text ascending. The conversation table is
  // given back as the rows are built.
  std::vector<ConversationSummary> conversation_heads() {
    std::string sx, sy;
    const auto order = first_numbers(conversations_.size(), limits_.conversations, [&](std::uint32_t x, std::uint32_t y) {
      const std::uint64_t bx = conversation_bytes(x), by = conversation_bytes(y);
      if (bx != by) return bx > by;
      write_id(sx, conversations_[x]);
      write_id(sy, conversations_[y]);
      return sx < sy;
    });
    auto rows = rows_in_order<ConversationSummary>(
        order, [&](ConversationSummary& s, std::uint32_t i) { fill_conversation_row(s, i); },
        [&](std::uint32_t i) { conversations_.prefetch(i); });
    conversations_ = {};
    conversation_more_ = {};
    carries_ = {};
    return rows;
  }

  // The same order over the ranks (rank_texts) of every conversation; keeps the first limits_.conversations.
  void sort_conversations() {
    struct Key {
      std::uint64_t bytes;
      std::uint32_t protocol_rank, a_rank, b_rank;
      std::uint32_t index;
    };
    std::vector<Key> keys(conversations_.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const ConversationEntry& c = conversations_[i];
      keys[i] = Key{conversation_bytes(i), key_protocol_ranks_.rank[key_protocol_of_[c.protocol()]],
                    endpoint_ranks_.rank[c.a], endpoint_ranks_.rank[c.b], static_cast<std::uint32_t>(i)};
    }
    // The ranks decide unless the smaller of two differing texts is a prefix of another text; then the key
    // texts themselves are compared.
    const auto by_rank = [](const TextRanks& ranks, std::uint32_t x, std::uint32_t y) -> std::optional<bool> {
      const bool less = x < y;
      if (ranks.prefix_at_rank[less ? x : y]) return std::nullopt;
      return less;
    };
    std::string sx, sy;
    sort_first(keys, limits_.conversations, [&](const Key& x, const Key& y) {
      if (x.bytes != y.bytes) return x.bytes > y.bytes;
      std::optional<bool> less;
      if (x.protocol_rank != y.protocol_rank)
        less = by_rank(key_protocol_ranks_, x.protocol_rank, y.protocol_rank);
      else if (x.a_rank != y.a_rank)
        less = by_rank(endpoint_ranks_, x.a_rank, y.a_rank);
      else
        return x.b_rank < y.b_rank;
      if (less) return *less;
      write_id(sx, conversations_[x.index]);
      write_id(sy, conversations_[y.index]);
      return sx < sy;
    });
    conversation_order_.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) conversation_order_[i] = keys[i].index;
  }

  // Conversation i's row.
  void fill_conversation_row(ConversationSummary& s, std::uint32_t i) const {
    const ConversationEntry& c = conversations_[i];
    const ConversationCounts n = counts(i);
    write_id(s.id, c);
    s.protocol = std::string(protocols_.text(c.protocol()));
    endpoints_.append_text(c.a, s.endpoint_a);
    endpoints_.append_text(c.b, s.endpoint_b);
    s.packets = n.from_a + n.from_b;
    s.bytes = n.bytes;
    s.first_seen = n.first_seen;
    s.last_seen = n.last_seen;
    s.duration_seconds = std::max(n.last_seen - n.first_seen, 0.0);
    if (!issues_.empty())
      if (auto it = issues_.find(s.id); it != issues_.end()) s.issue_count = it->second;
  }

  // The breakdowns, the timeline, the address class and the protocol counters of one row; leaves its
  // conversation key text (or none) in *key_ and its direction key in *direction_.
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

    std::uint32_t source = 0, destination = 0;
    std::uint32_t source_part = kNoEndpoint, destination_part = kNoEndpoint;
    bool by_text = false;
    // The direction's part of one endpoint: its number, kNoEndpoint for the text "-" as for no address.
    const auto direction_part = [&by_text](const std::string& text, std::uint32_t number) {
      if (text.find('>') != std::string::npos || number >= kNoEndpoint - 1) by_text = true;
      return text == "-" ? kNoEndpoint : number;
    };
    if (row.source) {
      source_.clear();
      net::append_endpoint_text(source_, *row.source, row.source_port);
      source = count_endpoint(source_);
      source_part = direction_part(source_, source);
    }
    if (row.destination) {
      destination_.clear();
      net::append_endpoint_text(destination_, *row.destination, row.destination_port);
      destination = count_endpoint(destination_);
      destination_part = direction_part(destination_, destination);
    }
    *direction_ = by_text ? kDirectionByText : std::uint64_t{source_part} << 32 | destination_part;
    if (!row.source || !row.destination) {
      if (row.source) count_lone_endpoint(source, row, true);
      if (row.destination) count_lone_endpoint(destination, row, false);
      key_->reset();
      *conversation_ = kNoConversation;
      return;
    }

    // The key conversation_key gives, from the endpoint texts already made, into the reused buffer; the
    // conversation itself is found by the numbers of its texts.
    std::optional<std::string>& key = *key_;
    if (!key) key.emplace();
    net::write_conversation_key(*key, row.protocol, source_, destination_);
    const bool swapped = destination_ < source_;  // as the key orders them
    ConversationKeyIds ids{key_protocol(protocol), swapped ? destination : source,
                           swapped ? source : destination};
    if (protocol > kConversationProtocol) throw std::length_error("analysis beyond 2^30 protocol texts");
    const auto [index, added] = conversations_.find_or_add(ids, [&] {
      ConversationEntry entry;
      entry.a = ids.a;
      entry.b = ids.b;
      entry.form = static_cast<std::uint32_t>(protocol) | (swapped ? kConversationFromB : 0);
      entry.bytes = row.captured_len;
      entry.first_seen = row.timestamp;
      return entry;
    });
    *conversation_ = index < kRuleConversationTag ? static_cast<std::uint32_t>(index) : kConversationByText;
    if (added) return;
    ConversationEntry& c = conversations_[index];
    if (!(c.form & kConversationMore)) {  // its second packet: its counts move into a record
      const bool from_b = (c.form & kConversationFromB) != 0;
      conversation_more_.push_back(ConversationMore{from_b ? 0u : 1u, from_b ? 1u : 0u, c.bytes, c.first_seen});
      c.form = c.protocol() | kConversationMore;
      c.bytes = static_cast<std::uint32_t>(conversation_more_.size() - 1);
    }
    ConversationMore& m = conversation_more_[c.bytes];
    if (++(swapped ? m.from_b : m.from_a) == 0) carry(index, swapped ? kCarryFromB : kCarryFromA);
    const std::uint32_t bytes = m.bytes;
    m.bytes += row.captured_len;
    if (m.bytes < bytes) carry(index, kCarryBytes);
    c.first_seen = std::min(c.first_seen, row.timestamp);
    m.last_seen = std::max(m.last_seen, row.timestamp);
  }

  // The number of the protocol part of key_, kept per stored protocol text, which always gives the same part.
  std::uint32_t key_protocol(std::size_t protocol) {
    if (protocol >= key_protocol_of_.size()) key_protocol_of_.resize(protocol + 1, kUnknown);
    std::uint32_t& id = key_protocol_of_[protocol];
    if (id == kUnknown) {
      const std::string& key = **key_;
      const std::size_t length = key.size() - source_.size() - destination_.size() - 4;  // ":" and "<->"
      id = static_cast<std::uint32_t>(key_protocols_.find_or_add(std::string_view(key).substr(0, length)).first);
    }
    return id;
  }

  std::size_t bucket_index(double timestamp) const {
    const std::size_t last = timeline_.size() - 1;
    if (span_.duration_seconds <= 0) return 0;
    const double scaled = std::floor(std::max(timestamp - span_.start_seconds, 0.0) / span_.bucket_width_seconds);
    if (!(scaled < static_cast<double>(last))) return last;  // also saturates what no integer holds
    return static_cast<std::size_t>(scaled);
  }

  std::uint32_t count_endpoint(const std::string& text) {
    return static_cast<std::uint32_t>(endpoints_.find_or_add(text).first);
  }

  void count_lone_endpoint(std::uint32_t endpoint, const AnalysisRow& row, bool as_source) {
    EndpointCounts& c = lone_endpoints_[lone_endpoints_.find_or_add(endpoint).first].counts;
    c.add(row.captured_len, as_source ? 1 : 0, as_source ? 0 : 1, row.timestamp, row.timestamp);
  }

  static constexpr std::uint32_t kUnknown = ~std::uint32_t{0};

  TimelineSpan span_;
  AnalysisListLimits limits_;
  std::vector<TimelineBucket> timeline_;
  TextTable<ProtocolStat> protocols_;
  EndpointTable<EndpointEntry> endpoints_;
  TextTable<char> key_protocols_;               // the protocol parts of the conversation keys
  std::vector<std::uint32_t> key_protocol_of_;  // stored protocol number -> key protocol number
  KeyedTable<ConversationEntry, ConversationKeyIds, ConversationKeyIdsHash, ConversationKeyOf> conversations_{
      ConversationKeyOf{&key_protocol_of_}};
  BlockVector<ConversationMore> conversation_more_;  // the counts of the conversations of more than one packet
  // conversation number << 2 | which count -> the count's carries beyond 32 bits
  static constexpr std::uint64_t kCarryFromA = 0, kCarryFromB = 1, kCarryBytes = 2;
  FlatHashMap<std::uint64_t, std::uint32_t, U64KeyHash> carries_;
  KeyedTable<LoneEndpointEntry, std::uint32_t, U64KeyHash> lone_endpoints_;
  LargeVector<EndpointCounts> endpoint_counts_;  // by endpoint number, from sum_endpoint_counts()
  TextRanks endpoint_ranks_, key_protocol_ranks_;  // while finish_compact sorts
  std::vector<std::uint32_t> endpoint_order_, conversation_order_;  // the compact lists, from finish_compact
  std::unordered_map<std::string, std::uint64_t> issues_;  // conversation key text -> findings recorded
  std::string source_, destination_;  // the row's endpoint texts
  std::optional<std::string>* key_ = nullptr;  // the row's conversation key, while count() runs
  std::uint64_t* direction_ = nullptr;         // the row's direction key, likewise
  std::uint32_t* conversation_ = nullptr;      // the row's conversation number, likewise
  std::vector<CaptureFinding> findings_;
  AnalysisCounters counters_;       // count()'s
  AnalysisCounters rule_counters_;  // judge()'s
  AnalysisRuleTables tables_;
};

// The rows are read, counted and judged in batches, as three stages a batch apart: while this thread reads a
// batch from the store, one thread counts the batch read before it and another judges the one counted before
// that. Each stage keeps to its own state (the statement; count()'s counters and lists; judge()'s rule tables
// and findings) and meets the batches in order, so the result is that of one pass row by row.
constexpr std::size_t kAnalysisBatchRows = 1024;

struct AnalysisBatch {
  std::vector<AnalysisRow> rows;                  // the first `size` are the batch's, their buffers reused
  std::vector<std::optional<std::string>> keys;  // each row's conversation key, from count()
  std::vector<std::uint64_t> directions;         // each row's direction key, from count()
  std::vector<std::uint32_t> conversations;      // each row's conversation number, from count()
  std::size_t size = 0;
};

// Runs each batch's work on one thread of its own, kept for the whole pass (a thread made per batch cost more
// than the work of a small batch), or here when no thread is to be had; wait() returns once the work is done
// and passes on what it threw.
class Stage {
 public:
  Stage() {
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
    }
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  template <class Work>
  void start(const Work& work) {
    if (!thread_.joinable()) {
      work();
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = work;
      busy_ = true;
    }
    wake_.notify_one();
  }
  void wait() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return busy_ || stopping_; });
      if (!busy_) return;
      std::function<void()> job = std::move(job_);
      lock.unlock();
      std::exception_ptr error;
      try {
        job();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      busy_ = false;
      done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  bool busy_ = false, stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the rest is made
};

// Reads and counts every row: the pass, ready to finish.
Result<std::shared_ptr<AnalysisPass>> run_analysis_pass(SqliteConnection& conn, const AnalysisListLimits& limits) {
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
  const auto pass = std::make_shared<AnalysisPass>(*span, limits);
  const double units = static_cast<double>(resolution);
  bool exhausted = false;
  const auto read = [&](AnalysisBatch& batch) -> Result<void> {
    batch.size = 0;
    if (batch.rows.empty()) {
      batch.rows.resize(kAnalysisBatchRows);
      batch.keys.resize(kAnalysisBatchRows);
      batch.directions.resize(kAnalysisBatchRows);
      batch.conversations.resize(kAnalysisBatchRows);
    }
    while (!exhausted && batch.size < kAnalysisBatchRows) {
      auto more = sqlite_rows_advance(*stmt);
      if (!more) return fail(more.error());
      if (!*more) {
        exhausted = true;
        break;
      }
      if (auto r = read_analysis_row(*stmt, units, batch.rows[batch.size]); !r) {
        stmt->reset();
        return fail(r.error());
      }
      ++batch.size;
    }
    return {};
  };
  // Step k reads batch k here while batch k-1 is counted and batch k-2 judged; the three lie in distinct slots.
  std::array<AnalysisBatch, 3> batches;
  Stage counting, judging;
  for (std::size_t step = 0;; ++step) {
    AnalysisBatch& reading = batches[step % 3];
    AnalysisBatch* counted = step >= 1 ? &batches[(step + 2) % 3] : nullptr;
    AnalysisBatch* judged = step >= 2 ? &batches[(step + 1) % 3] : nullptr;
    if (counted != nullptr && counted->size > 0) {
      counting.start([p = pass.get(), counted] {
        for (std::size_t i = 0; i < counted->size; ++i)
          p->count(counted->rows[i], counted->keys[i], counted->directions[i], counted->conversations[i]);
      });
    }
    if (judged != nullptr && judged->size > 0) {
      judging.start([p = pass.get(), judged] {
        for (std::size_t i = 0; i < judged->size; ++i)
          p->judge(judged->rows[i], judged->keys[i], judged->directions[i], judged->conversations[i]);
      });
    }
    Result<void> read_outcome = read(reading);
    counting.wait();
    judging.wait();
    if (!read_outcome) return fail(read_outcome.error());
    if (reading.size == 0 && (counted == nullptr || counted->size == 0)) break;
  }
  return pass;
}

// The rows of a compact analysis' lists, the endpoints' made on a second thread while this one makes the
// conversations'. The compact lists' tables go with `compact`.
CaptureAnalysis rows_of(CompactCaptureAnalysis compact) {
  CaptureAnalysis out;
  run_side_by_side([&] { out.endpoints = compact.endpoints.first(compact.endpoints.size()); },
                   [&] { out.conversations = compact.conversations.first(compact.conversations.size()); });
  out.protocols = std::move(compact.protocols);
  out.findings = std::move(compact.findings);
  out.timeline = std::move(compact.timeline);
  out.duration_seconds = compact.duration_seconds;
  out.start_seconds = compact.start_seconds;
  out.counters = compact.counters;
  return out;
}

}  // namespace

Result<CaptureAnalysis> analyze_capture(SqliteConnection& conn, const AnalysisListLimits& limits) {
  auto pass = run_analysis_pass(conn, limits);
  if (!pass) return fail(pass.error());
  const std::shared_ptr<AnalysisPass> p = std::move(*pass);
  if (p->cuts_to_heads()) return p->finish_heads();
  CompactCaptureAnalysis compact = p->finish_compact(p);
  return rows_of(std::move(compact));
}

Result<CompactCaptureAnalysis> analyze_capture_compact(SqliteConnection& conn) {
  auto pass = run_analysis_pass(conn, AnalysisListLimits{});
  if (!pass) return fail(pass.error());
  const std::shared_ptr<AnalysisPass> p = std::move(*pass);
  return p->finish_compact(p);
}

}  // namespace pcap
