/*
 * Tries each name in order with dlopen, keeps the first handle and looks symbols up through it.
 */
#include "platform/core/shared_library.h"

#include <dlfcn.h>

namespace tellomi {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      // Drops the message left by an earlier name that failed.
      error_.clear();
      return;
    }
    const char* why = dlerror();
    error_ = why ? why : std::string("cannot open ") + name;
  }
}

void* SharedLibrary::Find(const char* symbol) const {
  return handle_ ? dlsym(handle_, symbol) : nullptr;
}

}  // namespace tellomi
