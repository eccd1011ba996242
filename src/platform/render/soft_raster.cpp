#include "platform/render/soft_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TELLOMI_RASTER_SSE2 1
#endif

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
// Banded drawing: bytes of target rows per band, well inside a core's second-level cache.
constexpr int kBandBytes = 512 * 1024;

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
  // floor by hand: without SSE4.1 std::floor is a library call, and this runs per span.
  double t = std::clamp(v, -1e7, 1e7) * kOne;
  auto i = static_cast<int64_t>(t);
  return i - (t < static_cast<double>(i) ? 1 : 0);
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

// A plane in 16.16 fixed point, anchored at the pixel (x0, y0) near the shape so the stepped
// error stays far below a texel: span starts cost integer multiplies, no floating point.
struct FixedPlane {
  int64_t c = 0, dx = 0, dy = 0;
  int x0 = 0, y0 = 0;
  FixedPlane() = default;
  FixedPlane(const Plane& p, int ax, int ay, double bias = 0)
      : c(Fixed(p.At(ax, ay) + bias)), dx(Fixed(p.dx)), dy(Fixed(p.dy)), x0(ax), y0(ay) {}
  int64_t At(int px, int py) const { return c + dx * (px - x0) + dy * (py - y0); }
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
  FixedPlane planes[4];  // a, r, g, b
  int64_t f[4] = {}, step[4] = {};

