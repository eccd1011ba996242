#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tellomi {

// Addresses and names of the outside services, from assets/services.json or the file given
// with --services. Every address defaults to empty (the service is off) or to this machine;
// nothing in the shipped file points off the machine.
//
//   {"format": "tellomi-services", "version": 1,
//    "cloudSave": {"baseUrl": "http://127.0.0.1:8390", "timeoutSeconds": 4}}
//
// Values are read by a path of keys ("cloudSave.baseUrl"); a missing key or one of another type
// gives the reader's default.
class ServiceSettings {
 public:
  ServiceSettings();
  ~ServiceSettings();

  // Throws ContentError on a file that is not a services file; a missing file gives defaults.
  void LoadFile(const std::string& path);
  void LoadText(std::string_view text, const std::string& name);
  void Clear();
  // Sets one value by its dotted path (tests, scripts, command line).
  void Set(std::string_view path, const nlohmann::json& value);

  std::string Text(std::string_view path, std::string_view def = "") const;
  double Number(std::string_view path, double def) const;
  bool Flag(std::string_view path, bool def) const;

 private:
  const nlohmann::json* Find(std::string_view path) const;
  struct Impl;
  Impl* impl_;
};

// The game's settings, loaded once by the app before the game starts.
ServiceSettings& ServiceConfig();

}  // namespace tellomi
