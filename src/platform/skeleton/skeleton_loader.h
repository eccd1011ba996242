#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/skeleton/skeleton_data.h"

namespace tellomi {

// Skeleton files: {"format": "tellomi-skeleton", "version": 1, "bones": [...], "slots": [...],
// "attachments": {...}, "skins": {...}, "animations": {...}}. A broken file throws ContentError
// with the message "file: field: what", the field written as a path such as
// "animations.jump.bones.head.rotate[2].time".
std::shared_ptr<const SkeletonData> LoadSkeletonData(const std::string& assetPath);
std::shared_ptr<const SkeletonData> ParseSkeletonData(std::istream& in,
                                                      const std::string& fileName);

}  // namespace tellomi