  GradientSrc(const TrianglePlanes& tp, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c) {
    const Plane p[4] = {tp.Of(a.a, b.a, c.a), tp.Of(a.r, b.r, c.r), tp.Of(a.g, b.g, c.g),
                        tp.Of(a.b, b.b, c.b)};
    const int ax = static_cast<int>(a.x), ay = static_cast<int>(a.y);
    // Rounded to the nearest byte; a flat channel stays exactly on its value.
    for (int i = 0; i < 4; ++i) {
      planes[i] = FixedPlane(p[i], ax, ay, 0.5);
      step[i] = planes[i].dx;
    }
  }
  void Begin(int px, int py) {
    for (int i = 0; i < 4; ++i) f[i] = planes[i].At(px, py);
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
  FixedPlane u, v;
  int64_t fu = 0, fv = 0, du, dv;

  // Coordinates 0..1 span tw x th texels, of which `t` is a part.
  AffineFetch(const TexelView& t, double tw, double th, const TrianglePlanes& tp,
              const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
      : tex(t.pixels), w(t.width), h(t.height) {
    const int ax = static_cast<int>(a.x), ay = static_cast<int>(a.y);
    u = FixedPlane(tp.Of(a.u * tw - t.x, b.u * tw - t.x, c.u * tw - t.x), ax, ay);
    v = FixedPlane(tp.Of(a.v * th - t.y, b.v * th - t.y, c.v * th - t.y), ax, ay);
    du = u.dx;
    dv = v.dx;
  }
  void Begin(int px, int py) {
    fu = u.At(px, py);
    fv = v.At(px, py);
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

// A triangle, or a convex quadrilateral given in order round its rim (two triangles that share
// an edge, drawn as one: half the spans, the same pixels).
template <int N>
struct PolySpans {
  int y0 = 0, y1 = 0, cx0 = 0, cx1 = 0;
  EdgeStep edges[N];

  // False when nothing of it can show.
  bool Setup(const int64_t (&xs)[N], const int64_t (&ys)[N], const Bounds& clip) {
    int64_t x[N], y[N];
    std::copy(xs, xs + N, x);
    std::copy(ys, ys + N, y);
    int64_t area = 0;
    for (int i = 0; i < N; ++i) {
      int j = (i + 1) % N;
      area += x[i] * y[j] - x[j] * y[i];
    }
    if (area == 0) return false;
    if (area < 0) {
      std::reverse(x + 1, x + N);
      std::reverse(y + 1, y + N);
    }
    int64_t minY = *std::min_element(y, y + N), maxY = *std::max_element(y, y + N);
    int64_t minX = *std::min_element(x, x + N), maxX = *std::max_element(x, x + N);
    int64_t first = std::max<int64_t>(CeilDiv(minY - kHalf, kSub), clip.y0);
    int64_t end = std::min<int64_t>(FloorDiv(maxY - kHalf, kSub) + 1, clip.y1);
    int64_t left = std::max<int64_t>(CeilDiv(minX - kHalf, kSub), clip.x0);
    int64_t right = std::min<int64_t>(FloorDiv(maxX - kHalf, kSub) + 1, clip.x1);
    if (first >= end || left >= right) return false;
    y0 = static_cast<int>(first);
    y1 = static_cast<int>(end);
    cx0 = static_cast<int>(left);
    cx1 = static_cast<int>(right);
    for (int i = 0; i < N; ++i) {
      int j = (i + 1) % N;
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

using TriangleSpans = PolySpans<3>;
using QuadSpans = PolySpans<4>;

// ---- Drawing.

struct Context {
  RasterTarget target;
  Bounds clip;
  const SoftTexture* texture;
  BlendMode blend;
  std::vector<int32_t>* columns;
  TexelView* lastView;  // runs of triangles mostly sample one part of an atlas
};

TexelView ViewAt(const Context& ctx, double u, double v) {
  TexelView& last = *ctx.lastView;
  if (last.pixels && u >= last.x && v >= last.y && u <= last.x + last.width &&
      v <= last.y + last.height) {
    return last;
  }
  last = ctx.texture->ViewAt(u, v);
  return last;
}

uint32_t* RowOf(const RasterTarget& t, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(t.pixels) +
                                     static_cast<ptrdiff_t>(y) * t.pitch);
}

#if TELLOMI_RASTER_SSE2
// Four pixels at once, with exactly the rounding of the one-pixel code above, so both give
// the same picture.

template <class T, template <class> class Of>
constexpr bool kIsOf = false;
template <class F, template <class> class Of>
constexpr bool kIsOf<Of<F>, Of> = true;

// (x * y) / 255 rounded, in each 16-bit lane holding x * y.
inline __m128i Div255(__m128i t) {
  t = _mm_add_epi16(t, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each channel of the four pixels times the matching 16-bit factors (low pair, high pair) / 255.
inline __m128i Mul4(__m128i p, __m128i fLo, __m128i fHi) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), fLo));
  __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), fHi));
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Over4(__m128i d, __m128i s) {
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  return _mm_add_epi8(s, Mul4(d, _mm_unpacklo_epi32(inv, inv), _mm_unpackhi_epi32(inv, inv)));
}

template <class Src>
inline __m128i Next4(Src& src) {
  if constexpr (std::is_same_v<Src, SolidSrc>) {
    return _mm_set1_epi32(static_cast<int>(src.color));
  } else if constexpr (std::is_same_v<Src, RunFetch>) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.p));
    src.p += 4;
    return v;
  } else if constexpr (kIsOf<Src, PlainTex>) {
    return Next4(src.fetch);
  } else if constexpr (kIsOf<Src, FadedTex>) {
    const __m128i f = _mm_set1_epi16(static_cast<short>(src.alpha));
    return Mul4(Next4(src.fetch), f, f);
  } else if constexpr (kIsOf<Src, TintedTex>) {
    const __m128i m =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src.color)), _mm_setzero_si128());
    return Mul4(Next4(src.fetch), m, m);
  } else {
    // Built in registers: four stores and one wide load would stall on store forwarding.
    const auto a = static_cast<int>(src.Next());
    const auto b = static_cast<int>(src.Next());
    const auto c = static_cast<int>(src.Next());
    const auto d = static_cast<int>(src.Next());
    return _mm_set_epi32(d, c, b, a);
  }
}

template <class Src, class Blend>
constexpr bool kVector4 = std::is_same_v<Blend, OverBlend> || std::is_same_v<Blend, AddBlend> ||
                          (std::is_same_v<Blend, CopyBlend> && !std::is_same_v<Src, SolidSrc> &&
                           !std::is_same_v<Src, PlainTex<RunFetch>>);

