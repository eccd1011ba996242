#include "platform/store/active_store.h"

#include <utility>

namespace tellomi {
namespace {

// Function-local so the store outlives every static that might still write during exit.
std::unique_ptr<KeyValueStore>& Slot() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}

}  // namespace

KeyValueStore& ActiveStore() {
  auto& slot = Slot();
  if (!slot) slot = MakeMemoryStore();
  return *slot;
}

void SetActiveStore(std::unique_ptr<KeyValueStore> store) {
  Slot() = store ? std::move(store) : MakeMemoryStore();
}

namespace {
std::string& Notice() {
  static std::string notice;
  return notice;
}
}  // namespace

void SetStoreNotice(std::string text) {
  Notice() = std::move(text);
}

std::string TakeStoreNotice() {
  return std::exchange(Notice(), {});
}

}  // namespace tellomi
