/*
 * Makes Spike known to the component registry; it has no behaviour.
 */
#include "objects/spike.h"

#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Spike);

}  // namespace tellomi
