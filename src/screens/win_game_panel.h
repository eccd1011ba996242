#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace tellomi {

// The win panel (stand-in): stores the stars, pays 5 coins per new star, offers next and replay.
class WinGamePanel final : public Component {
 public:
  std::vector<GameObject*> listStarUI;
  int earnedCoin = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();
  void SetUp() { Active(); }
  void Deactive();
  void Close();
  void OnNextLevelButton();
  void OnClickReplayButton();
};

}  // namespace tellomi
