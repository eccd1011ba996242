/*
 * Builds the fallback beam mask from layer names rather than fixed bit numbers.
 */
#include "objects/object_tags.h"

#include "platform/scene/layers.h"

namespace tellomi {

uint32_t DefaultBeamMask() {
  return GetMask(
      {"Default", layers::kHuman, layers::kLevelObject, layers::kObstacle, layers::kBackGround});
}

}  // namespace tellomi