template <class Src, class Blend>
inline int Kernel4(uint32_t* dst, int n, Src& src) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = Next4(src);
    auto* out = reinterpret_cast<__m128i*>(dst + i);
    if constexpr (std::is_same_v<Blend, CopyBlend>) {
      _mm_storeu_si128(out, s);
    } else {
      // Clear texels leave the target alone, solid ones replace it under "over".
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
      if constexpr (std::is_same_v<Blend, OverBlend>) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), full)) == 0xFFFF) {
          _mm_storeu_si128(out, s);
          continue;
        }
        _mm_storeu_si128(out, Over4(_mm_loadu_si128(out), s));
      } else {
        _mm_storeu_si128(out, _mm_adds_epu8(_mm_loadu_si128(out), s));
      }
    }
  }
  return i;
}
#endif

template <class Src, class Blend>
void Kernel(uint32_t* dst, int n, Src& src, const Blend& blend) {
  if constexpr (std::is_same_v<Src, SolidSrc> && std::is_same_v<Blend, CopyBlend>) {
    std::fill_n(dst, n, src.color);
  } else if constexpr (std::is_same_v<Src, PlainTex<RunFetch>> &&
                       std::is_same_v<Blend, CopyBlend>) {
    std::memcpy(dst, src.fetch.Ptr(), static_cast<size_t>(n) * 4);
  } else {
    int i = 0;
#if TELLOMI_RASTER_SSE2
    if constexpr (kVector4<Src, Blend>) i = Kernel4<Src, Blend>(dst, n, src);
#endif
    for (; i < n; ++i) dst[i] = blend.Apply(dst[i], src.Next());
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
                     const RasterVertex& color, bool opaqueTexture) {
  uint32_t m = PremultipliedOf(color);
  // Fully transparent tint: only a replacing blend can change anything.
  if (m == 0 && ctx.blend != BlendMode::None) return;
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
  // Half away from zero, as llround, without its library call.
  auto round = [](float f) { return static_cast<int64_t>(f >= 0 ? f + 0.5f : f - 0.5f); };
  x = round(v.x * kSub);
  y = round(v.y * kSub);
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
  const SoftTexture& tex = *ctx.texture;
  double tw = tex.Width(), th = tex.Height();
  TexelView view =
      ViewAt(ctx, (double{a.u} + b.u + c.u) / 3 * tw, (double{a.v} + b.v + c.v) / 3 * th);
  if (!view.pixels) return;
  TrianglePlanes tp(sa, sb, sc);
  AffineFetch fetch(view, tw, th, tp, sa, sb, sc);
  if (uniform) {
    TexturedUniform(ctx, spans, fetch, a, view.opaque);
  } else {
    GradientTex<AffineFetch> src{fetch, GradientSrc(tp, sa, sb, sc)};
    Blended(ctx, spans, src, view.opaque && a.a == 255 && b.a == 255 && c.a == 255);
  }
}

// Two triangles sharing an edge (by index) as one convex quadrilateral, when one colour and one
// texture mapping cover both: rotated sprites, particles and rope tiles.
bool DrawAsQuad(const Context& ctx, const int* i, std::span<const RasterVertex> vertices) {
  // The corner of the first triangle that the second does not share, and the second's own.
  int apex = -1, other = -1;
  for (int k = 0; k < 3; ++k) {
    if (i[k] != i[3] && i[k] != i[4] && i[k] != i[5]) {
      if (apex >= 0) return false;
      apex = k;
    }
    if (i[3 + k] != i[0] && i[3 + k] != i[1] && i[3 + k] != i[2]) {
      if (other >= 0) return false;
      other = 3 + k;
    }
  }
  if (apex < 0 || other < 0) return false;
  // Round the rim: apex, the next corner of the first triangle, the second's own, the last.
  const RasterVertex* rim[4] = {&vertices[i[apex]], &vertices[i[(apex + 1) % 3]],
                                &vertices[i[other]], &vertices[i[(apex + 2) % 3]]};
  const uint32_t color = StraightOf(*rim[0]);
  for (const RasterVertex* v : rim) {
    if (StraightOf(*v) != color) return false;
  }
  int64_t xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    if (!SnapVertex(*rim[k], xs[k], ys[k])) return false;
  }
  // Strictly convex, all turns the same way.
  int sign = 0;
  for (int k = 0; k < 4; ++k) {
    const int a = k, b = (k + 1) % 4, c = (k + 2) % 4;
    const int64_t cross = (xs[b] - xs[a]) * (ys[c] - ys[b]) - (ys[b] - ys[a]) * (xs[c] - xs[b]);
    const int turn = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (turn == 0 || (sign != 0 && turn != sign)) return false;
    sign = turn;
  }
  RasterVertex s[4];
  for (int k = 0; k < 4; ++k) {
    s[k] = *rim[k];
    s[k].x = static_cast<float>(xs[k]) / kSub;
    s[k].y = static_cast<float>(ys[k]) / kSub;
  }
  TrianglePlanes tp(s[0], s[1], s[3]);
  if (ctx.texture) {
    // The fourth corner must sit on the plane of the other three, within a tiny part of a texel.
    const double w = ctx.texture->Width(), h = ctx.texture->Height();
    const Plane u = tp.Of(double{s[0].u} * w, double{s[1].u} * w, double{s[3].u} * w);
    const Plane v = tp.Of(double{s[0].v} * h, double{s[1].v} * h, double{s[3].v} * h);
    const double du = u.c + u.dx * s[2].x + u.dy * s[2].y - double{s[2].u} * w;
    const double dv = v.c + v.dx * s[2].x + v.dy * s[2].y - double{s[2].v} * h;
    if (std::fabs(du) > 1.0 / 64 || std::fabs(dv) > 1.0 / 64) return false;
  }
  QuadSpans spans;
  if (!spans.Setup(xs, ys, ctx.clip)) return true;
  if (!ctx.texture) {
    SolidSrc src{PremultipliedOf(s[0])};
    Blended(ctx, spans, src, s[0].a == 255);
    return true;
  }
  const double tw = ctx.texture->Width(), th = ctx.texture->Height();
  double cu = 0, cv = 0;
  for (const RasterVertex& c : s) {
    cu += c.u;
    cv += c.v;
  }
  const TexelView view = ViewAt(ctx, cu / 4 * tw, cv / 4 * th);
  if (!view.pixels) return true;  // nothing there to sample
  AffineFetch fetch(view, tw, th, tp, s[0], s[1], s[3]);
  TexturedUniform(ctx, spans, fetch, s[0], view.opaque);
  return true;
}

