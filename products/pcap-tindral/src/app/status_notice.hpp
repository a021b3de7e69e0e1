// The one notice of the status bar: a title, a detail and how it behaves. Info and Success notices dismiss
// themselves after the status bar's timeout; Warning and Error notices stay until the user dismisses them or
// another notice replaces them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tindral {

enum class NoticeKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

struct StatusNotice {
  std::string title;
  std::string detail;
  NoticeKind kind = NoticeKind::Info;

  static StatusNotice error(std::string title, std::string detail) {
    return StatusNotice{std::move(title), std::move(detail), NoticeKind::Error};
  }
  static StatusNotice success(std::string title, std::string detail) {
    return StatusNotice{std::move(title), std::move(detail), NoticeKind::Success};
  }
  static StatusNotice warning(std::string title, std::string detail) {
    return StatusNotice{std::move(title), std::move(detail), NoticeKind::Warning};
  }
  friend bool operator==(const StatusNotice&, const StatusNotice&) = default;
};

}  // namespace tindral
