/*
 * Keeps settings in one ordered map from key to entry. The setters build a whole entry and pass it
 * to Put, and the typed getters share Find. Nothing here takes a lock.
 */
#include "platform/store/memory_store.h"

#include <utility>

namespace tellomi {

// Null stands for both an absent key and one of another type, which is how the getters fall back
// to their default: after SetInt("a", 5), GetFloat("a", 1) yields 1.
const KeyValueStore::Entry* MemoryStore::Find(std::string_view key, Type type) const {
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.type == type ? &it->second : nullptr;
}

int32_t MemoryStore::GetInt(std::string_view key, int32_t def) const {
  const Entry* e = Find(key, Type::Int);
  return e ? e->i : def;
}

float MemoryStore::GetFloat(std::string_view key, float def) const {
  const Entry* e = Find(key, Type::Float);
  return e ? e->f : def;
}

std::string MemoryStore::GetString(std::string_view key, std::string_view def) const {
  const Entry* e = Find(key, Type::Text);
  return e ? e->s : std::string(def);
}

void MemoryStore::SetInt(std::string_view key, int32_t v) {
  Put({.key = std::string(key), .type = Type::Int, .i = v});
}

void MemoryStore::SetFloat(std::string_view key, float v) {
  Put({.key = std::string(key), .type = Type::Float, .f = v});
}

void MemoryStore::SetString(std::string_view key, std::string_view v) {
  Put({.key = std::string(key), .type = Type::Text, .s = std::string(v)});
}

bool MemoryStore::HasKey(std::string_view key) const {
  return entries_.contains(key);
}

void MemoryStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

void MemoryStore::DeleteAll() {
  entries_.clear();
}

// The map iterates in key order, so the copy comes out sorted without a sort step.
std::vector<KeyValueStore::Entry> MemoryStore::Entries() const {
  std::vector<Entry> out;
  out.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) out.push_back(entry);
  return out;
}

void MemoryStore::Put(Entry entry) {
  auto it = entries_.find(entry.key);
  if (it != entries_.end()) {
    it->second = std::move(entry);
  } else {
    // The key is needed twice, in the map and inside the entry, so it is copied before the entry
    // is moved from.
    std::string key = entry.key;
    entries_.emplace(std::move(key), std::move(entry));
  }
}

std::unique_ptr<KeyValueStore> MakeMemoryStore() {
  return std::make_unique<MemoryStore>();
}

}  // namespace tellomi
