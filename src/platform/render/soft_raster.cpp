#include "platform/render/soft_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tellomi {

namespace {

// Vertices snap to 1/256 pixel; edge tests are exact integer arithmetic on those.
constexpr int kSubBits = 8;
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int64_t kHalf = kSub / 2;
// Farther out the edge products could overflow; such triangles are not drawn.
constexpr float kMaxCoord = 1 << 20;
// Interpolated texel coordinates and colours are 16.16 fixed point.
constexpr int kFracBits = 16;
constexpr double kOne = 1 << kFracBits;

constexpr uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

constexpr uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// All four channels of `p` times f / 255, rounded.
inline uint32_t Scale(uint32_t p, uint32_t f) {
  uint32_t rb = (p & 0x00FF00FFu) * f + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((p >> 8) & 0x00FF00FFu) * f + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Channel by channel product with a premultiplied colour.
inline uint32_t Modulate(uint32_t p, uint32_t m) {
  return Pack(Mul255(p >> 24, m >> 24), Mul255((p >> 16) & 255, (m >> 16) & 255),
              Mul255((p >> 8) & 255, (m >> 8) & 255), Mul255(p & 255, m & 255));
}

constexpr std::array<uint32_t, 256> kUnpremultiply = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t a = 1; a < 256; ++a) t[a] = (255u * 65536u + a / 2) / a;
  return t;
}();

inline uint32_t Unpremultiply(uint32_t c, uint32_t a) {
  return std::min<uint32_t>(255, (c * kUnpremultiply[a] + 32768) >> 16);
}

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

// Plenty for any texture or colour, and far from overflowing while stepping.
int64_t Fixed(double v) {
  return static_cast<int64_t>(std::floor(std::clamp(v, -1e7, 1e7) * kOne));
}

uint32_t PremultipliedOf(const RasterVertex& v) {
  return PremultipliedArgb(v.r, v.g, v.b, v.a);
}
uint32_t StraightOf(const RasterVertex& v) {
  return Pack(v.a, v.r, v.g, v.b);
}

// ---- Blending: destination and premultiplied source in, new destination out.

struct CopyBlend {
  uint32_t Apply(uint32_t, uint32_t s) const { return s; }
};

struct OverBlend {
  uint32_t Apply(uint32_t d, uint32_t s) const {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    return s + Scale(d, 255 - a);
  }
};

// Saturating sum of all four channels: on an opaque target this is "src * srcA + dst".
struct AddBlend {
  uint32_t Apply(uint32_t d, uint32_t s) const {
    uint32_t rb = (d & 0x00FF00FFu) + (s & 0x00FF00FFu);
    rb = (rb | (0x01000100u - ((rb >> 8) & 0x00010001u))) & 0x00FF00FFu;
    uint32_t ag = ((d >> 8) & 0x00FF00FFu) + ((s >> 8) & 0x00FF00FFu);
    ag = (ag | (0x01000100u - ((ag >> 8) & 0x00010001u))) & 0x00FF00FFu;
    return rb | ag << 8;
  }
};

// dst * src + dst * (1 - srcA) with the straight source colour, as SDL and the GPU path do.
// Destination alpha stays; colour never exceeds it, so the pixel stays premultiplied.
struct MulBlend {
  uint32_t Apply(uint32_t d, uint32_t s) const {
    uint32_t sa = s >> 24;
    if (sa == 0) return d;
    uint32_t da = d >> 24;
    uint32_t inv = 255 - sa;
    auto channel = [&](int shift) {
      uint32_t dc = (d >> shift) & 255;
      uint32_t sc = Unpremultiply((s >> shift) & 255, sa);
      return std::min(da, Mul255(sc, dc) + Mul255(dc, inv));
    };
    return Pack(da, channel(16), channel(8), channel(0));
  }
};

// ---- Sources: Begin(px, py) positions at a span's first pixel, Next() gives premultiplied
// pixels left to right.

// A value interpolated linearly over the target, f = c + dx * x + dy * y.
struct Plane {
  double c = 0, dx = 0, dy = 0;
  double At(int px, int py) const { return c + dx * (px + 0.5) + dy * (py + 0.5); }
};

