/*
 * Loads a language's table of keys and texts from a JSON file and puts the texts on labels. The
 * manager's Awake starts a sequence that reads the stored language's file, and ParseTable fills
 * localizedText and decides isReady. Each label looks up its text in Start and registers itself.
 * ChangeLanguage saves the choice, reloads the table and then has the registered labels look up
 * their texts again. LookUpStored also works without a ready manager, by parsing the file into a
 * temporary one.
 */
#include "presentation/localisation.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "progress/pref_info.h"

namespace tellomi {

namespace {

// Goes through unsigned char because tolower is undefined for negative values, which bytes of
// non-ASCII text are wherever char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Turns each "-n-" into a line break: "Stop-n-go" becomes "Stop" and "go" on two lines. The search
// goes on just past the inserted break, so markers in a row all convert.
std::string WithLineBreaks(std::string s) {
  for (size_t at = s.find("-n-"); at != std::string::npos; at = s.find("-n-", at + 1)) {
    s.replace(at, 3, "\n");
  }
  return s;
}

}  // namespace

std::string_view LanguageCode(Language language) {
  switch (language) {
    case Language::EN:
      return "EN";
    case Language::CN:
      return "CN";
    case Language::JP:
      return "JP";
    case Language::KOR:
      return "KOR";
    case Language::DU:
      return "DU";
  }
  // Reached by a value outside the enumeration, such as a stored number 7. Callers use the empty
  // result as their validity test.
  return {};
}

std::string LanguageFileName(Language language) {
  return std::string(LanguageCode(language)) + "_Language_Data.json";
}

// --- LanguageManager ----------------------------------------------------------------------------

void LanguageManager::Fields(FieldVisitor& v) {
  v("isReady", isReady);
}

void LanguageManager::Awake() {
  Init();
}

void LanguageManager::OnDestroy() {
  ReleaseInstance();
}

void LanguageManager::Init() {
  // Makes repeated calls harmless: the table is not loaded twice and the instance is not claimed
  // again.
  if (initialised_) return;
  if (!ClaimInstance()) {
    LogWarn("LanguageManager: a second one on '{}' removes itself", Object().Path());
    GetScene().Destroy(&Object());
    return;
  }
  initialised_ = true;
  const auto stored = static_cast<Language>(PrefInfo::GetLanguage());
  // The stored number may match no language; English is used then, and the stored value is left as
  // it is.
  const Language language = LanguageCode(stored).empty() ? Language::EN : stored;
  loading_ = StartSequence(LoadLocalizedText(LanguageFileName(language)));
}

void LanguageManager::ChangeLanguage(Language key) {
  if (LanguageCode(key).empty()) {
    LogWarn("LanguageManager: no language {}", static_cast<int32_t>(key));
    return;
  }
  PrefInfo::SetLanguage(static_cast<int32_t>(key));
  // Ends a load still in progress so that two sequences never fill the same table.
  StopSequence(loading_);
  struct Change {
    // A static function with its file name by value: the coroutine frame keeps its own copy, which
    // outlives the ChangeLanguage call. The labels are rechecked even after a failed load, which
    // puts them back on default texts where the table has no entry.
    static Sequence Run(LanguageManager* self, std::string file) {
      co_await self->LoadLocalizedText(std::move(file));
      // A label may go while the list is walked; walk a copy of the list as it stands.
      const std::vector<LanguageComponent*> list = self->components;
      for (LanguageComponent* c : list) {
        // Only compares the pointer until it is found in the live list, so a label destroyed
        // during the walk is never dereferenced.
        if (std::find(self->components.begin(), self->components.end(), c) !=
            self->components.end())
          c->ReCheck();
      }
    }
  };
  loading_ = StartSequence(Change::Run(this, LanguageFileName(key)));
}

Sequence LanguageManager::LoadLocalizedText(std::string fileName) {
  // Emptied first so that no text of the previous language survives, whether or not the new file
  // loads.
  localizedText.clear();
  isReady = false;
  const std::string path = AssetPath("lang/" + fileName);
  std::string document;
  if (path.find("://") != std::string::npos) {
    // Tables ship as plain files on every platform we build for.
    LogWarn("Language table '{}' is not a local file; default texts stay", path);
    co_return;
  }
  if (!ReadTextFile(path, document)) {
    LogWarn("No language table '{}'; default texts stay", path);
    co_return;
  }
  isReady = ParseTable(fileName, document);
  co_return;
}

// Adds entries as it reads them. A malformed item is skipped, but a repeated key ends the reading
// with false; the entries before it stay, and LookUp still finds them because it does not check
// isReady.
bool LanguageManager::ParseTable(const std::string& fileName, const std::string& document) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(document);
  } catch (const std::exception& e) {
    LogWarn("{}: not JSON ({}); default texts stay", fileName, e.what());
    return false;
  }
  // The contains test must precede root["items"], which on a non-const object would insert a
  // missing field.
  if (!root.is_object() || !root.contains("items") || !root["items"].is_array()) {
    LogWarn("{}: field 'items' must be an array; default texts stay", fileName);
    return false;
  }
  const nlohmann::json& items = root["items"];
  for (size_t i = 0; i < items.size(); ++i) {
    const nlohmann::json& item = items[i];
    // Only objects are searched; anything else gets end(), and the test below stops at is_object
    // before either iterator is read.
    const auto key = item.is_object() ? item.find("key") : item.end();
    const auto value = item.is_object() ? item.find("value") : item.end();
    if (!item.is_object() || key == item.end() || !key->is_string() || value == item.end() ||
        !value->is_string()) {
      LogWarn("{}: items[{}] needs string fields 'key' and 'value'; skipped", fileName, i);
      continue;
    }
    // Keys are compared in lower case, so "Play" and "PLAY" count as a repeat.
    if (!localizedText.emplace(Lower(key->get<std::string>()), value->get<std::string>()).second) {
      LogWarn("{}: items[{}] repeats key '{}'; the table stops there", fileName, i,
              key->get<std::string>());
      return false;
    }
  }
  return true;
}

