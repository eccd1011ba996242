#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellomi {

// The settings store: 32-bit ints, floats and text by key. A read names its default and
// yields it when the key is absent or holds another type. Writes are durable on return.
class KeyValueStore {
 public:
  enum class Type { Int, Float, Text };
  struct Entry {
    std::string key;
    Type type;
    int32_t i = 0;
    float f = 0;
    std::string s;
  };

  virtual ~KeyValueStore() = default;

  virtual int32_t GetInt(std::string_view key, int32_t def = 0) const = 0;
  virtual float GetFloat(std::string_view key, float def = 0) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view def = "") const = 0;
  virtual void SetInt(std::string_view key, int32_t v) = 0;
  virtual void SetFloat(std::string_view key, float v) = 0;
  virtual void SetString(std::string_view key, std::string_view v) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Every entry, sorted by key, for the state dump.
  virtual std::vector<Entry> Entries() const = 0;
};

// Volatile store for tests and tools.
std::unique_ptr<KeyValueStore> MakeMemoryStore();

// SQLite file store; the folder is created when missing. A file that cannot be opened or read
// as a store is moved aside (never deleted) and a fresh store starts in its place. When no file
// store can be had at all (locked by another process, folder not writable) the store lives in
// memory for the session. `store` is never null.
struct SqliteStoreResult {
  std::unique_ptr<KeyValueStore> store;
  bool recovered = false;  // the file could not be used as it was
  std::string movedTo;     // where the broken file went, when it was moved
  std::string message;     // what went wrong, already logged as an error
};
SqliteStoreResult OpenSqliteStore(const std::string& path);

// SDL's per-user preference folder for the game, ending in '/' and created when missing.
// TELLOMI_USER_DIR overrides it; falls back to ./userdata/.
std::string UserDataDirectory();

inline constexpr std::string_view kSettingsFileName = "settings.db";
// The game's own store: kSettingsFileName in UserDataDirectory().
SqliteStoreResult OpenSettingsStore();

}  // namespace tellomi
