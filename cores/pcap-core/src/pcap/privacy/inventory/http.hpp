// HTTP/1 pieces of the content scans: the request-method test, the header block and the Host header value.
// Every read stays within the payload; nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pcap {

// True when the payload begins, case-sensitively, with GET, POST, PUT, DELETE, HEAD, OPTIONS, PATCH, CONNECT or
// TRACE and one space, or with "HTTP/" (a response); false for payloads shorter than 4 bytes. This list is the
// scans' own: the packet detail's HTTP tests keep theirs.
bool starts_with_http_method(std::span<const std::uint8_t> payload) noexcept;

// The length of the header block: up to and including the first CR LF of the first CR LF CR LF; when
// `lf_lf_ends_block`, without one, up to and including the first LF of the first LF LF; otherwise the whole payload.
std::size_t http_header_block_length(std::span<const std::uint8_t> payload, bool lf_lf_ends_block) noexcept;

// The first Host header value of the block (at most 128 lines examined): a line whose first colon is at index 4
// and whose first four bytes are "host" in any ASCII case; its value decoded as UTF-8 with replacement and
// trimmed of white space. A value that is empty or holds a control character (U+0000..U+001F, U+007F..U+009F) is
// skipped. None without such a line.
std::optional<std::string> scan_http_headers(std::span<const std::uint8_t> payload);

// Calls visit(line_start, line) for every line of the first `block` bytes split at LF, one trailing CR removed,
// stopping after `max_lines` lines (empty lines included in the count).
template <class Visit>
void for_each_http_line(std::span<const std::uint8_t> block, std::size_t max_lines, Visit&& visit) {
  std::size_t start = 0;
  std::size_t lines = 0;
  while (start < block.size() && lines < max_lines) {
    std::size_t end = start;
    while (end < block.size() && block[end] != '\n') ++end;
    std::size_t stop = end;
    if (stop > start && block[stop - 1] == '\r') --stop;
    ++lines;
    visit(start, block.subspan(start, stop - start));
    start = end + 1;
  }
}

}  // namespace pcap