struct TrianglePlanes {
  double x0, y0, dx1, dy1, dx2, dy2, inv;
  TrianglePlanes(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
      : x0(a.x), y0(a.y), dx1(b.x - a.x), dy1(b.y - a.y), dx2(c.x - a.x), dy2(c.y - a.y) {
    double area = dx1 * dy2 - dy1 * dx2;
    inv = area != 0 ? 1.0 / area : 0.0;
  }
  Plane Of(double f0, double f1, double f2) const {
    double d1 = f1 - f0, d2 = f2 - f0;
    Plane p;
    p.dx = (d1 * dy2 - d2 * dy1) * inv;
    p.dy = (d2 * dx1 - d1 * dx2) * inv;
    p.c = f0 - p.dx * x0 - p.dy * y0;
    return p;
  }
};

struct SolidSrc {
  uint32_t color;
  void Begin(int, int) {}
  uint32_t Next() const { return color; }
};

// Straight vertex colour interpolated, premultiplied per pixel.
struct GradientSrc {
  Plane planes[4];  // a, r, g, b
  int64_t f[4] = {}, step[4] = {};

  GradientSrc(const TrianglePlanes& tp, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c) {
    planes[0] = tp.Of(a.a, b.a, c.a);
    planes[1] = tp.Of(a.r, b.r, c.r);
    planes[2] = tp.Of(a.g, b.g, c.g);
    planes[3] = tp.Of(a.b, b.b, c.b);
    for (int i = 0; i < 4; ++i) step[i] = Fixed(planes[i].dx);
  }
  void Begin(int px, int py) {
    // Rounded to the nearest byte; a flat channel stays exactly on its value.
    for (int i = 0; i < 4; ++i) f[i] = Fixed(planes[i].At(px, py) + 0.5);
  }
  uint32_t Next() {
    uint32_t ch[4];
    for (int i = 0; i < 4; ++i) {
      ch[i] = static_cast<uint32_t>(std::clamp<int64_t>(f[i] >> kFracBits, 0, 255));
      f[i] += step[i];
    }
    return Pack(ch[0], Mul255(ch[1], ch[0]), Mul255(ch[2], ch[0]), Mul255(ch[3], ch[0]));
  }
};

// Texel coordinates interpolated over a triangle.
struct AffineFetch {
  const uint32_t* tex;
  int w, h;
  Plane u, v;
  int64_t fu = 0, fv = 0, du, dv;

  AffineFetch(const SoftTexture& t, const TrianglePlanes& tp, const RasterVertex& a,
              const RasterVertex& b, const RasterVertex& c)
      : tex(t.Pixels()), w(t.Width()), h(t.Height()) {
    u = tp.Of(double{a.u} * w, double{b.u} * w, double{c.u} * w);
    v = tp.Of(double{a.v} * h, double{b.v} * h, double{c.v} * h);
    du = Fixed(u.dx);
    dv = Fixed(v.dx);
  }
  void Begin(int px, int py) {
    fu = Fixed(u.At(px, py));
    fv = Fixed(v.At(px, py));
  }
  uint32_t Next() {
    int64_t x = std::clamp<int64_t>(fu >> kFracBits, 0, w - 1);
    int64_t y = std::clamp<int64_t>(fv >> kFracBits, 0, h - 1);
    fu += du;
    fv += dv;
    return tex[y * w + x];
  }
};

// Texture rows of an axis-aligned rectangle: which texel column each target column uses is
// worked out once per rectangle.
struct RowMap {
  const uint32_t* tex;
  int w, h;
  Plane v;  // texel row over target rows (dx unused)
  const uint32_t* Row(int py) const {
    int64_t y = std::clamp<int64_t>(static_cast<int64_t>(std::floor(v.At(0, py))), 0, h - 1);
    return tex + y * w;
  }
};

struct ColumnFetch {
  RowMap rows;
  const int32_t* columns;  // texel column of target column x0 + i
  int x0;
  const uint32_t* row = nullptr;
  const int32_t* col = nullptr;
  void Begin(int px, int py) {
    row = rows.Row(py);
    col = columns + (px - x0);
  }
  uint32_t Next() { return row[*col++]; }
};

// One texel per pixel, left to right: a straight run of the texture row.
struct RunFetch {
  RowMap rows;
  int offset;  // texel column minus target column
  const uint32_t* p = nullptr;
  void Begin(int px, int py) { p = rows.Row(py) + px + offset; }
  uint32_t Next() { return *p++; }
  const uint32_t* Ptr() const { return p; }
};

template <class Fetch>
struct PlainTex {
  Fetch fetch;
  void Begin(int px, int py) { fetch.Begin(px, py); }
  uint32_t Next() { return fetch.Next(); }
};

// Modulated by a grey colour (r = g = b = a once premultiplied): only fades.
template <class Fetch>
struct FadedTex {
  Fetch fetch;
  uint32_t alpha;
  void Begin(int px, int py) { fetch.Begin(px, py); }
  uint32_t Next() { return Scale(fetch.Next(), alpha); }
};

template <class Fetch>
struct TintedTex {
  Fetch fetch;
  uint32_t color;  // premultiplied
  void Begin(int px, int py) { fetch.Begin(px, py); }
  uint32_t Next() { return Modulate(fetch.Next(), color); }
};

template <class Fetch>
struct GradientTex {
  Fetch fetch;
  GradientSrc color;
  void Begin(int px, int py) {
    fetch.Begin(px, py);
    color.Begin(px, py);
  }
  uint32_t Next() { return Modulate(fetch.Next(), color.Next()); }
};

// ---- Coverage: spans of pixels, row by row.

struct Bounds {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

struct RectSpans {
  int x0, y0, x1, y1;
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (int y = y0; y < y1; ++y) fn(y, x0, x1);
  }
};

// One edge's bound on a row: pixel px is inside when a * px >= n, with n stepping by a constant
// each row. Kept as q = ceil(n / |a|) and the slack r = q * |a| - n, updated without division.
struct EdgeStep {
  int side = 0;  // +1 bounds the left end, -1 the right end, 0 horizontal (all or nothing)
  int64_t q = 0, r = 0, d = 1, sq = 0, sr = 0;
  int64_t n = 0, s = 0;  // horizontal only

