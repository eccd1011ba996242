#pragma once

#include <cstdint>

namespace tellomi {

// Stars of a Normal chapter, 0 to 36, from the stored stars of its twelve levels.
int32_t GetStarInChaper(int32_t chapter);

}  // namespace tellomi
