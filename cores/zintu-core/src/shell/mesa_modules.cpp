#include "shell/mesa_modules.hpp"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace zintu {

namespace {

bool is_mesa_module(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.ends_with("_dri.so") || name.starts_with("libEGL_mesa") || name.starts_with("libGLX_mesa");
}

int collect(dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name != nullptr && is_mesa_module(info->dlpi_name)) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
  }
  return 0;
}

}  // namespace

int pin_mesa_modules() {
  // Collect first, open afterwards: dlopen must not run inside the loader's iteration.
  std::vector<std::string> modules;
  dl_iterate_phdr(collect, &modules);
  int pinned = 0;
  for (const auto& path : modules) {
    if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) {
      // RTLD_NODELETE stays with the module; the extra reference is not needed.
      dlclose(handle);
      ++pinned;
    }
  }
  return pinned;
}

}  // namespace zintu
