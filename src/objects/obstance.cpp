#include "objects/obstance.h"

#include "platform/physics/physics2d.h"
#include "platform/scene/registry.h"
#include "rope/rope_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Obstance);

void Obstance::Start() {
  ropeController = RopeController::Instance();
}

void Obstance::OnCollisionEnter2D(const Collision2D& collision) {
  // A contact can come in the physics step before this object's first Start.
  if (!ropeController) ropeController = RopeController::Instance();
  if (ropeController) ropeController->OnRopeCollider(collision, &Object());
}

}  // namespace tellomi
