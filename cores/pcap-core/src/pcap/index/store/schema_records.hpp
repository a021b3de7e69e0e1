// The records of an indexed capture (its facts and its handle), without the store's SQLite declarations, so
// that what only carries them needs no database header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pcap {

inline constexpr std::uint32_t kDefaultTimestampResolution = 1000000;

// What an indexed capture is: its source as text, its first and last timestamps (by position in the file), its
// packets, captured bytes, link type and timestamp units. The handle, the overview, the worker's snapshot and
// its live refresh all carry this one record. The fractions are in units of timestamp_resolution whatever the
// field names say.
struct CaptureFacts {
  std::string source_text;  // the capture file's path as text, invalid UTF-8 as U+FFFD
  std::optional<std::uint32_t> first_timestamp_sec;
  std::optional<std::uint32_t> first_timestamp_usec;
  std::optional<std::uint32_t> last_timestamp_sec;
  std::optional<std::uint32_t> last_timestamp_usec;
  std::uint64_t packet_count = 0;
  std::uint64_t bytes = 0;  // sum of captured lengths
  std::uint32_t link_type = 0;
  std::uint32_t timestamp_resolution = kDefaultTimestampResolution;
  friend bool operator==(const CaptureFacts&, const CaptureFacts&) = default;
};

// The open capture and its index, taken by every store operation.
struct IndexedCapture {
  std::filesystem::path source_path;  // the capture file, only ever read
  std::filesystem::path index_path;   // the index database
  CaptureFacts facts;
  friend bool operator==(const IndexedCapture&, const IndexedCapture&) = default;
};

}  // namespace pcap