// Whether two triangles, six corners of which every one sits on the box's edges, tile the box
// once: each has three different corners and the two leave out opposite ones. `id` gets each
// vertex's corner, bit 0 right and bit 1 bottom.
template <class T>
bool TileBox(const T (&x)[6], const T (&y)[6], T minX, T maxX, T minY, T maxY, int (&id)[6]) {
  int missing[2] = {6, 6};
  int seen[2] = {0, 0};
  for (int i = 0; i < 6; ++i) {
    const bool right = x[i] == maxX, bottom = y[i] == maxY;
    if ((!right && x[i] != minX) || (!bottom && y[i] != minY)) return false;
    id[i] = (right ? 1 : 0) | (bottom ? 2 : 0);
    if (seen[i / 3] & (1 << id[i])) return false;  // a corner twice: no area
    seen[i / 3] |= 1 << id[i];
    missing[i / 3] -= id[i];
  }
  return (missing[0] ^ missing[1]) == 3;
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
  int id[6];
  if (!TileBox(xs, ys, minX, maxX, minY, maxY, id)) return false;
  const RasterVertex* corner[4] = {};
  for (int i = 0; i < 6; ++i) {
    const RasterVertex*& slot = corner[id[i]];
    if (!slot) {
      slot = v[i];
    } else if (StraightOf(*slot) != StraightOf(*v[i]) || slot->u != v[i]->u || slot->v != v[i]->v) {
      return false;
    }
  }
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
  double tw = tex.Width(), th = tex.Height();
  double u0 = c0.u * tw, u1 = corner[1]->u * tw;
  double v0 = c0.v * th, v1 = corner[2]->v * th;
  TexelView view = ViewAt(ctx, (u0 + u1) / 2, (v0 + v1) / 2);
  if (!view.pixels) return true;  // nothing there to sample
  u0 -= view.x;
  u1 -= view.x;
  v0 -= view.y;
  v1 -= view.y;
  int w = view.width, h = view.height;
  double left = static_cast<double>(minX) / kSub, top = static_cast<double>(minY) / kSub;
  double width = static_cast<double>(maxX - minX) / kSub;
  double height = static_cast<double>(maxY - minY) / kSub;
  RowMap rows{view.pixels, w, h, {}};
  rows.v.dy = (v1 - v0) / height;
  rows.v.c = v0 - rows.v.dy * top;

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
    TexturedUniform(ctx, spans, RunFetch{rows, cols[0] - spans.x0}, c0, view.opaque);
  } else {
    TexturedUniform(ctx, spans, ColumnFetch{rows, cols.data(), spans.x0}, c0, view.opaque);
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

SoftTexture SoftTexture::Atlas(int width, int height) {
  SoftTexture t;
  t.width_ = std::max(width, 0);
  t.height_ = std::max(height, 0);
  t.atlas_ = true;
  t.cellsX_ = t.width_ / kCell + 1;
  t.cellsY_ = t.height_ / kCell + 1;
  t.cells_.resize(static_cast<size_t>(t.cellsX_) * t.cellsY_);
  return t;
}

void SoftTexture::Upload(const uint8_t* rgba, int strideBytes) {
  if (atlas_) return;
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

template <class Fn>
void SoftTexture::ForCells(const RectI& rect, Fn&& fn) {
  // A texel of slack: a lookup just outside the edge still lands in a cell listing the part.
  int x0 = std::max(rect.x - 1, 0) / kCell, x1 = std::min(rect.x + rect.w + 1, width_) / kCell;
  int y0 = std::max(rect.y - 1, 0) / kCell, y1 = std::min(rect.y + rect.h + 1, height_) / kCell;
  for (int cy = y0; cy <= y1; ++cy) {
    for (int cx = x0; cx <= x1; ++cx) {
      fn(cells_[static_cast<size_t>(cy) * cellsX_ + cx]);
    }
  }
}

int SoftTexture::FindPart(const RectI& rect) const {
  if (rect.x < 0 || rect.y < 0 || rect.x > width_ || rect.y > height_) return -1;
  for (int i : cells_[static_cast<size_t>(rect.y / kCell) * cellsX_ + rect.x / kCell]) {
    if (parts_[i].rect == rect) return i;
  }
  return -1;
}

void SoftTexture::UploadPart(const RectI& rect, const uint8_t* rgba, int strideBytes) {
  if (!atlas_ || rect.Empty() || rect.x < 0 || rect.y < 0 || rect.x + rect.w > width_ ||
      rect.y + rect.h > height_) {
    return;
  }
  int index = FindPart(rect);
  if (index < 0) {
    if (freeParts_.empty()) {
      index = static_cast<int>(parts_.size());
      parts_.emplace_back();
    } else {
      index = freeParts_.back();
      freeParts_.pop_back();
    }
    parts_[index].rect = rect;
    ForCells(rect, [&](std::vector<int>& cell) { cell.push_back(index); });
  }
  Part& part = parts_[index];
  part.pixels.resize(static_cast<size_t>(rect.w) * rect.h);
  uint32_t all = 255;
  for (int y = 0; y < rect.h; ++y) {
    const uint8_t* src = rgba + static_cast<ptrdiff_t>(y) * strideBytes;
    uint32_t* dst = part.pixels.data() + static_cast<size_t>(y) * rect.w;
    for (int x = 0; x < rect.w; ++x, src += 4) {
      all &= src[3];
      dst[x] = PremultipliedArgb(src[0], src[1], src[2], src[3]);
    }
  }
  part.opaque = all == 255;
}

void SoftTexture::RemovePart(const RectI& rect) {
  int index = FindPart(rect);
  if (index < 0) return;
  ForCells(rect, [&](std::vector<int>& cell) { std::erase(cell, index); });
  parts_[index] = {};
  freeParts_.push_back(index);
}

TexelView SoftTexture::ViewAt(double u, double v) const {
  if (!atlas_) return {pixels_.data(), width_, height_, 0, 0, opaque_};
  if (!(u >= -0.5 && v >= -0.5 && u <= width_ + 0.5 && v <= height_ + 0.5)) return {};
  int cx = std::clamp(static_cast<int>(u) / kCell, 0, cellsX_ - 1);
  int cy = std::clamp(static_cast<int>(v) / kCell, 0, cellsY_ - 1);
  // Inside a part, or else the nearest within half a texel: rounding can put a point on the
  // edge a hair outside.
  const Part* best = nullptr;
  double bestOut = 0.5;
  for (int i : cells_[static_cast<size_t>(cy) * cellsX_ + cx]) {
    const Part& p = parts_[i];
    const RectI& r = p.rect;
    double out = std::max({r.x - u, u - (r.x + r.w), r.y - v, v - (r.y + r.h), 0.0});
    if (out <= bestOut) {
      best = &p;
      bestOut = out;
      if (out == 0) break;
    }
  }
  if (!best) return {};
  return {best->pixels.data(), best->rect.w, best->rect.h,
          best->rect.x,        best->rect.y, best->opaque};
}

RasterTarget SoftTexture::AsTarget() {
  if (atlas_) return {};
  opaque_ = false;
  return {pixels_.data(), width_, height_, width_ * 4};
}

void RasterClear(const RasterTarget& target, uint32_t argb) {
  for (int y = 0; y < target.height; ++y) std::fill_n(RowOf(target, y), target.width, argb);
}

void RasterThreshold(const RasterTarget& field, const RasterTarget& out, float threshold,
                     float gain, uint8_t r, uint8_t g, uint8_t b) {
  if (!field.pixels || !out.pixels) return;
  // One premultiplied pixel per field alpha: the per-pixel work is a lookup.
  std::array<uint32_t, 256> lut;
  for (int a = 0; a < 256; ++a) {
    const float c = std::clamp(gain * (static_cast<float>(a) / 255 - threshold), 0.0f, 1.0f);
    lut[static_cast<size_t>(a)] =
        PremultipliedArgb(r, g, b, static_cast<uint8_t>(std::lround(c * 255)));
  }
  const int w = std::min(field.width, out.width), h = std::min(field.height, out.height);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = RowOf(field, y);
    uint32_t* dst = RowOf(out, y);
    for (int x = 0; x < w; ++x) dst[x] = lut[src[x] >> 24];
  }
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
  TexelView lastView;
  Context ctx{target, clip, state.texture, state.blend, &columns, &lastView};
  // Rows well outside the clip: banded drawing offers most triangles to most bands.
  const float top = static_cast<float>(clip.y0) - 1, bottom = static_cast<float>(clip.y1) + 1;
  auto away = [&](const int* i, int n) {
    bool above = true, below = true;
    for (int k = 0; k < n; ++k) {
      const float y = vertices[i[k]].y;
      above = above && y < top;
      below = below && y > bottom;
    }
    return above || below;
  };
  size_t count = indices.size() / 3;
  for (size_t t = 0; t < count; ++t) {
    const int* i = indices.data() + t * 3;
    if (t + 1 < count) {
      if (away(i, 6)) {
        ++t;
        continue;
      }
      const RasterVertex* const six[6] = {&vertices[i[0]], &vertices[i[1]], &vertices[i[2]],
                                          &vertices[i[3]], &vertices[i[4]], &vertices[i[5]]};
      if (DrawAsRect(ctx, six) || DrawAsQuad(ctx, i, vertices)) {
        ++t;
        continue;
      }
    }
    if (away(i, 3)) continue;
    DrawTriangle(ctx, vertices[i[0]], vertices[i[1]], vertices[i[2]]);
  }
}

// The rows that the job, one rectangle across the target's whole width, paints over leaving
// nothing of what was under them: clearing those first is wasted work (a background).
// Empty (first >= last) when the job is anything else.
std::pair<int, int> ReplacedRows(const RasterTarget& target, const RasterJob& job,
                                 std::span<const RasterVertex> vertices,
                                 std::span<const int> indices) {
  const RasterState& st = job.state;
  if (job.indexCount != 6 || st.clipped) return {0, 0};
  if (st.blend != BlendMode::Alpha && st.blend != BlendMode::None) return {0, 0};
  if (st.blend == BlendMode::Alpha && st.texture && !st.texture->Opaque()) return {0, 0};
  const int* i = indices.data() + job.firstIndex;
  float minX = vertices[i[0]].x, maxX = minX, minY = vertices[i[0]].y, maxY = minY;
  for (int k = 0; k < 6; ++k) {
    const RasterVertex& v = vertices[i[k]];
    if (st.blend == BlendMode::Alpha && v.a != 255) return {0, 0};
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  if (minX > 0 || maxX < static_cast<float>(target.width)) return {0, 0};
  float xs[6], ys[6];
  for (int k = 0; k < 6; ++k) {
    xs[k] = vertices[i[k]].x;
    ys[k] = vertices[i[k]].y;
  }
  int id[6];
  if (!TileBox(xs, ys, minX, maxX, minY, maxY, id)) return {0, 0};
  // A row short at each end, whatever the rounding of the edges.
  const int first = static_cast<int>(std::clamp(std::ceil(minY), 0.0f, 1e7f)) + 1;
  const int last = static_cast<int>(std::clamp(std::floor(maxY), 0.0f, 1e7f)) - 1;
  return {first, std::min(last, target.height)};
}

void RasterBanded(const RasterTarget& target, const uint32_t* clear,
                  std::span<const RasterVertex> vertices, std::span<const int> indices,
                  std::span<const RasterJob> jobs) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  // Rows per band: the band's pixels stay in the core's cache while every job draws into it.
  const int band = std::clamp(kBandBytes / std::max(target.pitch, 1), 8, 256);
  const auto [keepFrom, keepTo] = clear && !jobs.empty()
                                      ? ReplacedRows(target, jobs.front(), vertices, indices)
                                      : std::pair<int, int>{0, 0};
  for (int y0 = 0; y0 < target.height; y0 += band) {
    const int y1 = std::min(target.height, y0 + band);
    if (clear) {
      for (int y = y0; y < y1; ++y) {
        if (y >= keepFrom && y < keepTo) continue;
        std::fill_n(RowOf(target, y), target.width, *clear);
      }
    }
    for (const RasterJob& job : jobs) {
      if (job.maxY < static_cast<float>(y0) - 1 || job.minY > static_cast<float>(y1) + 1) continue;
      RasterState state = job.state;
      RectI rows{0, y0, target.width, y1 - y0};
      if (state.clipped) {
        const int top = std::max(rows.y, state.clip.y);
        const int bottom = std::min(y1, state.clip.y + state.clip.h);
        if (top >= bottom) continue;
        rows = {state.clip.x, top, state.clip.w, bottom - top};
      }
      state.clipped = true;
      state.clip = rows;
      RasterTriangles(target, state, vertices, indices.subspan(job.firstIndex, job.indexCount));
    }
  }
}

}  // namespace tellomi
