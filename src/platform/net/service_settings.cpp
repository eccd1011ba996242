/*
 * Holds the service settings as one JSON tree, loaded from a file or text and changed in place by
 * Set. Find walks a dotted path through it, and the typed getters give the caller's default when
 * the value is absent or of the wrong type.
 */
#include "platform/net/service_settings.h"

#include <nlohmann/json.hpp>

#include "platform/content/content_error.h"
#include "platform/core/assets.h"

namespace tellomi {

struct ServiceSettings::Impl {
  nlohmann::json root = nlohmann::json::object();
};

ServiceSettings::ServiceSettings() : impl_(new Impl) {}
ServiceSettings::~ServiceSettings() { delete impl_; }

void ServiceSettings::Clear() { impl_->root = nlohmann::json::object(); }

void ServiceSettings::LoadFile(const std::string& path) {
  std::string text;
  // A file that cannot be read is no error and leaves the settings empty; one with the wrong
  // content throws from LoadText.
  if (!ReadTextFile(path, text)) {
    Clear();
    return;
  }
  LoadText(text, path);
}

void ServiceSettings::LoadText(std::string_view text, const std::string& name) {
  // With exceptions off, bad JSON gives a discarded value. The object test must come before
  // value(), which throws on other types.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != "tellomi-services")
    throw ContentError(name + ": not a tellomi-services file");
  if (doc.value("version", 0) != 1) throw ContentError(name + ": version must be 1");
  // Replaced only after the checks, so a rejected text leaves the old settings in place.
  impl_->root = std::move(doc);
}

void ServiceSettings::Set(std::string_view path, const nlohmann::json& value) {
  nlohmann::json* node = &impl_->root;
  while (true) {
    size_t dot = path.find('.');
    std::string key(path.substr(0, dot));
    // "app.packageName" steps into "app", then "packageName". A plain value met on the way is
    // replaced by an object and lost.
    if (!node->is_object()) *node = nlohmann::json::object();
    node = &(*node)[key];
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  *node = value;
}

// The pointer leads into the tree itself, so do not keep it across a Set, a load or Clear.
const nlohmann::json* ServiceSettings::Find(std::string_view path) const {
  const nlohmann::json* node = &impl_->root;
  while (true) {
    size_t dot = path.find('.');
    std::string key(path.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) return node;
    path.remove_prefix(dot + 1);
  }
}

std::string ServiceSettings::Text(std::string_view path, std::string_view def) const {
  const nlohmann::json* v = Find(path);
  return v && v->is_string() ? v->get<std::string>() : std::string(def);
}

double ServiceSettings::Number(std::string_view path, double def) const {
  const nlohmann::json* v = Find(path);
  if (v && v->is_number()) return v->get<double>();
  if (v && v->is_string()) {  // from the command line
    try {
      size_t used = 0;
      double d = std::stod(v->get<std::string>(), &used);
      // The whole text must be a number: "2.5" passes, but "5s" uses 1 of 2 characters and gives
      // def. Text that stod rejects by throwing ends there too.
      if (used == v->get<std::string>().size()) return d;
    } catch (const std::exception&) {
    }
  }
  return def;
}

bool ServiceSettings::Flag(std::string_view path, bool def) const {
  const nlohmann::json* v = Find(path);
  // Unlike Number, this does not read texts: the string "true" gives def.
  return v && v->is_boolean() ? v->get<bool>() : def;
}

ServiceSettings& ServiceConfig() {
  static ServiceSettings settings;
  return settings;
}

}  // namespace tellomi
