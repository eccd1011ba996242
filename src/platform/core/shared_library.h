#pragma once

#include <initializer_list>
#include <string>

namespace tellomi {

// A shared library opened at first use rather than at start-up, so a start that never needs it
// (no SVG on the first screen, no web address set) does not pay for loading it and its
// dependencies. Stays open for the rest of the run.
class SharedLibrary {
 public:
  // The first of `names` that opens; IsOpen() false when none does (Error() says why).
  explicit SharedLibrary(std::initializer_list<const char*> names);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  // Points `fn` at the library's `symbol`; false (and fn null) when it has none.
  template <class F>
  bool Bind(const char* symbol, F*& fn) {
    fn = reinterpret_cast<F*>(Find(symbol));
    if (!fn && error_.empty()) error_ = std::string("no symbol ") + symbol;
    return fn != nullptr;
  }

 private:
  void* Find(const char* symbol) const;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace tellomi
