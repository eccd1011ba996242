#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/sequence.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

namespace ui {
class Text;
}

enum class Language : int32_t { EN = 0, CN = 1, JP = 2, KOR = 3, DU = 4 };

// "EN", "CN"...; empty for a value outside the enumeration.
std::string_view LanguageCode(Language language);
// The data file of a language: its code followed by "_Language_Data.json".
std::string LanguageFileName(Language language);

class LanguageComponent;

// Fixed interface texts by key, from the chosen language's table. Until a table has loaded, and
// for keys it lacks, every look-up answers with the caller's default text.
class LanguageManager final : public Component, public SingleInstance<LanguageManager> {
 public:
  std::unordered_map<std::string, std::string> localizedText;  // keys lower-cased
  bool isReady = false;
  std::vector<LanguageComponent*> components;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Becomes the single instance (a second manager destroys its own object) and loads the table
  // of the stored language.
  void Init();
  void ChangeLanguage(Language key);
  Sequence LoadLocalizedText(std::string fileName);
  std::string LookUp(std::string_view key, std::string_view defaultText) const;
  void AddComponent(LanguageComponent* c);
  // A text of the stored language before any manager is up (the loading screen): the table is
  // read for this one look-up.
  static std::string LookUpStored(std::string_view key, std::string_view defaultText);

 private:
  bool ParseTable(const std::string& fileName, const std::string& document);
  bool initialised_ = false;
  SequenceHandle loading_;
};

// Drives a label's text by key.
class LanguageComponent final : public Component {
 public:
  std::string key;
  std::string defaultText;
  ui::Text* text = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;
  void ReCheck();
};

}  // namespace tellomi