  void Init(int64_t a, int64_t n0, int64_t stepN) {
    if (a == 0) {
      side = 0;
      n = n0;
      s = stepN;
      return;
    }
    side = a > 0 ? 1 : -1;
    d = a > 0 ? a : -a;
    q = CeilDiv(n0, d);
    r = q * d - n0;
    sq = FloorDiv(stepN, d);
    sr = stepN - sq * d;
  }
  void Next() {
    if (side == 0) {
      n += s;
      return;
    }
    r -= sr;
    q += sq;
    if (r < 0) {
      r += d;
      ++q;
    }
  }
};

struct TriangleSpans {
  int y0 = 0, y1 = 0, cx0 = 0, cx1 = 0;
  EdgeStep edges[3];

  // False when nothing of it can show.
  bool Setup(const int64_t (&xs)[3], const int64_t (&ys)[3], const Bounds& clip) {
    int64_t x[3] = {xs[0], xs[1], xs[2]};
    int64_t y[3] = {ys[0], ys[1], ys[2]};
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return false;
    if (area < 0) {
      std::swap(x[1], x[2]);
      std::swap(y[1], y[2]);
    }
    int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    int64_t first = std::max<int64_t>(CeilDiv(minY - kHalf, kSub), clip.y0);
    int64_t end = std::min<int64_t>(FloorDiv(maxY - kHalf, kSub) + 1, clip.y1);
    int64_t left = std::max<int64_t>(CeilDiv(minX - kHalf, kSub), clip.x0);
    int64_t right = std::min<int64_t>(FloorDiv(maxX - kHalf, kSub) + 1, clip.x1);
    if (first >= end || left >= right) return false;
    y0 = static_cast<int>(first);
    y1 = static_cast<int>(end);
    cx0 = static_cast<int>(left);
    cx1 = static_cast<int>(right);
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3;
      int64_t ex = x[j] - x[i], ey = y[j] - y[i];
      // E(px, py) = a * px + b * py + c at pixel centres; the inside is E > 0.
      int64_t a = -ey * kSub, b = ex * kSub;
      int64_t c = ex * (kHalf - y[i]) - ey * (kHalf - x[i]);
      // Centres exactly on a top or left edge belong to this triangle.
      bool topLeft = a > 0 || (a == 0 && b > 0);
      int64_t bias = topLeft ? 0 : 1;
      edges[i].Init(a, bias - c - b * first, -b);
    }
    return true;
  }

  template <class Fn>
  void ForEach(Fn&& fn) {
    for (int y = y0; y < y1; ++y) {
      int64_t xl = cx0, xr = cx1;
      for (EdgeStep& e : edges) {
        if (e.side > 0) {
          xl = std::max(xl, e.q);
        } else if (e.side < 0) {
          xr = std::min(xr, 1 - e.q);
        } else if (e.n > 0) {
          xr = xl;
        }
        e.Next();
      }
      if (xl < xr) fn(y, static_cast<int>(xl), static_cast<int>(xr));
    }
  }
};

