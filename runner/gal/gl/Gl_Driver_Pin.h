#pragma once
// PinGlDriver: keeps the loaded GL driver (Mesa's *_dri.so) mapped for the rest of the process.
// The EGL and GLX layers unload the driver when the last display or SDL's video subsystem ends;
// the blocks the driver keeps in its globals would then look like leaks to the leak checker (with
// no module to name them by), and a later context would load the driver again. Call it once a GL
// context exists, when the driver has been loaded. Header-only, so that a program outside the
// runner's libraries (the GL limit benchmark) pins the driver the same way.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace gal::gl {

inline void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* p_info, size_t, void*) {
        if (p_info->dlpi_name != nullptr && std::strstr(p_info->dlpi_name, "_dri.so") != nullptr) {
          dlopen(p_info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace gal::gl
