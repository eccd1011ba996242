#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellomi {

// The settings store: 32-bit ints, floats and text by key. A read names its default and
// yields it when the key is absent or holds another type. A read sees every write made before
// it at once; a file store may put writes on disk later, in the order they were made.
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

  // The writes of one game event, made between the outermost BeginBatch and its EndBatch, are
  // stored together or not at all. Batches nest; an inner one only joins the outer. An EndBatch
  // without a BeginBatch does nothing.
  virtual void BeginBatch() = 0;
  virtual void EndBatch() = 0;
  // Waits up to `timeout` for every write so far, open batches aside, to be stored. False
  // when some are not: the time ran out, or the store cannot keep them at all.
  virtual bool Flush(std::chrono::milliseconds timeout) = 0;

  // Scope of one batch.
  class Batch {
   public:
    explicit Batch(KeyValueStore& store) : store_(store) { store_.BeginBatch(); }
    ~Batch() { store_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    KeyValueStore& store_;
  };
};

// Volatile store for tests and tools.
std::unique_ptr<KeyValueStore> MakeMemoryStore();

// SQLite file store; the folder is created when missing. Writes never wait for the disk: a
// writer thread stores them in order, and while another process holds the file locked it keeps
// them and tries again. Only a file that is not a store at all (not SQLite, damaged, foreign
// tables) is moved aside (never deleted) and a fresh store starts in its place. A store that
// can be read but not written (read-only file or folder) is played from memory: its progress
// is read, new progress is not kept. When no file store can be had at all (locked by another
// process, folder missing) the store lives in memory for the session. `store` is never null.
struct SqliteStoreResult {
  std::unique_ptr<KeyValueStore> store;
  bool recovered = false;  // the file could not be used as it was
  bool readOnly = false;   // the file's values were read, but writes stay in memory
  bool inMemory = false;   // no file at all this session: nothing is kept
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