// ---- Drawing.

struct Context {
  RasterTarget target;
  Bounds clip;
  const SoftTexture* texture;
  BlendMode blend;
  std::vector<int32_t>* columns;
};

uint32_t* RowOf(const RasterTarget& t, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(t.pixels) +
                                     static_cast<ptrdiff_t>(y) * t.pitch);
}

template <class Src, class Blend>
void Kernel(uint32_t* dst, int n, Src& src, const Blend& blend) {
  if constexpr (std::is_same_v<Src, SolidSrc> && std::is_same_v<Blend, CopyBlend>) {
    std::fill_n(dst, n, src.color);
  } else if constexpr (std::is_same_v<Src, SolidSrc> && std::is_same_v<Blend, OverBlend>) {
    uint32_t s = src.color, inv = 255 - (s >> 24);
    for (int i = 0; i < n; ++i) dst[i] = s + Scale(dst[i], inv);
  } else if constexpr (std::is_same_v<Src, PlainTex<RunFetch>> &&
                       std::is_same_v<Blend, CopyBlend>) {
    std::memcpy(dst, src.fetch.Ptr(), static_cast<size_t>(n) * 4);
  } else {
    for (int i = 0; i < n; ++i) dst[i] = blend.Apply(dst[i], src.Next());
  }
}

template <class Spans, class Src, class Blend>
void Run(const Context& ctx, Spans& spans, Src& src, const Blend& blend) {
  spans.ForEach([&](int y, int x0, int x1) {
    src.Begin(x0, y);
    Kernel(RowOf(ctx.target, y) + x0, x1 - x0, src, blend);
  });
}

template <class Spans, class Src>
void Blended(const Context& ctx, Spans& spans, Src& src, bool opaqueSource) {
  switch (ctx.blend) {
    case BlendMode::Alpha:
      if (opaqueSource) {
        Run(ctx, spans, src, CopyBlend{});
      } else {
        Run(ctx, spans, src, OverBlend{});
      }
      break;
    case BlendMode::Additive:
      Run(ctx, spans, src, AddBlend{});
      break;
    case BlendMode::Multiply:
      Run(ctx, spans, src, MulBlend{});
      break;
    case BlendMode::None:
      Run(ctx, spans, src, CopyBlend{});
      break;
  }
}

// Texture modulated by one colour, picking the cheapest way to apply it.
template <class Spans, class Fetch>
void TexturedUniform(const Context& ctx, Spans& spans, const Fetch& fetch,
                     const RasterVertex& color) {
  uint32_t m = PremultipliedOf(color);
  // Fully transparent tint: only a replacing blend can change anything.
  if (m == 0 && ctx.blend != BlendMode::None) return;
  bool opaqueTexture = ctx.texture->Opaque();
  if (m == 0xFFFFFFFFu) {
    PlainTex<Fetch> src{fetch};
    Blended(ctx, spans, src, opaqueTexture);
    return;
  }
  uint32_t a = m >> 24;
  bool opaque = opaqueTexture && a == 255;
  if (m == Pack(a, a, a, a)) {
    FadedTex<Fetch> src{fetch, a};
    Blended(ctx, spans, src, opaque);
  } else {
    TintedTex<Fetch> src{fetch, m};
    Blended(ctx, spans, src, opaque);
  }
}

bool SnapVertex(const RasterVertex& v, int64_t& x, int64_t& y) {
  if (!(std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord)) return false;  // NaN too
  x = std::llround(v.x * kSub);
  y = std::llround(v.y * kSub);
  return true;
}

