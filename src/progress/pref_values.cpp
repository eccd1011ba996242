/*
 * Reads and writes typed settings through the active store, with the key table supplying type,
 * default and range. Each typed access first compares its type with the table entry; a mismatch is
 * logged and the access still goes ahead. Integers and floats go to the store as such, while lists
 * and moments travel as text through the Format and Parse pairs here. Text that does not parse
 * falls back to a default or to null, with a logged warning, so callers need no error handling of
 * their own.
 */
#include "progress/pref_values.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/core/log.h"
#include "platform/store/active_store.h"

namespace tellomi {
namespace {

using std::chrono::floor;
using std::chrono::seconds;

// Lists and moments count as text too, so ReadText and WriteText can handle their stored form
// without parsing it.
bool IsStoredAsText(PrefType type) {
  return type == PrefType::Text || type == PrefType::IntList || type == PrefType::Moment;
}

void CheckType(const PrefKey& key, bool ok, std::string_view as) {
  if (!ok) LogError("pref \"{}\" used as {} against its declared type", key.name, as);
}

// Only a fixed table value is reported here, because then two defaults compete for one key; Now,
// CallerGiven and None pass silently.
void CheckCallerDefault(const PrefKey& key) {
  if (KeyDef(key.id).defaultKind == PrefDefault::Value) {
    LogWarn("pref \"{}\" has a table default; the reader's own default overrides it", key.name);
  }
}

// Reads `count` decimal digits at `pos`.
bool Digits(std::string_view text, size_t pos, size_t count, int& out) {
  // There is no bounds check here: the caller must know that pos + count lies within the text, as
  // ParseMoment does by testing the length first.
  out = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int32_t> ParsePiece(std::string_view piece) {
  piece = Trim(piece);
  // from_chars takes a minus sign but no plus sign, so the plus is dropped by hand.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece must be used up: " +20 " gives 20, while "20x" and the out of range
  // "3000000000" give null.
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Every failing branch breaks out to the current second, so the caller gets a usable moment even
// when the table entry is wrong.
Moment TableMomentDefault(const PrefKey& key) {
  const PrefKeyDef& entry = KeyDef(key.id);
  switch (entry.defaultKind) {
    case PrefDefault::Value:
      if (auto t = ParseMoment(entry.textDefault)) return *t;
      LogError("pref \"{}\": default moment \"{}\" does not parse", key.name, entry.textDefault);
      break;
    case PrefDefault::Now:
      break;
    case PrefDefault::CallerGiven:
    case PrefDefault::None:
      LogError("pref \"{}\" has no default moment; using now", key.name);
      break;
  }
  return floor<seconds>(WallClock::Now());
}

}  // namespace

std::string FormatMoment(Moment t) {
  // floor rounds towards the earlier second for times before 1970 as well, where a plain cast
  // would round towards zero.
  const std::time_t tt = floor<seconds>(t.time_since_epoch()).count();
  std::tm local{};
  if (!localtime_r(&tt, &local)) return "1970-01-01 00:00:00";
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buf, n);
}

std::optional<Moment> ParseMoment(std::string_view text) {
  // "YYYY-MM-DD HH:MM:SS"
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // Day 31 passes for any month at this point; the month's real length is tested after mktime.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value makes mktime work out for itself whether daylight saving applies; zero would
  // read summer times as standard time.
  local.tm_isdst = -1;
  const std::time_t tt = std::mktime(&local);
  // mktime rolls 30 February over into March; such text names no real date.
  if (local.tm_year != year - 1900 || local.tm_mon != month - 1 || local.tm_mday != day) {
    return std::nullopt;
  }
  return std::chrono::system_clock::from_time_t(tt);
}

IntListParse ParseIntList(std::string_view text) {
  IntListParse out;
  // Blank text is a valid empty list. Without this return the loop would count it as one bad,
  // empty piece.
  if (Trim(text).empty()) return out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Each round takes the text up to the next comma or the end. "6,,20" gives the values 6 and 20
    // with one bad piece, and a trailing comma also adds a bad piece.
    const std::string_view piece = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (auto v = ParsePiece(piece)) {
      out.values.push_back(*v);
    } else {
      ++out.badPieces;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string FormatIntList(const std::vector<int32_t>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

PrefBatch::PrefBatch() : batch_(ActiveStore()) {}

int32_t ReadInt(const PrefKey& key) {
  const PrefKeyDef& entry = KeyDef(key.id);
  CheckType(key, entry.type == PrefType::Int, "int");
  if (entry.defaultKind == PrefDefault::CallerGiven) {
    LogError("pref \"{}\" needs the reader's default", key.name);
  }
  // The clamp comes after the lookup, so it covers the table default as well as a stored value.
  return std::clamp(ActiveStore().GetInt(key.name, entry.intDefault), entry.intMin, entry.intMax);
}

// The reader's default is clamped to the table range too, so a computed value outside it comes
// back as the nearest end.
int32_t ReadInt(const PrefKey& key, int32_t def) {
  CheckType(key, KeyDef(key.id).type == PrefType::Int, "int");
  CheckCallerDefault(key);
  const PrefKeyDef& entry = KeyDef(key.id);
  return std::clamp(ActiveStore().GetInt(key.name, def), entry.intMin, entry.intMax);
}

// The value is stored as given, without clamping; the range takes effect when ReadInt reads it.
void WriteInt(const PrefKey& key, int32_t value) {
  CheckType(key, KeyDef(key.id).type == PrefType::Int, "int");
  ActiveStore().SetInt(key.name, value);
}

float ReadFloat(const PrefKey& key) {
  const PrefKeyDef& entry = KeyDef(key.id);
  CheckType(key, entry.type == PrefType::Float, "float");
  if (entry.defaultKind == PrefDefault::CallerGiven) {
    LogError("pref \"{}\" needs the reader's default", key.name);
  }
  return ActiveStore().GetFloat(key.name, entry.floatDefault);
}

float ReadFloat(const PrefKey& key, float def) {
  CheckType(key, KeyDef(key.id).type == PrefType::Float, "float");
  CheckCallerDefault(key);
  return ActiveStore().GetFloat(key.name, def);
}

void WriteFloat(const PrefKey& key, float value) {
  CheckType(key, KeyDef(key.id).type == PrefType::Float, "float");
  ActiveStore().SetFloat(key.name, value);
}

std::string ReadText(const PrefKey& key) {
  const PrefKeyDef& entry = KeyDef(key.id);
  CheckType(key, IsStoredAsText(entry.type), "text");
  return ActiveStore().GetString(key.name, entry.textDefault);
}

void WriteText(const PrefKey& key, std::string_view value) {
  CheckType(key, IsStoredAsText(KeyDef(key.id).type), "text");
  ActiveStore().SetString(key.name, value);
}

bool HasPref(const PrefKey& key) {
  return ActiveStore().HasKey(key.name);
}

std::vector<int32_t> ReadIntList(const PrefKey& key) {
  const PrefKeyDef& entry = KeyDef(key.id);
  CheckType(key, entry.type == PrefType::IntList, "list");
  const std::string text = ActiveStore().GetString(key.name, entry.textDefault);
  IntListParse parsed = ParseIntList(text);
  // The list is a member of a local struct, which a plain return would copy, hence the explicit
  // move.
  if (parsed.badPieces == 0) return std::move(parsed.values);
  LogWarn("pref \"{}\": list \"{}\" has {} bad piece(s); using \"{}\"", key.name, text,
          parsed.badPieces, entry.textDefault);
  // Bad pieces in the table default itself are dropped here without a further warning.
  return ParseIntList(entry.textDefault).values;
}

void WriteIntList(const PrefKey& key, const std::vector<int32_t>& values) {
  CheckType(key, KeyDef(key.id).type == PrefType::IntList, "list");
  ActiveStore().SetString(key.name, FormatIntList(values));
}

Moment ReadMoment(const PrefKey& key) {
  // The default is worked out before the store is asked, so a faulty table entry is logged even
  // when the key holds a good moment.
  return ReadMoment(key, TableMomentDefault(key));
}

Moment ReadMoment(const PrefKey& key, Moment def) {
  CheckType(key, KeyDef(key.id).type == PrefType::Moment, "moment");
  def = floor<seconds>(def);
  // An absent key is normal and returns quietly; only text that is present but unreadable earns
  // the warning below.
  if (!ActiveStore().HasKey(key.name)) return def;
  const std::string text = ActiveStore().GetString(key.name, "");
  if (auto t = ParseMoment(text)) return *t;
  LogWarn("pref \"{}\": moment \"{}\" does not parse; using the default", key.name, text);
  return def;
}

std::optional<Moment> ReadMomentIfSet(const PrefKey& key) {
  CheckType(key, KeyDef(key.id).type == PrefType::Moment, "moment");
  if (!ActiveStore().HasKey(key.name)) return std::nullopt;
  const std::string text = ActiveStore().GetString(key.name, "");
  auto t = ParseMoment(text);
  if (!t) LogWarn("pref \"{}\": moment \"{}\" does not parse", key.name, text);
  return t;
}

void WriteMoment(const PrefKey& key, Moment value) {
  CheckType(key, KeyDef(key.id).type == PrefType::Moment, "moment");
  // FormatMoment drops the fraction of a second, so a moment read back can be up to a second
  // earlier than the one written.
  ActiveStore().SetString(key.name, FormatMoment(value));
}

}  // namespace tellomi
