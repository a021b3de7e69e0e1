/*
 * Opens a capture once and serves reads at given offsets through that one descriptor, each range
 * checked against the size noted at opening.
 */
#include "pcap/privacy/inventory/capture_reader.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <span>

namespace pcap {

Result<ScanCaptureFile> ScanCaptureFile::open(const std::filesystem::path& path) {
  auto fd = tindral::open_read_only(path.string());
  if (!fd) return fail(fd.error().message, ErrorKind::Io);
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return fail(tindral::os_error_text(errno), ErrorKind::Io);
  ScanCaptureFile file;
  file.fd_ = std::move(*fd);
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

Result<void> ScanCaptureFile::read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) const {
  // offset + length could wrap, so the room left is compared instead; the first test keeps that
  // subtraction valid. With size 100 and offset 90, length 11 fails because 11 > 10.
  if (offset > size_ || length > size_ - offset) return fail(tindral::kShortReadText, ErrorKind::Io);
  out.resize(static_cast<std::size_t>(length));
  if (length == 0) return {};
  auto r = tindral::read_exact_at(fd_.get(), offset, std::as_writable_bytes(std::span(out)));
  if (!r) return fail(r.error().message, ErrorKind::Io);
  return {};
}

}  // namespace pcap
