#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/key_value_store.h"

namespace tellomi {

// Plain map of entries. Also serves as the read cache of the SQLite store.
class MemoryStore final : public KeyValueStore {
 public:
  int32_t GetInt(std::string_view key, int32_t def) const override;
  float GetFloat(std::string_view key, float def) const override;
  std::string GetString(std::string_view key, std::string_view def) const override;
  void SetInt(std::string_view key, int32_t v) override;
  void SetFloat(std::string_view key, float v) override;
  void SetString(std::string_view key, std::string_view v) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  std::vector<Entry> Entries() const override;
  // Every write is whole at once, so a batch has nothing to hold back.
  void BeginBatch() override {}
  void EndBatch() override {}
  bool Flush(std::chrono::milliseconds) override { return true; }

  // Stores the entry as given, replacing whatever the key held.
  void Put(Entry entry);

 private:
  const Entry* Find(std::string_view key, Type type) const;

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tellomi
