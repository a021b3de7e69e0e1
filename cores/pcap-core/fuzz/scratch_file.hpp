// The file that a fuzz target hands to code that reads a path: one per fuzzing process, in a scratch folder on
// tmpfs when there is one (removed at exit), open from one input to the next, so an input costs a truncate
// and a write rather than a file created on disk.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pcapfuzz {

// Replaces the scratch file's contents with the input and returns its path, or an empty path when it cannot
// be written. `name` is the file's name inside the folder; one target uses one name.
inline std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
  // The folder's name is kept in a plain array, which outlives every static object.
  static char folder[64];
  static int fd = -1;
  static const std::string path = [name] {
    std::snprintf(folder, sizeof folder, "%s/fuzz.XXXXXX", ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!::mkdtemp(folder)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    std::string file = std::string(folder) + "/" + name;
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    return file;
  }();
  if (::ftruncate(fd, 0) != 0) return {};
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return {};
    done += static_cast<std::size_t>(n);
  }
  return path;
}

}  // namespace pcapfuzz
