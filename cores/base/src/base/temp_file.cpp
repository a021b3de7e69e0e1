/*
 * Writes a file under a random temporary name and then renames it onto its target, so that the
 * target's name appears only with the finished file. A TempFile goes through create, write_all,
 * sync and rename_to in that order; until the rename succeeds it owns both the descriptor and the
 * name, and dropping it removes the file. sync_folder_of can follow the rename.
 */
#include "base/temp_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fd.hpp"

namespace tindral {

// ENOENT gives "No such file or directory (os error 2)".
std::string os_error_message(int errnum) { return fmt::format("{} (os error {})", os_error_text(errnum), errnum); }

namespace {

// The loop behind both writers: `put` writes from an offset into bytes and returns what write(2) returns.
template <class Put>
OsResult<void> write_fully(std::span<const std::byte> bytes, Put put) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = put(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected<OsError>(OsError::of(errno));
    }
    // Nothing written and no error would repeat the same call forever, so it counts as a failure
    // with code 0.
    if (n == 0) return unexpected<OsError>(OsError{0, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

OsResult<void> write_all(int fd, std::span<const std::byte> bytes) {
  return write_fully(bytes, [&](std::size_t done) { return ::write(fd, bytes.data() + done, bytes.size() - done); });
}

OsResult<void> write_all_at(int fd, std::uint64_t offset, std::span<const std::byte> bytes) {
  return write_fully(bytes, [&](std::size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
  });
}

std::string random_alphanumeric(std::size_t count) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(count);
  // A round yields at most 16 characters, and fewer when bytes are rejected, so rounds repeat
  // until count is reached.
  while (out.size() < count) {
    unsigned char buf[16];
    ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      n = 0;
    }
    // Rejection sampling keeps the 62 characters uniform: 62 * 4 = 248 values map evenly.
    for (ssize_t i = 0; i < n && out.size() < count; ++i)
      if (buf[i] < 248) out.push_back(alphabet[buf[i] % 62]);
  }
  return out;
}

// "/tmp/a" gives "/tmp", while a bare "a" has no parent part and gives ".".
std::string parent_folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

OsResult<TempFile> TempFile::create(const std::string& folder, std::string_view prefix, std::string_view suffix,
                                    const TempFileOptions& options) {
  const int access = options.read_write ? O_RDWR : O_WRONLY;
  const std::filesystem::path dir(folder.empty() ? std::string(".") : folder);
  for (unsigned attempt = 0; attempt < options.attempts; ++attempt) {
    std::string name(prefix);
    name += random_alphanumeric(6);
    name += suffix;
    const std::string path = (dir / name).string();
    int fd;
    do {
      fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, options.mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return TempFile(path, fd);
    // Only a name already taken is worth another try; a missing folder or a refused permission
    // would fail the same way each time.
    if (errno != EEXIST) return unexpected<OsError>(OsError::of(errno));
  }
  return unexpected<OsError>(OsError{EEXIST, kTooManyTempFilesText});
}

TempFile::TempFile(TempFile&& o) noexcept : path_(std::move(o.path_)), fd_(o.fd_) {
  o.fd_ = -1;
  // A moved-from string may keep its text, and the old object's destructor would then unlink the
  // file that now belongs to this one.
  o.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& o) noexcept {
  if (this != &o) {
    discard();
    path_ = std::move(o.path_);
    fd_ = o.fd_;
    o.fd_ = -1;
    o.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { discard(); }

// A non-empty path_ means the name is still ours to unlink. Both members are reset, so a second
// call does nothing.
void TempFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

OsResult<void> TempFile::write_all(std::span<const std::byte> bytes) { return tindral::write_all(fd_, bytes); }

// Has to run before rename_to, which closes the descriptor.
OsResult<void> TempFile::sync() {
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return unexpected<OsError>(OsError::of(errno));
  return {};
}

OsResult<void> TempFile::rename_to(const std::string& target, bool replace) {
  const int err = rename_path(path_, target, replace);
  if (err != 0) {
    // The temporary file is gone after a failed rename, so the caller cannot retry with this
    // object. The error was saved in err first, since close and unlink may change errno.
    discard();
    return unexpected<OsError>(OsError::of(err));
  }
  path_.clear();  // the name now belongs to target
  ::close(fd_);
  fd_ = -1;
  return {};
}

int rename_path(const std::string& from, const std::string& to, bool replace) {
  if (replace) return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // An existing target returns EEXIST here; only the errors that can mean an unsupported flag or
  // call go on to the link.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: link refuses an existing target just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Syncing a file does not cover its directory entry, so the folder is synced as well. This is best
// effort: a failure is not reported.
void sync_folder_of(const std::string& path) noexcept {
  const int dir = ::open(parent_folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace tindral
