#pragma once
// Shared libraries loaded at run time: a library opened by its full path, its exported symbols
// looked up by name, and the library closed when the handle goes.
//
// A library is only ever opened by an absolute path that the caller has checked: the loader's
// search path is never consulted. Opening binds every symbol at once, so a library with a
// missing dependency fails here rather than at its first call.
//
// Threads: any thread; a handle belongs to one owner.

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
 public:
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Opens the library at p_absolute_path. Null when the path is not absolute or the library
  // cannot be loaded; *out_error (when given) then holds the loader's reason.
  [[nodiscard]] static std::unique_ptr<SharedLibrary> Open(const std::string& p_absolute_path,
                                                           std::string* out_error);
  // The address of the exported symbol, or null when the library has no such export.
  [[nodiscard]] void* Find(const char* p_symbol) const;
  [[nodiscard]] const std::string& Path() const { return m_path; }

 private:
  SharedLibrary(void* p_handle, std::string p_path) : m_handle(p_handle), m_path(std::move(p_path)) {}
  void* m_handle;
  std::string m_path;
};

}  // namespace platform