void DrawTriangle(const Context& ctx, const RasterVertex& a, const RasterVertex& b,
                  const RasterVertex& c) {
  int64_t xs[3], ys[3];
  if (!SnapVertex(a, xs[0], ys[0]) || !SnapVertex(b, xs[1], ys[1]) ||
      !SnapVertex(c, xs[2], ys[2])) {
    return;
  }
  TriangleSpans spans;
  if (!spans.Setup(xs, ys, ctx.clip)) return;
  uint32_t ca = StraightOf(a);
  bool uniform = ca == StraightOf(b) && ca == StraightOf(c);
  // Interpolate over the snapped positions, the ones the edges use.
  RasterVertex sa = a, sb = b, sc = c;
  sa.x = static_cast<float>(xs[0]) / kSub;
  sa.y = static_cast<float>(ys[0]) / kSub;
  sb.x = static_cast<float>(xs[1]) / kSub;
  sb.y = static_cast<float>(ys[1]) / kSub;
  sc.x = static_cast<float>(xs[2]) / kSub;
  sc.y = static_cast<float>(ys[2]) / kSub;
  if (!ctx.texture) {
    if (uniform) {
      SolidSrc src{PremultipliedOf(a)};
      Blended(ctx, spans, src, a.a == 255);
    } else {
      TrianglePlanes tp(sa, sb, sc);
      GradientSrc src(tp, sa, sb, sc);
      Blended(ctx, spans, src, a.a == 255 && b.a == 255 && c.a == 255);
    }
    return;
  }
  TrianglePlanes tp(sa, sb, sc);
  AffineFetch fetch(*ctx.texture, tp, sa, sb, sc);
  if (uniform) {
    TexturedUniform(ctx, spans, fetch, a);
  } else {
    GradientTex<AffineFetch> src{fetch, GradientSrc(tp, sa, sb, sc)};
    Blended(ctx, spans, src, ctx.texture->Opaque() && a.a == 255 && b.a == 255 && c.a == 255);
  }
}

// The two triangles as one rectangle, when they are exactly that.
bool DrawAsRect(const Context& ctx, const RasterVertex* const (&v)[6]) {
  int64_t xs[6], ys[6];
  for (int i = 0; i < 6; ++i) {
    if (!SnapVertex(*v[i], xs[i], ys[i])) return false;
  }
  int64_t minX = *std::min_element(xs, xs + 6), maxX = *std::max_element(xs, xs + 6);
  int64_t minY = *std::min_element(ys, ys + 6), maxY = *std::max_element(ys, ys + 6);
  if (minX == maxX || minY == maxY) return false;
  // Corners: bit 0 right, bit 1 bottom.
  const RasterVertex* corner[4] = {};
  int missing[2] = {6, 6};
  for (int i = 0; i < 6; ++i) {
    bool right = xs[i] == maxX, bottom = ys[i] == maxY;
    if ((!right && xs[i] != minX) || (!bottom && ys[i] != minY)) return false;
    int id = (right ? 1 : 0) | (bottom ? 2 : 0);
    missing[i / 3] -= id;
    const RasterVertex*& slot = corner[id];
    if (!slot) {
      slot = v[i];
    } else if (StraightOf(*slot) != StraightOf(*v[i]) || slot->u != v[i]->u || slot->v != v[i]->v) {
      return false;
    }
  }
  // Each triangle has three different corners and the two leave out opposite ones: together
  // they tile the rectangle once.
  for (int t = 0; t < 2; ++t) {
    int64_t ids[3];
    for (int k = 0; k < 3; ++k) ids[k] = (xs[t * 3 + k] == maxX) | (ys[t * 3 + k] == maxY) << 1;
    if (ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2]) return false;
  }
  if ((missing[0] ^ missing[1]) != 3) return false;
  uint32_t color = StraightOf(*corner[0]);
  for (int i = 1; i < 4; ++i) {
    if (StraightOf(*corner[i]) != color) return false;
  }
  if (ctx.texture && (corner[0]->u != corner[2]->u || corner[1]->u != corner[3]->u ||
                      corner[0]->v != corner[1]->v || corner[2]->v != corner[3]->v)) {
    return false;
  }

  RectSpans spans;
  spans.x0 = static_cast<int>(std::max<int64_t>(CeilDiv(minX - kHalf, kSub), ctx.clip.x0));
  spans.x1 = static_cast<int>(std::min<int64_t>(CeilDiv(maxX - kHalf, kSub), ctx.clip.x1));
  spans.y0 = static_cast<int>(std::max<int64_t>(CeilDiv(minY - kHalf, kSub), ctx.clip.y0));
  spans.y1 = static_cast<int>(std::min<int64_t>(CeilDiv(maxY - kHalf, kSub), ctx.clip.y1));
  if (spans.x0 >= spans.x1 || spans.y0 >= spans.y1) return true;

  const RasterVertex& c0 = *corner[0];
  if (!ctx.texture) {
    SolidSrc src{PremultipliedOf(c0)};
    Blended(ctx, spans, src, c0.a == 255);
    return true;
  }
  const SoftTexture& tex = *ctx.texture;
  int w = tex.Width(), h = tex.Height();
  double left = static_cast<double>(minX) / kSub, top = static_cast<double>(minY) / kSub;
  double width = static_cast<double>(maxX - minX) / kSub;
  double height = static_cast<double>(maxY - minY) / kSub;
  RowMap rows{tex.Pixels(), w, h, {}};
  double v0 = double{c0.v} * h, v1 = double{corner[2]->v} * h;
  rows.v.dy = (v1 - v0) / height;
  rows.v.c = v0 - rows.v.dy * top;

  double u0 = double{c0.u} * w, u1 = double{corner[1]->u} * w;
  double dudx = (u1 - u0) / width;
  int n = spans.x1 - spans.x0;
  std::vector<int32_t>& cols = *ctx.columns;
  if (cols.size() < static_cast<size_t>(n)) cols.resize(static_cast<size_t>(n));
  bool run = true;
  for (int i = 0; i < n; ++i) {
    double u = u0 + dudx * (spans.x0 + i + 0.5 - left);
    cols[i] = static_cast<int32_t>(std::clamp(std::floor(u), 0.0, w - 1.0));
    run = run && (i == 0 || cols[i] == cols[i - 1] + 1);
  }
  if (run) {
    TexturedUniform(ctx, spans, RunFetch{rows, cols[0] - spans.x0}, c0);
  } else {
    TexturedUniform(ctx, spans, ColumnFetch{rows, cols.data(), spans.x0}, c0);
  }
  return true;
}

}  // namespace

