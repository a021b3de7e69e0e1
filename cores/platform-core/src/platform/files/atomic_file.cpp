#include "platform/files/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

tindral::unexpected<IoError> io_fail(IoError e) { return tindral::unexpected<IoError>(std::move(e)); }

// The folder that holds path: its parent, or "." when it has none or an empty one.
std::string parent_folder(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string random_name_part() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < 6) {
    unsigned char buf[16];
    ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      n = 0;
    }
    // Rejection sampling keeps the 62 characters uniform: 62 * 4 = 248 values map evenly.
    for (ssize_t i = 0; i < n && out.size() < 6; ++i)
      if (buf[i] < 248) out.push_back(alphabet[buf[i] % 62]);
  }
  return out;
}

// Renames without replacing an existing entry. Falls back to link + unlink on file systems without
// renameat2's RENAME_NOREPLACE; link refuses an existing target just the same.
int rename_no_replace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

IoError IoError::os(int errnum) {
  char buf[256];
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return IoError{Kind::Os, errnum, fmt::format("{} (os error {})", text, errnum)};
}

IoError IoError::of(Kind kind) {
  switch (kind) {
    case Kind::IsADirectory: return IoError{kind, 0, "is a directory"};
    case Kind::PermissionDenied: return IoError{kind, 0, "permission denied"};
    case Kind::AlreadyExists: return IoError{kind, 0, "entity already exists"};
    case Kind::InvalidInput: return IoError{kind, 0, "cannot make an empty path absolute"};
    case Kind::Os: break;
  }
  return IoError{Kind::Os, 0, "unknown error"};
}

PendingOutputFile::PendingOutputFile(PendingOutputFile&& o) noexcept
    : target_(std::move(o.target_)), temp_path_(std::move(o.temp_path_)), fd_(o.fd_), overwrite_(o.overwrite_) {
  o.fd_ = -1;
  o.temp_path_.clear();
}

PendingOutputFile& PendingOutputFile::operator=(PendingOutputFile&& o) noexcept {
  if (this != &o) {
    discard();
    target_ = std::move(o.target_);
    temp_path_ = std::move(o.temp_path_);
    fd_ = o.fd_;
    overwrite_ = o.overwrite_;
    o.fd_ = -1;
    o.temp_path_.clear();
  }
  return *this;
}

PendingOutputFile::~PendingOutputFile() { discard(); }

void PendingOutputFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

IoResult<void> PendingOutputFile::write_all(std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_fail(IoError::os(errno));
    }
    if (n == 0) return io_fail(IoError{IoError::Kind::Os, 0, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  return {};
}

IoResult<void> check_output_target(const std::string& target, bool overwrite) {
  struct stat st {};
  if (overwrite) {
    if (::stat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return io_fail(IoError::of(IoError::Kind::IsADirectory));
      if ((st.st_mode & 0222) == 0) return io_fail(IoError::of(IoError::Kind::PermissionDenied));
    } else if (errno != ENOENT) {
      return io_fail(IoError::os(errno));
    }
  } else {
    if (::lstat(target.c_str(), &st) == 0) return io_fail(IoError::of(IoError::Kind::AlreadyExists));
    if (errno != ENOENT) return io_fail(IoError::os(errno));
  }
  struct stat parent {};
  if (::stat(parent_folder(target).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode) && (parent.st_mode & 0222) == 0)
    return io_fail(IoError::of(IoError::Kind::PermissionDenied));
  return {};
}

IoResult<PendingOutputFile> begin_output_file(const std::string& target, bool overwrite) {
  auto checked = check_output_target(target, overwrite);
  if (!checked) return io_fail(checked.error());
  if (target.empty()) return io_fail(IoError::of(IoError::Kind::InvalidInput));
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(target), ec);
  if (ec) return io_fail(IoError::os(ec.value()));
  const std::string folder = parent_folder(absolute.string());
  const std::string temp = (fs::path(folder) / (".output-" + random_name_part() + ".part")).string();
  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_fail(IoError::os(errno));
  return PendingOutputFile(absolute.string(), temp, fd, overwrite);
}

IoResult<void> commit_output_file(PendingOutputFile pending) {
  if (::fsync(pending.fd_) != 0) return io_fail(IoError::os(errno));  // dropping deletes the temporary file
  ::close(pending.fd_);
  pending.fd_ = -1;
  std::string temp = std::move(pending.temp_path_);
  pending.temp_path_.clear();
  return persist_output_file(temp, pending.target_, pending.overwrite_);
}

IoResult<void> persist_output_file(const std::string& temp_path, const std::string& target, bool overwrite) {
  auto checked = check_output_target(target, overwrite);
  if (!checked) {
    ::unlink(temp_path.c_str());
    return io_fail(checked.error());
  }
  const int rc = overwrite ? std::rename(temp_path.c_str(), target.c_str())
                           : rename_no_replace(temp_path.c_str(), target.c_str());
  if (rc != 0) {
    const int err = errno;
    ::unlink(temp_path.c_str());
    if (!overwrite && err == EEXIST) return io_fail(IoError::of(IoError::Kind::AlreadyExists));
    return io_fail(IoError::os(err));
  }
  const int dir = ::open(parent_folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // a failure here is ignored: the write itself has succeeded
    ::close(dir);
  }
  return {};
}

IoResult<void> write_file_atomically(const std::string& target, std::span<const std::byte> bytes) {
  const fs::path parent = fs::path(target).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return io_fail(IoError::os(ec.value()));
  }
  auto pending = begin_output_file(target, true);
  if (!pending) return io_fail(pending.error());
  auto written = pending->write_all(bytes);
  if (!written) return io_fail(written.error());
  return commit_output_file(std::move(*pending));
}

IoResult<void> write_file_atomically(const std::string& target, std::string_view bytes) {
  return write_file_atomically(target, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
}

}  // namespace platform
