/*
 * Reads an SVG's size and draws it to pixels through librsvg and cairo, whose functions are looked
 * up by name at run time. Svg() fills one shared table of function pointers once, SvgHandle parses
 * a file through that table, and InfoOf picks a size from the parsed document. ReadSvgInfo stops
 * there; RasterizeSvg goes on to render into a cairo surface and converts that to an Image. Both
 * test the handle first, because it is null whenever the table did not load.
 */
#include "platform/render/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/shared_library.h"

namespace tellomi {

namespace {

// The vector library and what it draws with, opened at the first picture: a start whose first
// screen has no picture does not load them.
struct SvgLibrary {
  // True only when every function below was bound. Otherwise some of the pointers may be null and
  // none should be called.
  bool ok = false;
  std::string error;
  decltype(&::rsvg_handle_new_from_file) new_from_file = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_dimensions) intrinsic_dimensions = nullptr;
  decltype(&::rsvg_handle_set_dpi) set_dpi = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size_in_pixels = nullptr;
  decltype(&::rsvg_handle_render_document) render_document = nullptr;
  decltype(&::g_error_free) error_free = nullptr;
  decltype(&::g_object_unref) object_unref = nullptr;
  decltype(&::cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&::cairo_surface_status) surface_status = nullptr;
  decltype(&::cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&::cairo_create) create = nullptr;
  decltype(&::cairo_destroy) destroy = nullptr;
  decltype(&::cairo_surface_flush) surface_flush = nullptr;
  decltype(&::cairo_image_surface_get_data) image_surface_get_data = nullptr;
  decltype(&::cairo_image_surface_get_stride) image_surface_get_stride = nullptr;
};

// call_once makes threads that arrive together wait until the table is filled. A failed load is
// not tried again: later callers get the same table with the same error.
const SvgLibrary& Svg() {
  static SvgLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    // Static, so the library objects last beyond this lambda, as the pointers taken from them do.
    static SharedLibrary rsvg({"librsvg-2.so.2", "librsvg-2.so"});
    static SharedLibrary glib({"libglib-2.0.so.0", "libglib-2.0.so"});
    static SharedLibrary gobject({"libgobject-2.0.so.0", "libgobject-2.0.so"});
    static SharedLibrary cairo({"libcairo.so.2", "libcairo.so"});
    // The chain stops at the first function that does not bind, so the pointers after it stay
    // null.
    bool ok = rsvg.Bind("rsvg_handle_new_from_file", lib.new_from_file) &&
              rsvg.Bind("rsvg_handle_get_intrinsic_dimensions", lib.intrinsic_dimensions) &&
              rsvg.Bind("rsvg_handle_set_dpi", lib.set_dpi) &&
              rsvg.Bind("rsvg_handle_get_intrinsic_size_in_pixels", lib.intrinsic_size_in_pixels) &&
              rsvg.Bind("rsvg_handle_render_document", lib.render_document) &&
              glib.Bind("g_error_free", lib.error_free) &&
              gobject.Bind("g_object_unref", lib.object_unref) &&
              cairo.Bind("cairo_image_surface_create", lib.image_surface_create) &&
              cairo.Bind("cairo_surface_status", lib.surface_status) &&
              cairo.Bind("cairo_surface_destroy", lib.surface_destroy) &&
              cairo.Bind("cairo_create", lib.create) && cairo.Bind("cairo_destroy", lib.destroy) &&
              cairo.Bind("cairo_surface_flush", lib.surface_flush) &&
              cairo.Bind("cairo_image_surface_get_data", lib.image_surface_get_data) &&
              cairo.Bind("cairo_image_surface_get_stride", lib.image_surface_get_stride);
    lib.ok = ok;
    if (!ok)
      for (const SharedLibrary* l : {&rsvg, &glib, &gobject, &cairo})
        if (!l->Error().empty()) lib.error = "SVG library unavailable: " + l->Error();
  });
  return lib;
}

