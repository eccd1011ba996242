#include "objects/saw.h"

#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SawSpinner);

void SawSpinner::Update() {
  Transform& t = GetTransform();
  const float dt = GetScene().GetClock().DeltaTime();
  // Kept in [0, 360) so a long level does not lose precision.
  t.SetLocalRotationZ(std::fmod(t.LocalRotationZ() + speed * dt, 360.0f));
}

}  // namespace tellomi
