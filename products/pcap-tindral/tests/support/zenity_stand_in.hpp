// A zenity stand-in first on PATH, with no session bus, so the program's file dialogs come to it in a headless
// test: the script `dir`/bin/zenity runs `body`. PATH and the bus address are put back at its end.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tindraltest {

class ZenityStandIn {
 public:
  ZenityStandIn(const std::filesystem::path& dir, const std::string& body) : bin_(dir / "bin") {
    std::filesystem::create_directories(bin_);
    const std::filesystem::path script = bin_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "/usr/bin:/bin";
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_bus_ = bus;
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
  }
  ~ZenityStandIn() {
    ::setenv("PATH", old_path_.c_str(), 1);
    if (old_bus_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", old_bus_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  ZenityStandIn(const ZenityStandIn&) = delete;
  ZenityStandIn& operator=(const ZenityStandIn&) = delete;

  // The folder of the script, where a body may keep its answers and logs.
  const std::filesystem::path& bin() const { return bin_; }

 private:
  std::filesystem::path bin_;
  std::string old_path_;
  std::optional<std::string> old_bus_;
};

}  // namespace tindraltest
