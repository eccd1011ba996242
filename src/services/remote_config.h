#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tellomi {

// The tuning values fetched at start: parameter name -> text. A parameter the document does not
// name reads as empty text, as the remote service answers for an unknown name.
using RemoteParams = std::map<std::string, std::string, std::less<>>;

// The document is a JSON object of names to texts, at most `maxBytes` long. Anything else
// (not JSON, another shape, a value that is not a text, too long) is null, with `error` saying why.
std::optional<RemoteParams> ParseRemoteDocument(std::string_view body, size_t maxBytes,
                                               std::string* error);

// What the copy into the store calls between its steps.
struct RemoteCopyHooks {
  std::function<void()> loadRule;          // after the pacing values
  // The "version" text; false when it is not a dotted version, which ends the copy.
  std::function<bool(const std::string&)> updateVersion;
  std::function<void()> premiumSetUp;      // after a new first premium chapter
};

struct RemoteCopyReport {
  bool complete = false;  // every step ran
  std::string stoppedAt;  // the parameter that ended the copy, when it did not complete
  int stored = 0;         // store writes made
};

// Copies the parameters into the store in their fixed order. Empty texts leave the keys of the
// first steps alone; a value that must be a decimal integer and is not ends the copy, keeping
// what was stored before it. The six interstitial switches are all read before any is stored.
RemoteCopyReport CopyRemoteConfig(const RemoteParams& params, const RemoteCopyHooks& hooks);

// A decimal 32-bit integer, sign allowed, nothing else around it.
std::optional<int32_t> ParseDecimal(std::string_view text);

}  // namespace tellomi