// Line-break markers are converted in the default text as well as in table texts.
std::string LanguageManager::LookUp(std::string_view key, std::string_view defaultText) const {
  auto it = localizedText.find(Lower(key));
  return WithLineBreaks(it != localizedText.end() ? it->second : std::string(defaultText));
}

std::string LanguageManager::LookUpStored(std::string_view key, std::string_view defaultText) {
  if (const LanguageManager* manager = Instance(); manager && manager->isReady)
    return manager->LookUp(key, defaultText);
  const auto stored = static_cast<Language>(PrefInfo::GetLanguage());
  const std::string fileName = LanguageFileName(LanguageCode(stored).empty() ? Language::EN : stored);
  // A local object that is never initialised, so it claims no instance and starts no load; it only
  // holds the parsed table. The file is read again on each such call.
  LanguageManager table;
  std::string document;
  if (!ReadTextFile(AssetPath("lang/" + fileName), document) || !table.ParseTable(fileName, document))
    return WithLineBreaks(std::string(defaultText));
  return table.LookUp(key, defaultText);
}

void LanguageManager::AddComponent(LanguageComponent* c) {
  if (c && std::find(components.begin(), components.end(), c) == components.end())
    components.push_back(c);
}

// --- LanguageComponent --------------------------------------------------------------------------

void LanguageComponent::Fields(FieldVisitor& v) {
  v("key", key);
  v("defaultText", defaultText);
  v("text", text);
}

void LanguageComponent::Start() {
  if (!text) text = Object().GetComponent<ui::Text>();
  LanguageManager* manager = LanguageManager::Instance();
  if (!text || !manager) {
    LogWarn("LanguageComponent on '{}': {}; removed", Object().Name(),
            text ? "no LanguageManager" : "no label");
    // Destroys only this component; the object and its label stay.
    GetScene().Destroy(this);
    return;
  }
  // Takes what the table holds at this moment; a later ChangeLanguage updates the label through
  // ReCheck.
  text->text = manager->LookUp(key, defaultText);
  manager->AddComponent(this);
}

void LanguageComponent::OnDestroy() {
  // Unregistered so a later language change never reaches a label that is gone.
  if (LanguageManager* manager = LanguageManager::Instance()) std::erase(manager->components, this);
}

void LanguageComponent::ReCheck() {
  if (LanguageManager* manager = LanguageManager::Instance(); manager && text)
    text->text = manager->LookUp(key, defaultText);
}

TELLOMI_REGISTER_COMPONENT(LanguageManager);
TELLOMI_REGISTER_COMPONENT(LanguageComponent);

}  // namespace tellomi
