#pragma once

#include <stdexcept>
#include <string>

namespace tellomi {

// A broken data file. The message names the file, the object path and the field.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tellomi
