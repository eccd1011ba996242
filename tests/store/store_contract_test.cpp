// The memory store and the SQLite store must answer every read the same way, and the SQLite
// store must answer it the same way again after the file is reopened.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/store/key_value_store.h"
#include "store/temp_dir.h"

namespace tellomi {
namespace {

using Type = KeyValueStore::Type;

// Reopen does nothing here, so the second pass of a check reads the very same object again. Only
// the SQLite backend puts storage on disk to the test.
class MemoryBackend {
 public:
  MemoryBackend() : store_(MakeMemoryStore()) {}
  KeyValueStore& Store() { return *store_; }
  void Reopen() {}

 private:
  std::unique_ptr<KeyValueStore> store_;
};

// Each Reopen opens the same file in dir_, so what a check reads after it has to come from that
// file. dir_ is declared before store_ and members are destroyed in reverse order, so the
// connection closes before the folder is removed.
class SqliteBackend {
 public:
  SqliteBackend() { Reopen(); }
  KeyValueStore& Store() { return *store_; }
  // The constructor opens its first store through this method because a fatal gtest assertion
  // returns from the function it stands in, which must return void and can't be a constructor.
  void Reopen() {
    store_.reset();  // the old connection closes before the new one opens
    SqliteStoreResult result = OpenSqliteStore(dir_.File("settings.db"));
    ASSERT_FALSE(result.recovered) << result.message;
    store_ = std::move(result.store);
  }

 private:
  test::TempDir dir_;
  std::unique_ptr<KeyValueStore> store_;
};

template <class Backend>
class StoreContract : public ::testing::Test {
 protected:
  KeyValueStore& Store() { return backend_.Store(); }
  // Runs `check` on the live store, then again on a reopened one.
  template <class Check>
  void BeforeAndAfterReopen(Check check) {
    {
      // The inner braces end this trace before the reopen, so a failure in the second pass is
      // labelled "reopened" alone.
      SCOPED_TRACE("live");
      check(Store());
    }
    backend_.Reopen();
    SCOPED_TRACE("reopened");
    // Store() is called afresh because the reopen may have replaced the object. A reference taken
    // before it would dangle with the SQLite backend.
    check(Store());
  }

 private:
  Backend backend_;
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
// gtest asks this class for the suffix of each typed suite, so a failure names Memory or Sqlite
// instead of the index 0 or 1.
class BackendNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
  }
};
TYPED_TEST_SUITE(StoreContract, Backends, BackendNames);

// One write of any type. Only the field that matches `type` counts; the others keep their zero or
// empty value.
struct Write {
  Type type;
  int32_t i = 0;
  float f = 0;
  std::string s;
};
Write Int(int32_t v) {
  return {.type = Type::Int, .i = v};
}
Write Float(float v) {
  return {.type = Type::Float, .f = v};
}
Write Text(std::string v) {
  return {.type = Type::Text, .s = std::move(v)};
}

void Apply(KeyValueStore& store, const std::string& key, const Write& w) {
  switch (w.type) {
    case Type::Int:
      store.SetInt(key, w.i);
      break;
    case Type::Float:
      store.SetFloat(key, w.f);
      break;
    case Type::Text:
      store.SetString(key, w.s);
      break;
  }
}

// No case below writes any of these three values, so getting one back shows that the read found
// nothing of its type. A default of 0 could not be told from the stored zero in
// "int.zero.is.not.absent".
constexpr int32_t kIntDefault = -7;
constexpr float kFloatDefault = -7.5f;
const std::string kTextDefault = "the default";

// Each case writes its own key in order; only the last write counts and only a read of the
// last written type sees it.
struct TypeCase {
  // Keys must differ between cases, since all cases share one store and are written before the
  // first is checked.
  const char* key;
  std::vector<Write> writes;
  std::optional<Write> last;  // none: the key reads as absent
};

// The test walks this list once to write and once per check pass. The static keeps it to a single
// build.
const std::vector<TypeCase>& TypeCases() {
  static const std::vector<TypeCase> cases = {
      {"never.written", {}, std::nullopt},
      {"int", {Int(42)}, Int(42)},
      {"int.zero.is.not.absent", {Int(0)}, Int(0)},
      {"int.max",
       {Int(std::numeric_limits<int32_t>::max())},
       Int(std::numeric_limits<int32_t>::max())},
      {"int.min",
       {Int(std::numeric_limits<int32_t>::min())},
       Int(std::numeric_limits<int32_t>::min())},
      {"float.inexact.in.decimal", {Float(0.1f)}, Float(0.1f)},
      {"float.tiny",
       {Float(std::numeric_limits<float>::denorm_min())},
       Float(std::numeric_limits<float>::denorm_min())},
      {"float.infinite",
       {Float(-std::numeric_limits<float>::infinity())},
       Float(-std::numeric_limits<float>::infinity())},
      {"float.nan",
       {Float(std::numeric_limits<float>::quiet_NaN())},
       Float(std::numeric_limits<float>::quiet_NaN())},
      {"text", {Text("hello")}, Text("hello")},
      {"text.empty.is.not.absent", {Text("")}, Text("")},
      {"text.looking.like.a.number", {Text("12")}, Text("12")},
      {"text.with.nul", {Text(std::string("a\0b", 3))}, Text(std::string("a\0b", 3))},
      {"int.then.text", {Int(5), Text("five")}, Text("five")},
      {"text.then.float", {Text("x"), Float(2.5f)}, Float(2.5f)},
      {"float.then.int", {Float(1.5f), Int(3)}, Int(3)},
      {"int.overwritten", {Int(1), Int(2), Int(3)}, Int(3)},
  };
  return cases;
}

// NaN is unequal to itself, so it needs its own branch. Everything else is compared exactly, with
// no tolerance: 0.1f must come back as the same float and the smallest denormal must not turn into
// 0.
void ExpectFloatIs(float expected, float actual) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(expected, actual);
  }
}

