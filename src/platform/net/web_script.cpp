// The driver's stand-in for the network: {"web": {"answers": [...]}} answers requests by method
// and address ending, and the dump's "web" section lists what was sent.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/driver/script_driver.h"
#include "platform/driver/state_dump.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"

namespace tellomi {

namespace {

struct Canned {
  std::string method;
  std::string path;  // the address must end with it
  long status = 200;
  std::string body;
  bool once = false;
};

struct ScriptedWeb {
  std::vector<Canned> answers;
  nlohmann::json sent = nlohmann::json::array();
  bool on = false;
};

ScriptedWeb& State() {
  static ScriptedWeb s;
  return s;
}

std::string WebStep(const nlohmann::json& args, Scene&) {
  if (!args.is_object() || !args.contains("answers") || !args["answers"].is_array())
    return "web: expected {\"answers\": [{\"method\", \"path\", \"status\", \"body\"}]}";
  std::vector<Canned> answers;
  for (const nlohmann::json& a : args["answers"]) {
    if (!a.is_object() || !a.contains("path") || !a["path"].is_string())
      return "web: every answer needs a \"path\"";
    Canned c;
    c.method = a.value("method", "GET");
    c.path = a["path"].get<std::string>();
    c.status = a.value("status", 200L);
    if (a.contains("body")) c.body = a["body"].is_string() ? a["body"].get<std::string>() : a["body"].dump();
    c.once = a.value("once", false);
    answers.push_back(std::move(c));
  }
  ScriptedWeb& s = State();
  s.answers = std::move(answers);
  if (!s.on) {
    s.on = true;
    // Only runs that script the network show it in their dump.
    RegisterDumpSection("web", [](Scene&) { return nlohmann::json{{"sent", State().sent}}; });
    Web().SetFakeHandler([](const WebRequest& r) -> std::optional<WebResponse> {
      ScriptedWeb& st = State();
      bool bearer = false;
      for (const auto& [name, value] : r.headers)
        if (name == "Authorization" && value.rfind("Bearer ", 0) == 0 && value.size() > 7) bearer = true;
      // The token itself stays out of the dump.
      st.sent.push_back({{"method", r.method}, {"url", r.url}, {"body", r.body}, {"bearer", bearer}});
      for (size_t i = 0; i < st.answers.size(); ++i) {
        const Canned& c = st.answers[i];
        if (c.method != r.method || r.url.size() < c.path.size() ||
            r.url.compare(r.url.size() - c.path.size(), c.path.size(), c.path) != 0)
          continue;
        WebResponse w{.status = c.status, .body = c.body};
        if (c.once) st.answers.erase(st.answers.begin() + static_cast<long>(i));
        return w;
      }
      return std::nullopt;
    });
  }
  return {};
}

// {"service": {"cloudSave.baseUrl": "http://127.0.0.1:9"}}: service settings for this run.
std::string ServiceStep(const nlohmann::json& args, Scene&) {
  if (!args.is_object()) return "service: expected {\"key.path\": value}";
  for (auto it = args.begin(); it != args.end(); ++it) ServiceConfig().Set(it.key(), it.value());
  return {};
}

const bool kRegistered = [] {
  ScriptDriver::RegisterStep("web", WebStep);
  ScriptDriver::RegisterStep("service", ServiceStep);
  return true;
}();

}  // namespace

}  // namespace tellomi
