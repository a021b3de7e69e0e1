/*
 * Finds the Host value in the first bytes of an HTTP/1 message. scan_http_headers cuts the payload
 * to its header block, walks the lines and returns the first usable value. It does not call
 * starts_with_http_method, so on its own it searches any payload, whatever it begins with.
 */
#include "pcap/privacy/inventory/http.hpp"

#include <array>
#include <string_view>

#include "pcap/text/utf8.hpp"

namespace pcap {

bool starts_with_http_method(std::span<const std::uint8_t> payload) noexcept {
  static constexpr std::array<std::string_view, 10> kStarts = {
      "GET ", "POST ", "PUT ", "DELETE ", "HEAD ", "OPTIONS ", "PATCH ", "CONNECT ", "TRACE ", "HTTP/"};
  if (payload.size() < 4) return false;
  const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  for (std::string_view start : kStarts) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

// The result keeps the last header's line ending but not the blank line: "\r\n\r\n" at index 20
// gives 22. That form is searched first and wins even when "\n\n" stands earlier. Without an end
// marker the whole payload counts, so headers cut short are still searched.
std::size_t http_header_block_length(std::span<const std::uint8_t> payload, bool lf_lf_ends_block) noexcept {
  const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  if (const std::size_t at = text.find("\r\n\r\n"); at != std::string_view::npos) return at + 2;
  if (lf_lf_ends_block) {
    if (const std::size_t at = text.find("\n\n"); at != std::string_view::npos) return at + 1;
  }
  return payload.size();
}

namespace {

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080..U+009F are C2 80 .. C2 9F in UTF-8 (the text is valid after the lossy decoding).
    if (b == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Compares ASCII letters without regard to case and wants the colon right after them: "HOST:"
// matches, "Host :" does not.
bool is_host_name(std::span<const std::uint8_t> line) {
  if (line.size() < 5 || line[4] != ':') return false;
  static constexpr std::string_view kHost = "host";
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t b = line[i];
    if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b - 'A' + 'a');
    if (b != static_cast<std::uint8_t>(kHost[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> scan_http_headers(std::span<const std::uint8_t> payload) {
  constexpr std::size_t kMaxLines = 128;
  const std::size_t block = http_header_block_length(payload, true);
  std::optional<std::string> found;
  for_each_http_line(payload.first(block), kMaxLines, [&](std::size_t, std::span<const std::uint8_t> line) {
    // Returning here only skips a line, so later lines are still visited once a value is found. A
    // Host line that is empty or holds control characters leaves found unset, and a later one can
    // still supply the value.
    if (found || !is_host_name(line)) return;
    // The first colon is at index 4 only when none comes before it, which is_host_name's letters guarantee.
    const std::string value = text::decode_utf8_lossy(line.subspan(5));
    const std::string_view trimmed = text::trim_white_space(value);
    if (trimmed.empty() || has_control_character(trimmed)) return;
    found = std::string(trimmed);
  });
  return found;
}

}  // namespace pcap
