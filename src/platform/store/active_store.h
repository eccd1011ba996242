#pragma once

#include <memory>
#include <string>

#include "platform/store/key_value_store.h"

namespace tellomi {

// The settings store the game reads and writes. Until the app installs its file store this is
// a volatile in-memory store, so tests and tools start from a fresh install.
KeyValueStore& ActiveStore();

// Replaces the active store; null puts a fresh in-memory store in its place. Main thread only.
void SetActiveStore(std::unique_ptr<KeyValueStore> store);

// What the player must be told about the store once (progress that will not be kept); empty
// when all is well. Taking it clears it.
void SetStoreNotice(std::string text);
std::string TakeStoreNotice();

}  // namespace tellomi
