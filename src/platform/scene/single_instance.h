#pragma once

#include <functional>
#include <vector>

namespace tellomi {

// Services reached through a static Instance. The instance is set when its object is created
// and cleared when that object goes; tests reset every one between cases.
namespace single_instance_detail {
std::vector<void (*)()>& Resetters();
}  // namespace single_instance_detail

template <typename T>
class SingleInstance {
 public:
  static T* Instance() { return instance_; }
  static bool HasInstance() { return instance_ != nullptr; }

 protected:
  // Returns false when another instance already holds the slot.
  bool ClaimInstance() {
    (void)registered_;
    if (instance_ && instance_ != static_cast<T*>(this)) return false;
    instance_ = static_cast<T*>(this);
    return true;
  }
  void ReleaseInstance() {
    if (instance_ == static_cast<T*>(this)) instance_ = nullptr;
  }
  ~SingleInstance() { ReleaseInstance(); }

 private:
  static inline T* instance_ = nullptr;
  static inline const bool registered_ = [] {
    single_instance_detail::Resetters().push_back([] { instance_ = nullptr; });
    return true;
  }();
};

// Clears every single instance; for tests.
void ResetAllSingleInstances();

}  // namespace tellomi
