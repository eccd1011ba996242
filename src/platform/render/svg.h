#pragma once

#include <string>

#include "platform/render/image.h"

namespace tellomi {

// An SVG's own size in its user units: the viewBox when there is one, else width/height.
struct SvgInfo {
  bool ok = false;
  float width = 0;
  float height = 0;
};

// Not ok when the file is missing, broken or has no size; `error` then says why.
SvgInfo ReadSvgInfo(const std::string& path, std::string* error = nullptr);
// Draws the whole picture into width x height pixels (aspect kept, centred). Straight alpha.
// False, with `error` filled, when the file is missing or broken.
bool RasterizeSvg(const std::string& path, int width, int height, Image& out, std::string* error);

// Raster sizes step in multiples of 64 so a slowly resizing window does not re-rasterise.
int SvgSizeBucket(float pixels);

}  // namespace tellomi