uint32_t PremultipliedArgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return Pack(a, Mul255(r, a), Mul255(g, a), Mul255(b, a));
}

void StraightRgba(uint32_t argb, uint8_t* rgba) {
  uint32_t a = argb >> 24;
  uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  if (a == 0) {
    r = g = b = 0;
  } else if (a < 255) {
    r = Unpremultiply(r, a);
    g = Unpremultiply(g, a);
    b = Unpremultiply(b, a);
  }
  rgba[0] = static_cast<uint8_t>(r);
  rgba[1] = static_cast<uint8_t>(g);
  rgba[2] = static_cast<uint8_t>(b);
  rgba[3] = static_cast<uint8_t>(a);
}

SoftTexture::SoftTexture(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

void SoftTexture::Upload(const uint8_t* rgba, int strideBytes) {
  uint32_t all = 255;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* src = rgba + static_cast<ptrdiff_t>(y) * strideBytes;
    uint32_t* dst = pixels_.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x, src += 4) {
      all &= src[3];
      dst[x] = PremultipliedArgb(src[0], src[1], src[2], src[3]);
    }
  }
  opaque_ = all == 255;
}

RasterTarget SoftTexture::AsTarget() {
  opaque_ = false;
  return {pixels_.data(), width_, height_, width_ * 4};
}

void RasterClear(const RasterTarget& target, uint32_t argb) {
  for (int y = 0; y < target.height; ++y) std::fill_n(RowOf(target, y), target.width, argb);
}

void RasterTriangles(const RasterTarget& target, const RasterState& state,
                     std::span<const RasterVertex> vertices, std::span<const int> indices) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  if (state.texture && (state.texture->Width() <= 0 || state.texture->Height() <= 0)) return;
  Bounds clip{0, 0, target.width, target.height};
  if (state.clipped) {
    clip.x0 = std::max(clip.x0, state.clip.x);
    clip.y0 = std::max(clip.y0, state.clip.y);
    clip.x1 = std::min(clip.x1, state.clip.x + state.clip.w);
    clip.y1 = std::min(clip.y1, state.clip.y + state.clip.h);
  }
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  thread_local std::vector<int32_t> columns;
  Context ctx{target, clip, state.texture, state.blend, &columns};
  size_t count = indices.size() / 3;
  for (size_t t = 0; t < count; ++t) {
    const int* i = indices.data() + t * 3;
    if (t + 1 < count) {
      const RasterVertex* const six[6] = {&vertices[i[0]], &vertices[i[1]], &vertices[i[2]],
                                          &vertices[i[3]], &vertices[i[4]], &vertices[i[5]]};
      if (DrawAsRect(ctx, six)) {
        ++t;
        continue;
      }
    }
    DrawTriangle(ctx, vertices[i[0]], vertices[i[1]], vertices[i[2]]);
  }
}

}  // namespace tellomi