// Owns an RsvgHandle; null when the file could not be parsed.
struct SvgHandle {
  RsvgHandle* handle = nullptr;
  std::string error;
  // Ends either with a handle or with a null handle and a filled error, so callers need to test
  // only the handle.
  explicit SvgHandle(const std::string& path) {
    const SvgLibrary& lib = Svg();
    if (!lib.ok) {
      error = lib.error;
      return;
    }
    GError* err = nullptr;
    handle = lib.new_from_file(path.c_str(), &err);
    // The GError belongs to the caller: its message is copied before it is freed.
    if (err) {
      error = err->message ? err->message : "unreadable";
      lib.error_free(err);
    }
    if (!handle && error.empty()) error = "unreadable";
  }
  // A non-null handle implies that the table loaded, so object_unref is set here.
  ~SvgHandle() {
    if (handle) Svg().object_unref(handle);
  }
  // A copy would release the same handle a second time.
  SvgHandle(const SvgHandle&) = delete;
  SvgHandle& operator=(const SvgHandle&) = delete;
};

SvgInfo InfoOf(RsvgHandle* handle) {
  SvgInfo info;
  gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  const SvgLibrary& lib = Svg();
  lib.intrinsic_dimensions(handle, &hasW, &w, &hasH, &h, &hasViewBox, &viewBox);
  // A viewBox with a zero side counts as none, and the width and height attributes decide instead.
  if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    info.width = static_cast<float>(viewBox.width);
    info.height = static_cast<float>(viewBox.height);
  } else {
    double pw = 0, ph = 0;
    // The resolution has to be set before asking for pixels, since physical units depend on it: a
    // width of 2in becomes 192.
    lib.set_dpi(handle, 96);
    if (lib.intrinsic_size_in_pixels(handle, &pw, &ph) && pw > 0 && ph > 0) {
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

// `out` is written only after a successful render; on failure it keeps what it held.
bool RasterizeSvg(const std::string& path, int width, int height, Image& out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (width <= 0 || height <= 0) return fail("empty size");
  SvgHandle svg(path);
  if (!svg.handle) return fail(svg.error);
  // The same size test as in ReadSvgInfo, so a picture refused there is refused here too, before a
  // surface is made.
  if (!InfoOf(svg.handle).ok) return fail("no size or viewBox");
  const SvgLibrary& lib = Svg();
  cairo_surface_t* surface = lib.image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // cairo reports failure through a surface in an error state, not a null pointer, so the status
  // is checked and the surface still destroyed.
  if (lib.surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    lib.surface_destroy(surface);
    return fail("out of memory");
  }
  cairo_t* cr = lib.create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* err = nullptr;
  bool ok = lib.render_document(svg.handle, cr, &viewport, &err);
  std::string why;
  if (err) {
    why = err->message ? err->message : "render failed";
    lib.error_free(err);
  }
  lib.destroy(cr);
  // Flushing finishes pending drawing before the memory is read directly. The pixels belong to the
  // surface, so the conversion must come before surface_destroy, and rows are stepped by cairo's
  // stride, which may exceed width * 4.
  if (ok) {
    lib.surface_flush(surface);
    out = ImageFromPremultipliedArgb32(lib.image_surface_get_data(surface), width, height,
                                       lib.image_surface_get_stride(surface));
  }
  lib.surface_destroy(surface);
  return ok ? true : fail(why.empty() ? "render failed" : why);
}

// Rounds up, so the raster is no smaller than asked until the cap: 64 gives 64, 65 gives 128, and
// 4096 or more gives 4096. Zero and negative sizes give 64.
int SvgSizeBucket(float pixels) {
  constexpr int kStep = 64, kMax = 4096;
  if (!(pixels > kStep)) return kStep;  // also catches NaN
  if (pixels >= kMax) return kMax;
  return static_cast<int>(std::ceil(pixels / kStep)) * kStep;
}

}  // namespace tellomi
