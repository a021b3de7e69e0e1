#include "testing/memory_use.hpp"

#include <sys/resource.h>

#include <cstdio>

namespace tindraltest {

namespace {

// The value of one "Name: N kB" line of /proc/self/status in KiB, or -1.
double status_kib(const char* format) {
  double kib = -1;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, format, &kib) == 1) break;
    }
    std::fclose(f);
  }
  return kib;
}

}  // namespace

void reset_peak_rss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double peak_rss_mib() {
  // VmHWM follows clear_refs; the rusage peak never goes down.
  const double kib = status_kib("VmHWM: %lf kB");
  if (kib >= 0) return kib / 1024.0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double current_rss_mib() {
  const double kib = status_kib("VmRSS: %lf kB");
  return kib >= 0 ? kib / 1024.0 : 0.0;
}

}  // namespace tindraltest
