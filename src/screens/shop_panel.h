#pragma once

#include <string_view>

#include "platform/scene/component.h"

namespace tellomi {

// The shop (stand-in): a skins page and a coins page.
class ShopPanel final : public Component {
 public:
  bool coinPage = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Init();
  void SetUp() { Init(); }
  void Active();
  void Deactive();
  void Close();
  void OnClickBallBtn();
  void OnClickCoinBtn();
};

}  // namespace tellomi
