// {"type": "text"}: typed text for the focused input field, as a keyboard would give it.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/driver/script_driver.h"
#include "platform/ui/input_field.h"

namespace tellomi {

namespace {

const bool kRegistered = [] {
  ScriptDriver::RegisterStep("type", [](const nlohmann::json& args, Scene&) -> std::string {
    if (!args.is_string()) return "type: expected a text";
    ui::InputField* field = ui::InputField::FocusedField();
    if (!field) return "type: no input field has the focus";
    field->InsertText(args.get<std::string>());
    return {};
  });
  return true;
}();

}  // namespace

}  // namespace tellomi