// Reads the key as all three types, whichever was written last. For "int.then.text" GetString must
// give "five", while GetInt gives -7 and GetFloat -7.5. For "text.looking.like.a.number" GetInt
// must give -7 and not 12, so no read converts between types.
void CheckTypeCase(const KeyValueStore& store, const TypeCase& c) {
  SCOPED_TRACE(c.key);
  const bool has = c.last.has_value();
  EXPECT_EQ(has, store.HasKey(c.key));
  const bool isInt = has && c.last->type == Type::Int;
  const bool isFloat = has && c.last->type == Type::Float;
  const bool isText = has && c.last->type == Type::Text;
  EXPECT_EQ(isInt ? c.last->i : kIntDefault, store.GetInt(c.key, kIntDefault));
  ExpectFloatIs(isFloat ? c.last->f : kFloatDefault, store.GetFloat(c.key, kFloatDefault));
  EXPECT_EQ(isText ? c.last->s : kTextDefault, store.GetString(c.key, kTextDefault));
}

TYPED_TEST(StoreContract, ReadsSeeOnlyTheLastWriteAndItsType) {
  // Every case is written before any is read, so a write that spills over into another key shows
  // up as well.
  for (const TypeCase& c : TypeCases()) {
    for (const Write& w : c.writes) Apply(this->Store(), c.key, w);
  }
  this->BeforeAndAfterReopen([](KeyValueStore& store) {
    for (const TypeCase& c : TypeCases()) CheckTypeCase(store, c);
  });
}

// A read of an absent key without a default gives zero or the empty text; with one, it gives
// exactly that value. The key is the same throughout, so a default that got stored by one read
// would show in a later one.
TYPED_TEST(StoreContract, DefaultsAreTheOnesNamedByTheRead) {
  const KeyValueStore& store = this->Store();
  EXPECT_EQ(0, store.GetInt("absent"));
  EXPECT_EQ(0.0f, store.GetFloat("absent"));
  EXPECT_EQ("", store.GetString("absent"));
  EXPECT_EQ(99, store.GetInt("absent", 99));
  EXPECT_EQ(0.25f, store.GetFloat("absent", 0.25f));
  EXPECT_EQ("fallback", store.GetString("absent", "fallback"));
}

// Keys and values reach SQL only as bound parameters, so nothing in them can break a statement.
TYPED_TEST(StoreContract, OddKeysAndValuesRoundTrip) {
  // The lengths of the keys with a NUL inside are given explicitly, because a std::string made
  // from a plain literal would stop at the NUL. "nul\0inside" would then become "nul" and collide
  // with the key after it.
  const std::vector<std::string> keys = {
      "it's",
      "\"double\"",
      "'; DROP TABLE kv; --",
      "?1 ?2 :name @x $y",
      "100%_match",
      "back\\slash",
      "",
      " leading and trailing ",
      "tab\tnew\nline",
      "ünïcödé ключ 鍵 🙂",
      std::string("nul\0inside", 10),
      std::string("nul"),  // must stay apart from the key above
      std::string(5000, 'k'),
  };
  for (size_t n = 0; n < keys.size(); ++n) {
    // The value holds both the key and its index, so two rows that got mixed up can't pass. The
    // first key stores it's|value'"0.
    this->Store().SetString(keys[n], keys[n] + "|value'\"" + std::to_string(n));
  }
  this->BeforeAndAfterReopen([&](KeyValueStore& store) {
    // Thirteen different keys must give thirteen entries. A smaller count means that two keys were
    // taken for one, such as the two that begin with "nul".
    EXPECT_EQ(keys.size(), store.Entries().size());
    for (size_t n = 0; n < keys.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_TRUE(store.HasKey(keys[n]));
      EXPECT_EQ(keys[n] + "|value'\"" + std::to_string(n), store.GetString(keys[n], "missing"));
    }
  });
}

