#include "anim_probe.h"
#include "platform/scene/registry.h"

namespace tellomi::test {

// Curves find components by their registered name.
TELLOMI_REGISTER_COMPONENT(AnimProbe);

}  // namespace tellomi::test
