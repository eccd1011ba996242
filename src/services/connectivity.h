#pragma once

#include <functional>

namespace tellomi {

// Whether the device can reach the network, as the challenge modes ask before they open.
// The advertisement facade answers when it is in the scene; without it there is no probe and
// the answer is "no connection". A test or a driver script ({"connectivity": true}) can fix
// the answer either way; the facade's stand-in network is then told the same.
class Connectivity {
 public:
  // Calls `done` with the answer (true: connected), at once or on a later frame.
  static void CheckInternet(std::function<void(bool)> done);
  static void SetConnected(bool connected);
  // Back to the unsteered answer.
  static void Reset();
};

}  // namespace tellomi