// Four keys are written and two of them deleted, so "a" and "c" remain. The deletes of "not there"
// and of the empty key must not touch either.
TYPED_TEST(StoreContract, DeleteKeyRemovesOnlyThatKey) {
  KeyValueStore& store = this->Store();
  store.SetInt("a", 1);
  store.SetFloat("b", 2);
  store.SetString("c", "3");
  store.SetInt("", 4);
  store.DeleteKey("b");
  store.DeleteKey("not there");  // harmless
  // A default string_view has a null data pointer; it still names the empty key.
  store.DeleteKey(std::string_view{});
  this->BeforeAndAfterReopen([](KeyValueStore& s) {
    EXPECT_EQ(1, s.GetInt("a", -1));
    EXPECT_FALSE(s.HasKey("b"));
    EXPECT_EQ(-1.0f, s.GetFloat("b", -1));
    EXPECT_EQ("3", s.GetString("c", "-"));
    EXPECT_FALSE(s.HasKey(""));
    EXPECT_EQ(2u, s.Entries().size());
  });
}

TYPED_TEST(StoreContract, DeleteAllEmptiesTheStoreWhichStaysUsable) {
  KeyValueStore& store = this->Store();
  for (int n = 0; n < 20; ++n) store.SetInt("key" + std::to_string(n), n);
  store.DeleteAll();
  this->BeforeAndAfterReopen([](KeyValueStore& s) {
    EXPECT_TRUE(s.Entries().empty());
    EXPECT_FALSE(s.HasKey("key3"));
    EXPECT_EQ(-1, s.GetInt("key3", -1));
  });
  // Store() again, not `store`: the check above reopened the backend, and with SQLite the object
  // that `store` refers to is gone.
  this->Store().SetInt("key3", 33);
  this->BeforeAndAfterReopen([](KeyValueStore& s) {
    EXPECT_EQ(33, s.GetInt("key3", -1));
    // Just the new key: the other nineteen must not come back with a reopen.
    EXPECT_EQ(1u, s.Entries().size());
  });
}

// The keys are written in the order b, c, a, b and must be listed as a, b, c. The second write of
// "b" replaces both value and type, so four writes leave three entries.
TYPED_TEST(StoreContract, EntriesAreSortedByKeyWithTheirTypes) {
  KeyValueStore& store = this->Store();
  store.SetString("b", "text");
  store.SetInt("c", 3);
  store.SetFloat("a", 1.5f);
  store.SetInt("b", 2);  // replaces the text
  this->BeforeAndAfterReopen([](KeyValueStore& s) {
    std::vector<KeyValueStore::Entry> entries = s.Entries();
    // Fatal, because the lines below index the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("a", entries[0].key);
    EXPECT_EQ(Type::Float, entries[0].type);
    EXPECT_EQ(1.5f, entries[0].f);
    EXPECT_EQ("b", entries[1].key);
    EXPECT_EQ(Type::Int, entries[1].type);
    EXPECT_EQ(2, entries[1].i);
    EXPECT_EQ("c", entries[2].key);
    EXPECT_EQ(Type::Int, entries[2].type);
    EXPECT_EQ(3, entries[2].i);
  });
}

// A batch holds nothing back from reads: inside it every write reads at once, and afterwards
// it is stored like any other write. Nesting, deletes and clears inside it keep their order.
TYPED_TEST(StoreContract, BatchedWritesReadAtOnceAndAreStoredInOrder) {
  KeyValueStore& store = this->Store();
  store.SetInt("before", 1);
  store.SetInt("cleared", 9);
  store.EndBatch();  // unmatched: harmless
  {
    KeyValueStore::Batch outer(store);
    // Clears "before" and "cleared", which were written ahead of the batch. "before" is then
    // written again as text, so a clear applied out of order would lose it or bring back the 1.
    store.DeleteAll();
    store.SetInt("level", 1);
    store.SetString("before", "again");
    {
      KeyValueStore::Batch inner(store);
      store.SetInt("level", 2);
      store.SetFloat("gone", 1.5f);
      store.DeleteKey("gone");
    }
    // The inner end is not the outer end: still readable, still open.
    EXPECT_EQ(2, store.GetInt("level", -1));
    // Read while the outer batch is still open: the clear has to be visible already, not just at
    // the end.
    EXPECT_FALSE(store.HasKey("cleared"));
    store.SetInt("level", 3);
  }
  store.SetInt("after", 4);
  // Flush has to report success within five seconds. The reopen that follows then finds "level",
  // "before" and "after", three entries in all.
  EXPECT_TRUE(store.Flush(std::chrono::seconds(5)));
  this->BeforeAndAfterReopen([](KeyValueStore& s) {
    EXPECT_EQ(3, s.GetInt("level", -1));
    EXPECT_EQ("again", s.GetString("before", "-"));
    EXPECT_EQ(4, s.GetInt("after", -1));
    EXPECT_FALSE(s.HasKey("cleared"));
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_EQ(3u, s.Entries().size());
  });
}

}  // namespace
}  // namespace tellomi
