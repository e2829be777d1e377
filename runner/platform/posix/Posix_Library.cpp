// Shared libraries through the dynamic loader (dlopen with an absolute path only).
#include <dlfcn.h>

#include "runner/platform/Shared_Library.h"

namespace platform {

SharedLibrary::~SharedLibrary() {
  if (m_handle) dlclose(m_handle);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& p_absolute_path,
                                                   std::string* out_error) {
  if (p_absolute_path.empty() || p_absolute_path[0] != '/') {
    if (out_error) *out_error = "not an absolute path";
    return nullptr;
  }
  // RTLD_LOCAL keeps one library's exports from resolving another's symbols.
  void* handle = dlopen(p_absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (out_error) {
      const char* reason = dlerror();
      *out_error = reason ? reason : "unknown error";
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, p_absolute_path));
}

void* SharedLibrary::Find(const char* p_symbol) const {
  if (!m_handle || !p_symbol) return nullptr;
  dlerror();
  return dlsym(m_handle, p_symbol);
}

}  // namespace platform
