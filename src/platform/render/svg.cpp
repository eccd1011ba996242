#include "platform/render/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace tellomi {

namespace {

// Owns an RsvgHandle; null when the file could not be parsed.
struct SvgHandle {
  RsvgHandle* handle = nullptr;
  std::string error;
  explicit SvgHandle(const std::string& path) {
    GError* err = nullptr;
    handle = rsvg_handle_new_from_file(path.c_str(), &err);
    if (err) {
      error = err->message ? err->message : "unreadable";
      g_error_free(err);
    }
    if (!handle && error.empty()) error = "unreadable";
  }
  ~SvgHandle() {
    if (handle) g_object_unref(handle);
  }
  SvgHandle(const SvgHandle&) = delete;
  SvgHandle& operator=(const SvgHandle&) = delete;
};

SvgInfo InfoOf(RsvgHandle* handle) {
  SvgInfo info;
  gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &w, &hasH, &h, &hasViewBox, &viewBox);
  if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    info.width = static_cast<float>(viewBox.width);
    info.height = static_cast<float>(viewBox.height);
  } else {
    double pw = 0, ph = 0;
    rsvg_handle_set_dpi(handle, 96);
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &pw, &ph) && pw > 0 && ph > 0) {
      info.width = static_cast<float>(pw);
      info.height = static_cast<float>(ph);
    }
  }
  info.ok = info.width > 0 && info.height > 0;
  return info;
}

}  // namespace

SvgInfo ReadSvgInfo(const std::string& path, std::string* error) {
  SvgHandle svg(path);
  if (!svg.handle) {
    if (error) *error = svg.error;
    return {};
  }
  SvgInfo info = InfoOf(svg.handle);
  if (!info.ok && error) *error = "no size or viewBox";
  return info;
}

bool RasterizeSvg(const std::string& path, int width, int height, Image& out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (width <= 0 || height <= 0) return fail("empty size");
  SvgHandle svg(path);
  if (!svg.handle) return fail(svg.error);
  if (!InfoOf(svg.handle).ok) return fail("no size or viewBox");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return fail("out of memory");
  }
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* err = nullptr;
  bool ok = rsvg_handle_render_document(svg.handle, cr, &viewport, &err);
  std::string why;
  if (err) {
    why = err->message ? err->message : "render failed";
    g_error_free(err);
  }
  cairo_destroy(cr);
  if (ok) {
    cairo_surface_flush(surface);
    out = ImageFromPremultipliedArgb32(cairo_image_surface_get_data(surface), width, height,
                                       cairo_image_surface_get_stride(surface));
  }
  cairo_surface_destroy(surface);
  return ok ? true : fail(why.empty() ? "render failed" : why);
}

int SvgSizeBucket(float pixels) {
  constexpr int kStep = 64, kMax = 4096;
  if (!(pixels > kStep)) return kStep;  // also catches NaN
  if (pixels >= kMax) return kMax;
  return static_cast<int>(std::ceil(pixels / kStep)) * kStep;
}

}  // namespace tellomi
