/*
 * Collects draw items during a frame and draws them in as few calls as their order allows, through
 * SDL for a window or through the soft rasteriser for an off-screen surface. Submit checks and
 * clips an item and queues it; Flush sorts the queue, cuts it into batches and draws them.
 * Switching targets and reading pixels flush first, because queued items belong to the target that
 * was current when they came in. Small pictures live on shared atlas pages, and their handles are
 * swapped for page handles during the flush. A frame runs from BeginFrame through Submit to
 * EndFrame.
 */
#include "platform/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/atlas.h"
#include "platform/render/renderer_native.h"
#include "platform/render/soft_raster.h"
#include "platform/window/window_native.h"

namespace tellomi {

namespace {

// The pixels sit in one of three places: `texture` in a window, `soft` headless, or an atlas page,
// in which case both pointers are null and `page` is 0 or more. Width and height are the picture's
// own, without atlas padding.
struct TextureEntry {
  SDL_Texture* texture = nullptr;
  std::unique_ptr<SoftTexture> soft;  // headless
  int width = 0;
  int height = 0;
  bool target = false;
  bool doomed = false;  // destroyed by the owner, kept until queued items are drawn
  int page = -1;        // atlas page holding it; then `region` is its pixels there
  RectI region;
};

// Small pictures share big textures, so interface draws that alternate between sprites and
// labels still go out as one call. A page of 1024 holds the home screen's pictures and labels;
// each one costs 4 MB of texture memory.
constexpr int kAtlasPageSide = 1024;
// Pages smaller than this (tiny texture limits) are not worth it.
constexpr int kAtlasMinPageSide = 1024;
// Counts live pages of both filters together. Past this, AddToAtlas fails and CreateTexture gives
// the picture a texture of its own.
constexpr int kAtlasMaxPages = 4;
// Edge texels repeated around each region of a GPU page: linear filtering and sampling a hair
// outside the region then give what a texture of its own clamped at its edges would. (Soft
// pages clamp each part by itself.)
constexpr int kAtlasPad = 1;
// Items are drawn with their page's handle; callers' handles never get this high.
constexpr uint32_t kPageBit = 0x80000000u;

// A page has a single filter because SDL sets the scale mode on the whole texture, so pictures
// with different filters cannot share one.
struct AtlasPage {
  SDL_Texture* texture = nullptr;
  std::unique_ptr<SoftTexture> soft;
  TextureFilter filter = TextureFilter::Linear;
  AtlasPacker packer;
  AtlasPage(int side, TextureFilter f) : filter(f), packer(side, side) {}
};

// The picture with its edges repeated kAtlasPad times all round.
Image Padded(const Image& image) {
  Image out(image.width + 2 * kAtlasPad, image.height + 2 * kAtlasPad);
  for (int y = 0; y < out.height; ++y) {
    // Clamping the source row repeats the first and last rows: for a picture 3 rows high, output
    // rows 0 to 4 read source rows 0, 0, 1, 2, 2.
    int sy = std::clamp(y - kAtlasPad, 0, image.height - 1);
    const uint8_t* src = image.At(0, sy);
    uint8_t* dst = out.At(0, y);
    for (int x = 0; x < kAtlasPad; ++x) std::copy(src, src + 4, dst + x * 4);
    std::copy(src, src + image.width * 4, dst + kAtlasPad * 4);
    const uint8_t* last = src + (image.width - 1) * 4;
    for (int x = 0; x < kAtlasPad; ++x) {
      std::copy(last, last + 4, dst + (kAtlasPad + image.width + x) * 4);
    }
  }
  return out;
}

SDL_BlendMode ToSdl(BlendMode mode) {
  switch (mode) {
    case BlendMode::Alpha:
      return SDL_BLENDMODE_BLEND;
    case BlendMode::Additive:
      return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply:
      return SDL_BLENDMODE_MUL;
    case BlendMode::None:
      return SDL_BLENDMODE_NONE;
  }
  return SDL_BLENDMODE_BLEND;
}

// Out-of-range channels are clamped first, then rounded to nearest: 0.5 gives 127.5, which becomes
// 128.
Uint8 ToByte(float v) {
  return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

uint32_t ToArgb(Color c) {
  return PremultipliedArgb(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

// Headless frames are drawn by our own rasteriser: SDL's software geometry goes through a
// generic per-pixel path that is far too slow at phone size.
constexpr int kSoftMaxTextureSize = 16384;


// Indices go to SDL or the rasteriser after a shift by the batch's base, so an index outside the
// item's own vertices would reach another item's vertices or run off the array. Without indices,
// the vertices themselves must come in threes.
bool ValidGeometry(const DrawItem& item) {
  int n = static_cast<int>(item.vertices.size());
  if (item.indices.empty()) return n % 3 == 0;
  if (item.indices.size() % 3 != 0) return false;
  return std::all_of(item.indices.begin(), item.indices.end(),
                     [n](int i) { return i >= 0 && i < n; });
}

}  // namespace

// Create sets either `sdl` or `screen`, and Soft() tells the two modes apart by `screen`. The
// queue, texture table and pages are shared by both.
struct Renderer::Impl {
  Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;    // windowed
  SDL_Surface* screen = nullptr;  // headless: drawn by the soft rasteriser
  std::string backend;
  int maxTextureSize = 0;  // 0: no limit
  std::unordered_map<uint32_t, TextureEntry> textures;
  // Starts at 1 because 0 means no texture. Ids count upwards and are not handed out again, so a
  // stale handle finds nothing instead of a newer texture.
  uint32_t nextId = 1;
  std::vector<std::unique_ptr<AtlasPage>> pages;  // a released page leaves a null slot
  int pageSide = 0;                               // 0: no atlas
  bool pageFailed = false;                        // the back end refused one: no more tries
  std::vector<DrawItem> pending;
  std::vector<RectI> clipStack;
  // Empty while drawing goes to the screen.
  TextureHandle target;
  FrameStats current, last;
  bool warnedBadGeometry = false;
  bool warnedSelfDraw = false;
  bool warnedThreshold = false;
  std::vector<SDL_Vertex> vertices;
  // Headless: the flush's draw calls, drawn together band by band.
  std::vector<RasterVertex> softVertices;
  std::vector<int> softIndices;
  std::vector<RasterJob> softJobs;
  bool softClearPending = false;
  uint32_t softClear = 0;
  std::vector<int> indices;

  // Textures go before the renderer, since SDL_DestroyRenderer frees the textures that belong to
  // it and their pointers would then dangle. The headless surface is not freed here: it comes from
  // the window.
  ~Impl() {
    for (auto& [id, entry] : textures) {
      if (entry.texture) SDL_DestroyTexture(entry.texture);
    }
    for (auto& page : pages) {
      if (page && page->texture) SDL_DestroyTexture(page->texture);
    }
    if (sdl) SDL_DestroyRenderer(sdl);
  }

  bool Soft() const { return screen != nullptr; }

  // Includes doomed textures: only Flush may still draw them.
  TextureEntry* FindForDrawing(TextureHandle h) {
    auto it = textures.find(h.id);
    return it == textures.end() ? nullptr : &it->second;
  }
  // The lookup for callers: a doomed texture counts as gone even while its entry still waits for
  // the flush.
  TextureEntry* Find(TextureHandle h) {
    TextureEntry* e = FindForDrawing(h);
    return e && !e->doomed ? e : nullptr;
  }

  // Takes ownership of the pixels passed in. AddToAtlas passes neither kind and fills in the page
  // and region afterwards.
  TextureHandle Adopt(SDL_Texture* tex, std::unique_ptr<SoftTexture> soft, int w, int h,
                      bool isTarget) {
    TextureHandle handle{nextId++};
    TextureEntry& e = textures[handle.id];
    e.texture = tex;
    e.soft = std::move(soft);
    e.width = w;
    e.height = h;
    e.target = isTarget;
    return handle;
  }

  // Where soft drawing goes now.
  RasterTarget SoftTarget() {
    // A target that can't be found gives an empty RasterTarget, which ReadPixels recognises by its
    // null pixels.
    if (target) {
      TextureEntry* e = Find(target);
      return e && e->soft ? e->soft->AsTarget() : RasterTarget{};
    }
    return {static_cast<uint32_t*>(screen->pixels), screen->w, screen->h, screen->pitch};
  }

  // Headless, the clear runs ahead of whatever is queued by the next flush, so call this with an
  // empty queue. BeginFrame drops the queue and SetTarget draws it before they get here.
  void Clear(Color c) {
    if (Soft()) {
      // Done with the next flush's first band, while its rows are in the cache anyway.
      softClearPending = true;
      softClear = ToArgb(c);
      return;
    }
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    SDL_RenderClear(sdl);
  }

  bool TooLarge(int w, int h) const {
    return maxTextureSize > 0 && (w > maxTextureSize || h > maxTextureSize);
  }

  void Flush();
  void DrawSoft(const RasterTarget& out, const DrawBatch& batch, const std::vector<uint32_t>& order,
                const SoftTexture* texture);

  // Must run with an empty queue, since items name textures by handle. A texture on a page gives
  // back its region; the page itself may go with it, see FreeRegion.
  void DestroyDoomed() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.doomed) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.page >= 0) FreeRegion(it->second);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Atlas.
  void SetUpAtlas() {
    // With both constants at 1024, a back end limited to 512 gets a side of 512 here and therefore
    // no atlas, while an unlimited one gets full pages.
    int side = maxTextureSize > 0 ? std::min(kAtlasPageSide, maxTextureSize) : kAtlasPageSide;
    pageSide = side >= kAtlasMinPageSide ? side : 0;
  }
  bool FitsAtlas(int w, int h) const {
    // At most a sixteenth of a page, and no side over half of it: wide labels go in, big
    // backgrounds stay alone.
    int quarter = pageSide / 4;
    // For a page of 1024 the area limit is 256 * 256 = 65536: a 512x128 label just fits, a 300x300
    // picture with its 90000 pixels does not. The product is taken in 64 bits so that large sizes
    // cannot overflow.
    return pageSide > 0 && w <= pageSide / 2 && h <= pageSide / 2 &&
           int64_t{w} * h <= int64_t{quarter} * quarter;
  }
  AtlasPage* NewPage(TextureFilter filter, int& index);
  TextureHandle AddToAtlas(const Image& image, TextureFilter filter);
  bool UploadRegion(const TextureEntry& e, const Image& image);
  void FreeRegion(const TextureEntry& e);
  // Points the item at its page, texture coordinates into its region.
  void ResolveAtlas(DrawItem& item);
};

// Makes an empty page and reports its slot in `index`. The first null slot is reused, and live
// pages never move to another slot, because texture entries and page handles refer to pages by
// slot number. Returns null at the page limit or once the back end has refused a page.
AtlasPage* Renderer::Impl::NewPage(TextureFilter filter, int& index) {
  int live = 0;
  index = -1;
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    if (pages[i]) {
      ++live;
    } else if (index < 0) {
      index = i;
    }
  }
  if (live >= kAtlasMaxPages || pageFailed) return nullptr;
  auto page = std::make_unique<AtlasPage>(pageSide, filter);
  if (Soft()) {
    page->soft = std::make_unique<SoftTexture>(SoftTexture::Atlas(pageSide, pageSide));
  } else {
    page->texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      pageSide, pageSide);
    if (!page->texture) {
      LogWarn("Atlas page {}x{} failed: {}", pageSide, pageSide, SDL_GetError());
      pageFailed = true;  // from now on small textures stand alone
      return nullptr;
    }
    // Texture memory starts undefined; nothing outside the regions should be sampled, but if
    // anything is, let it be transparent. Cleared a band at a time: a whole page of zeros would
    // add its 16 MB to the peak memory for a moment.
    constexpr int kClearRows = 64;
    // One band is 1024 * 64 * 4 bytes, 256 KB, and is uploaded 16 times to cover the page.
    std::vector<uint8_t> clear(static_cast<size_t>(pageSide) * kClearRows * 4, 0);
    for (int y = 0; y < pageSide; y += kClearRows) {
      const SDL_Rect band{0, y, pageSide, std::min(kClearRows, pageSide - y)};
      SDL_UpdateTexture(page->texture, &band, clear.data(), pageSide * 4);
    }
    SDL_SetTextureBlendMode(page->texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(page->texture, filter == TextureFilter::Linear ? SDL_ScaleModeLinear
                                                                           : SDL_ScaleModeNearest);
  }
  if (index < 0) {
    index = static_cast<int>(pages.size());
    pages.push_back(nullptr);
  }
  // The pointer returned stays good when the vector grows, since the vector holds pointers and the
  // page itself does not move.
  pages[index] = std::move(page);
  return pages[index].get();
}

// Tries the live pages with the same filter in slot order, then a new page. An empty handle means
// that the atlas has no room, not that the picture is unusable: CreateTexture then goes on to a
// texture of its own.
TextureHandle Renderer::Impl::AddToAtlas(const Image& image, TextureFilter filter) {
  int w = image.width + 2 * kAtlasPad, h = image.height + 2 * kAtlasPad;
  int index = -1;
  std::optional<RectI> place;
  // The loop stops as soon as a place is found, which leaves `index` at the page that gave it.
  for (int i = 0; i < static_cast<int>(pages.size()) && !place; ++i) {
    if (pages[i] && pages[i]->filter == filter) {
      place = pages[i]->packer.Insert(w, h);
      index = i;
    }
  }
  if (!place) {
    AtlasPage* page = NewPage(filter, index);
    if (!page) return {};
    place = page->packer.Insert(w, h);
    if (!place) return {};
  }
  TextureHandle handle = Adopt(nullptr, nullptr, image.width, image.height, false);
  TextureEntry& e = textures[handle.id];
  e.page = index;
  // The region leaves out the padding. A 10x10 picture asks the packer for 12x12; placed at (0,
  // 0), its region is {1, 1, 10, 10}.
  e.region = {place->x + kAtlasPad, place->y + kAtlasPad, image.width, image.height};
  UploadRegion(e, image);
  return handle;
}

bool Renderer::Impl::UploadRegion(const TextureEntry& e, const Image& image) {
  AtlasPage& page = *pages[e.page];
  if (page.soft) {
    // Soft parts clamp at their own edges: no padding needed.
    page.soft->UploadPart(e.region, image.rgba.data(), image.width * 4);
    return true;
  }
  Image padded = Padded(image);
  // Grown back by the padding, so the repeated edge texels are rewritten together with the picture
  // and never show old contents after an update.
  SDL_Rect r{e.region.x - kAtlasPad, e.region.y - kAtlasPad, padded.width, padded.height};
  return SDL_UpdateTexture(page.texture, &r, padded.rgba.data(), padded.width * 4) == 0;
}

void Renderer::Impl::FreeRegion(const TextureEntry& e) {
  std::unique_ptr<AtlasPage>& page = pages[e.page];
  if (!page) return;
  // This has to be exactly the rectangle Insert returned, padding included: the packer finds the
  // shelf by its y and joins free spans by x and width.
  page->packer.Remove({e.region.x - kAtlasPad, e.region.y - kAtlasPad, e.width + 2 * kAtlasPad,
                       e.height + 2 * kAtlasPad});
  if (page->soft) page->soft->RemovePart(e.region);
  if (!page->packer.Empty()) return;
  // Keep one empty page for what comes next; more would only hold memory.
  for (const auto& other : pages) {
    // A spare page of either filter counts. The reset leaves a null slot, so the numbers of the
    // other pages stay valid and NewPage can fill the gap.
    if (other && other != page && other->packer.Empty()) {
      if (page->texture) SDL_DestroyTexture(page->texture);
      page.reset();
      return;
    }
  }
}

// Uses the lookup that includes doomed textures, since the item may have been queued before its
// texture was destroyed. Textures outside the atlas are left as they are.
void Renderer::Impl::ResolveAtlas(DrawItem& item) {
  TextureEntry* e = FindForDrawing(item.texture);
  if (!e || e->page < 0) return;
  item.texture = {kPageBit | static_cast<uint32_t>(e->page)};
  // Clamped first: outside 0..1 would reach into the neighbours.
  double side = pageSide;
  for (Vertex& v : item.vertices) {
    // For a 50x50 region at x = 101 on a page of 1024, u = 0.5 becomes (101 + 25) / 1024, about
    // 0.123. Doubles keep rounding from pushing the result off the wanted texel.
    double u = std::clamp(v.uv.x, 0.0f, 1.0f), t = std::clamp(v.uv.y, 0.0f, 1.0f);
    v.uv.x = static_cast<float>((e->region.x + u * e->region.w) / side);
    v.uv.y = static_cast<float>((e->region.y + t * e->region.h) / side);
  }
}

// Draws the queue into the current target and empties it. Atlas handles are resolved before
// batching, because PlanBatches compares handles: two pictures on one page match only once both
// name the page.
void Renderer::Impl::Flush() {
  if (pending.empty()) {
    // A clear with nothing drawn after it still has to reach the pixels.
    if (softClearPending) RasterClear(SoftTarget(), softClear);
    softClearPending = false;
    return;
  }
  // Batched by page: items of different small pictures on one page share a call.
  if (pageSide > 0) {
    for (DrawItem& item : pending) {
      if (item.texture) ResolveAtlas(item);
    }
  }
  std::vector<uint32_t> order = SortedDrawOrder(pending);
  std::vector<DrawBatch> batches = PlanBatches(pending, order);
  RasterTarget softTarget = Soft() ? SoftTarget() : RasterTarget{};
  for (const DrawBatch& batch : batches) {
    // Texture, blend mode and clip are the same throughout a batch, so its first item stands for
    // the rest.
    const DrawItem& head = pending[order[batch.first]];
    SDL_Texture* tex = nullptr;
    const SoftTexture* soft = nullptr;
    // The low bits are the page's slot. These handles are not in the texture table, so they must
    // be recognised before the ordinary lookup.
    if (head.texture.id & kPageBit) {
      const AtlasPage* page = pages[head.texture.id & ~kPageBit].get();
      if (!page) continue;
      tex = page->texture;
      soft = page->soft.get();
    } else if (head.texture) {
      TextureEntry* entry = FindForDrawing(head.texture);
      if (!entry) continue;
      if (head.texture == target) {
        if (!warnedSelfDraw) LogWarn("A render target cannot be drawn into itself; skipped");
        warnedSelfDraw = true;
        continue;
      }
      tex = entry->texture;
      soft = entry->soft.get();
    }
    if (Soft()) {
      DrawSoft(softTarget, batch, order, soft);
      continue;
    }
    vertices.clear();
    indices.clear();
    for (uint32_t k = 0; k < batch.count; ++k) {
      const DrawItem& item = pending[order[batch.first + k]];
      // Each item's indices count from 0, so they move up by the vertices already collected: the
      // second quad's 0, 1, 2 become 4, 5, 6.
      int base = static_cast<int>(vertices.size());
      for (const Vertex& v : item.vertices) {
        SDL_Vertex sv;
        sv.position = {v.position.x, v.position.y};
        sv.color = {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)};
        sv.tex_coord = {v.uv.x, v.uv.y};
        vertices.push_back(sv);
      }
      if (item.indices.empty()) {
        for (size_t i = 0; i < item.vertices.size(); ++i) {
          indices.push_back(base + static_cast<int>(i));
        }
      } else {
        for (int i : item.indices) indices.push_back(base + i);
      }
    }
    if (indices.empty()) continue;
    if (head.clipped) {
      SDL_Rect r{head.clip.x, head.clip.y, head.clip.w, head.clip.h};
      if (head.clip.Empty()) continue;  // nothing of it can show
      SDL_RenderSetClipRect(sdl, &r);
    } else {
      SDL_RenderSetClipRect(sdl, nullptr);
    }
    if (tex) {
      // Set for each batch, because SDL keeps the mode on the texture and one atlas page may serve
      // batches with different modes. Untextured geometry takes the renderer's draw blend mode
      // instead.
      SDL_SetTextureBlendMode(tex, ToSdl(head.blend));
    } else {
      SDL_SetRenderDrawBlendMode(sdl, ToSdl(head.blend));
    }
    if (SDL_RenderGeometry(sdl, tex, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size())) != 0) {
      LogWarn("Drawing failed: {}", SDL_GetError());
    }
    ++current.drawCalls;
    current.triangles += static_cast<int>(indices.size() / 3);
  }
  // SDL's clip would otherwise stay on for whatever is drawn next.
  if (sdl) SDL_RenderSetClipRect(sdl, nullptr);
  if (Soft()) {
    // DrawSoft has only recorded jobs up to here; this call draws them, with the clear colour
    // passed along when one is waiting. It must come before DestroyDoomed, because the jobs point
    // at soft textures which that may free.
    RasterBanded(softTarget, softClearPending ? &softClear : nullptr, softVertices, softIndices,
                 softJobs);
    softClearPending = false;
    softVertices.clear();
    softIndices.clear();
    softJobs.clear();
  }
  // Emptied before the doomed textures go, so that no queued item can name a freed one.
  pending.clear();
  DestroyDoomed();
}

// Records one batch as a job in the shared vertex and index lists and draws nothing itself. Flush
// hands the collected jobs to the rasteriser together.
void Renderer::Impl::DrawSoft(const RasterTarget&, const DrawBatch& batch,
                              const std::vector<uint32_t>& order, const SoftTexture* texture) {
  const DrawItem& head = pending[order[batch.first]];
  if (head.clipped && head.clip.Empty()) return;
  RasterJob job;
  job.firstIndex = softIndices.size();
  // Starts as an inverted range, so the first vertex sets both ends. The finished range covers the
  // vertical extent of the whole batch.
  job.minY = std::numeric_limits<float>::max();
  job.maxY = std::numeric_limits<float>::lowest();
  for (uint32_t k = 0; k < batch.count; ++k) {
    const DrawItem& item = pending[order[batch.first + k]];
    int base = static_cast<int>(softVertices.size());
    for (const Vertex& v : item.vertices) {
      RasterVertex& rv = softVertices.emplace_back();
      rv.x = v.position.x;
      rv.y = v.position.y;
      rv.r = ToByte(v.color.r);
      rv.g = ToByte(v.color.g);
      rv.b = ToByte(v.color.b);
      rv.a = ToByte(v.color.a);
      // Page coordinates were already worked out by ResolveAtlas and lie within 0..1, so the clamp
      // matters for textures that stand alone.
      rv.u = std::clamp(v.uv.x, 0.0f, 1.0f);
      rv.v = std::clamp(v.uv.y, 0.0f, 1.0f);
      job.minY = std::min(job.minY, rv.y);
      job.maxY = std::max(job.maxY, rv.y);
    }
    if (item.indices.empty()) {
      for (size_t i = 0; i < item.vertices.size(); ++i) {
        softIndices.push_back(base + static_cast<int>(i));
      }
    } else {
      for (int i : item.indices) softIndices.push_back(base + i);
    }
  }
  job.indexCount = softIndices.size() - job.firstIndex;
  if (job.indexCount == 0) return;
  // Borrowed, not owned: the texture has to live until the flush has rasterised the job.
  job.state.texture = texture;
  job.state.blend = head.blend;
  job.state.clipped = head.clipped;
  job.state.clip = head.clip;
  softJobs.push_back(job);
  ++current.drawCalls;
  current.triangles += static_cast<int>(job.indexCount / 3);
}

// An off-screen surface, if the window has one, decides for the soft rasteriser; otherwise an SDL
// renderer is made for the native window. Returns null when neither works. The window is kept by
// pointer.
std::unique_ptr<Renderer> Renderer::Create(Window& window) {
  auto impl = std::make_unique<Impl>();
  impl->window = &window;
  if (SDL_Surface* surface = HeadlessSurface(window)) {
    // The rasteriser writes the surface's pixels directly as 32-bit words and never locks it, so
    // another format or a surface that needs locking cannot be used.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface)) {
      LogError("No renderer: the off-screen image is not plain ARGB8888");
      return nullptr;
    }
    impl->screen = surface;
    impl->backend = "software";
    impl->maxTextureSize = kSoftMaxTextureSize;
    impl->SetUpAtlas();
    LogInfo("Renderer: {}", impl->backend);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
  }
  if (SDL_Window* w = NativeWindow(window)) {
    const WindowOptions& opt = window.Options();
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE;
    if (opt.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    if (!opt.softwareRenderer && !VideoDriverLacksGpu()) {
      impl->sdl = SDL_CreateRenderer(w, -1, flags | SDL_RENDERER_ACCELERATED);
    }
    // Reached both when the accelerated renderer was not wanted and when creating it failed.
    if (!impl->sdl) impl->sdl = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl->sdl) {
    LogError("No renderer: {}", SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  // If the query fails, the texture limit stays 0, which means no limit, and the backend name
  // stays empty.
  if (SDL_GetRendererInfo(impl->sdl, &info) == 0) {
    impl->backend = info.name ? info.name : "";
    impl->maxTextureSize = std::min(info.max_texture_width, info.max_texture_height);
  }
  impl->SetUpAtlas();
  LogInfo("Renderer: {}", impl->backend);
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

std::string Renderer::BackendName() const {
  return impl_->backend;
}

PixelSize Renderer::OutputSize() const {
  if (impl_->Soft()) return {impl_->screen->w, impl_->screen->h};
  PixelSize s;
  SDL_GetRendererOutputSize(impl_->sdl, &s.width, &s.height);
  return s;
}

PixelSize Renderer::TargetSize() const {
  if (impl_->target) return TextureSize(impl_->target);
  return OutputSize();
}

// Starts afresh on the screen: items still queued are dropped undrawn, and with them gone the
// doomed textures can go too. Clips left over from the last frame are forgotten.
void Renderer::BeginFrame(Color clear) {
  impl_->pending.clear();
  impl_->DestroyDoomed();
  impl_->clipStack.clear();
  impl_->target = {};
  if (impl_->sdl) SDL_SetRenderTarget(impl_->sdl, nullptr);
  impl_->Clear(clear);
}

// Items without vertices or with a dead texture are dropped silently, broken triangles with a
// single warning. What passes is queued and not drawn until the next flush.
void Renderer::Submit(DrawItem item) {
  if (item.vertices.empty()) return;
  if (item.texture && !impl_->Find(item.texture)) return;  // destroyed or never made
  if (!ValidGeometry(item)) {
    if (!impl_->warnedBadGeometry) LogWarn("Dropped a draw item with broken triangles");
    impl_->warnedBadGeometry = true;
    return;
  }
  // The clip is fixed at submission, so later pushes and pops don't affect an item already queued.
  // An item with its own clip gets the overlap of the two.
  if (!impl_->clipStack.empty()) {
    const RectI& outer = impl_->clipStack.back();
    item.clip = item.clipped ? Intersect(item.clip, outer) : outer;
    item.clipped = true;
  }
  ++impl_->current.items;
  impl_->pending.push_back(std::move(item));
}

void Renderer::PushClip(const RectI& rect) {
  // Each entry is already cut to those below it, so the top of the stack alone is the full clip.
  // Inside {0,0,100,100}, pushing {50,50,100,100} stores {50,50,50,50}.
  RectI r = impl_->clipStack.empty() ? rect : Intersect(rect, impl_->clipStack.back());
  impl_->clipStack.push_back(r);
}

void Renderer::PopClip() {
  if (!impl_->clipStack.empty()) impl_->clipStack.pop_back();
}

void Renderer::Flush() {
  impl_->Flush();
}

void Renderer::EndFrame() {
  impl_->Flush();
  // SDL presents the window's contents, so a target left set is dropped first. This comes before
  // the stats are copied, so the switch counts towards the ending frame.
  if (impl_->target) SetTarget({});
  if (impl_->sdl) SDL_RenderPresent(impl_->sdl);
  impl_->last = impl_->current;
  impl_->current = {};
}

const FrameStats& Renderer::CurrentStats() const {
  return impl_->current;
}
const FrameStats& Renderer::LastFrameStats() const {
  return impl_->last;
}

// Tries the atlas first and falls back to a separate texture when the picture is too big for it or
// no page has room. An empty handle means failure.
TextureHandle Renderer::CreateTexture(const Image& image, TextureFilter filter) {
  if (image.Empty() || impl_->TooLarge(image.width, image.height)) {
    LogWarn("Texture {}x{} cannot be made", image.width, image.height);
    return {};
  }
  if (impl_->FitsAtlas(image.width, image.height)) {
    if (TextureHandle h = impl_->AddToAtlas(image, filter)) return h;
  }
  if (impl_->Soft()) {
    auto soft = std::make_unique<SoftTexture>(image.width, image.height);
    soft->Upload(image.rgba.data(), image.width * 4);
    return impl_->Adopt(nullptr, std::move(soft), image.width, image.height, false);
  }
  SDL_Texture* tex = SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
  if (!tex) {
    LogWarn("Texture {}x{} failed: {}", image.width, image.height, SDL_GetError());
    return {};
  }
  SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(
      tex, filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return impl_->Adopt(tex, nullptr, image.width, image.height, false);
}

bool Renderer::UpdateTexture(TextureHandle texture, const Image& image) {
  TextureEntry* e = impl_->Find(texture);
  // The size must match exactly, since an atlas region cannot grow, and render targets are
  // refused. Nothing is flushed here, so items already queued with this texture will show the new
  // pixels.
  if (!e || e->target || e->width != image.width || e->height != image.height) return false;
  if (e->page >= 0) return impl_->UploadRegion(*e, image);
  if (e->soft) {
    e->soft->Upload(image.rgba.data(), image.width * 4);
    return true;
  }
  return SDL_UpdateTexture(e->texture, nullptr, image.rgba.data(), image.width * 4) == 0;
}

// Targets never go into the atlas: SDL binds a whole texture as the target, and atlas pages are
// created as static textures.
TextureHandle Renderer::CreateRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0 || impl_->TooLarge(width, height)) {
    LogWarn("Render target {}x{} cannot be made", width, height);
    return {};
  }
  if (impl_->Soft()) {
    return impl_->Adopt(nullptr, std::make_unique<SoftTexture>(width, height), width, height, true);
  }
  SDL_Texture* tex = SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                       width, height);
  if (!tex) {
    LogWarn("Render target {}x{} failed: {}", width, height, SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  TextureHandle handle = impl_->Adopt(tex, nullptr, width, height, true);
  // Start transparent, then go back to wherever we were drawing.
  SDL_Texture* previous = SDL_GetRenderTarget(impl_->sdl);
  SDL_SetRenderTarget(impl_->sdl, tex);
  SDL_SetRenderDrawColor(impl_->sdl, 0, 0, 0, 0);
  SDL_RenderClear(impl_->sdl);
  SDL_SetRenderTarget(impl_->sdl, previous);
  return handle;
}

void Renderer::DestroyTexture(TextureHandle texture) {
  auto it = impl_->textures.find(texture.id);
  if (it == impl_->textures.end()) return;
  // Done before the texture is doomed: the switch flushes the queue into it, and a doomed target
  // would no longer be found. The erased entries can't include this one yet.
  if (impl_->target == texture) SetTarget({});
  // Queued items may still name it: flushing now would break the frame's order, so it goes
  // after the next flush.
  it->second.doomed = true;
  // With nothing queued there is no later flush to wait for.
  if (impl_->pending.empty()) impl_->DestroyDoomed();
}

bool Renderer::IsValid(TextureHandle texture) const {
  auto it = impl_->textures.find(texture.id);
  return it != impl_->textures.end() && !it->second.doomed;
}

PixelSize Renderer::TextureSize(TextureHandle texture) const {
  auto it = impl_->textures.find(texture.id);
  if (it == impl_->textures.end() || it->second.doomed) return {};
  return {it->second.width, it->second.height};
}

int Renderer::TextureCount() const {
  return static_cast<int>(std::count_if(impl_->textures.begin(), impl_->textures.end(),
                                        [](const auto& kv) { return !kv.second.doomed; }));
}

int Renderer::AtlasPageSide() const {
  return impl_->pageSide;
}

int Renderer::AtlasPageCount() const {
  // Released pages leave null slots, so the vector's size would count too many.
  return static_cast<int>(std::count_if(impl_->pages.begin(), impl_->pages.end(),
                                        [](const auto& page) { return page != nullptr; }));
}

// Flushes first, since the queued items were meant for the old target. An empty handle means the
// screen. If the handle is refused or SDL fails, the old target stays current.
void Renderer::SetTarget(TextureHandle target) {
  impl_->Flush();
  SDL_Texture* tex = nullptr;
  if (target) {
    TextureEntry* e = impl_->Find(target);
    if (!e || !e->target) {
      LogWarn("Texture {} is not a render target", target.id);
      return;
    }
    tex = e->texture;
  }
  if (impl_->sdl && SDL_SetRenderTarget(impl_->sdl, tex) != 0) {
    LogWarn("Switching render target failed: {}", SDL_GetError());
    return;
  }
  impl_->target = target;
  ++impl_->current.targetSwitches;
}

void Renderer::SetTarget(TextureHandle target, Color clear) {
  SetTarget(target);
  // After a failed switch the clear would wipe the target that is still current.
  if (impl_->target != target) return;
  impl_->Clear(clear);
}

TextureHandle Renderer::CurrentTarget() const {
  return impl_->target;
}

// Turns the field's alpha into max(0, alpha - threshold) * gain, capped at 1, in one flat colour.
// Both textures must be different render targets. In a window the field's own alpha is overwritten
// along the way, so draw it anew before using it again.
bool Renderer::ThresholdInto(TextureHandle field, TextureHandle out, float threshold, int gain,
                             Color color) {
  // The field may still have drawing waiting in the queue.
  impl_->Flush();
  TextureEntry* f = impl_->Find(field);
  TextureEntry* o = impl_->Find(out);
  if (!f || !o || !f->target || !o->target || f == o) return false;
  gain = std::clamp(gain, 1, 64);
  threshold = std::clamp(threshold, 0.0f, 1.0f);
  if (impl_->Soft()) {
    RasterThreshold(f->soft->AsTarget(), o->soft->AsTarget(), threshold, static_cast<float>(gain),
                    ToByte(color.r), ToByte(color.g), ToByte(color.b));
    return true;
  }
  // No shaders, and OpenGL offers only adding blends: max(0, a − t) is 1 − min(1, (1 − a) + t),
  // the alpha inverted, raised with saturation and inverted back. That is added `gain` times into
  // the cleared output, whose colour is then set without touching its alpha.
  SDL_Renderer* sdl = impl_->sdl;
  // Colour keeps the destination. Alpha becomes source * (1 - destination), which is a plain
  // inversion when the fill's alpha is 255.
  const SDL_BlendMode invertAlpha = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
  // Alphas add up and saturate at 1, while the destination's colour stays; `gain` copies therefore
  // multiply the alpha.
  const SDL_BlendMode addAlpha = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
      SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
  // The reverse of the two above: colour is replaced and alpha kept.
  const SDL_BlendMode setColour = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
      SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
  auto fill = [sdl](SDL_BlendMode mode, Uint8 alpha) {
    return SDL_SetRenderDrawBlendMode(sdl, mode) == 0 &&
           SDL_SetRenderDrawColor(sdl, 255, 255, 255, alpha) == 0 &&
           SDL_RenderFillRect(sdl, nullptr) == 0;
  };
  SDL_Texture* previous = SDL_GetRenderTarget(sdl);
  bool ok = SDL_SetRenderTarget(sdl, f->texture) == 0;
  SDL_RenderSetClipRect(sdl, nullptr);
  // With alpha 0.6 and threshold 0.5: inverted 0.4, raised to 0.9, inverted back to 0.1. At a gain
  // of 8 the copies below add up to 0.8. With alpha 0.4 the raised value saturates at 1 and ends
  // as 0.
  ok = ok && fill(invertAlpha, 255) && fill(addAlpha, ToByte(threshold)) && fill(invertAlpha, 255);
  ok = ok && SDL_SetRenderTarget(sdl, o->texture) == 0;
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
  SDL_RenderClear(sdl);
  ok = ok && SDL_SetTextureBlendMode(f->texture, addAlpha) == 0;
  for (int i = 0; ok && i < gain; ++i) ok = SDL_RenderCopy(sdl, f->texture, nullptr, nullptr) == 0;
  SDL_SetTextureBlendMode(f->texture, SDL_BLENDMODE_BLEND);
  ok = ok && SDL_SetRenderDrawBlendMode(sdl, setColour) == 0 &&
       SDL_SetRenderDrawColor(sdl, ToByte(color.r), ToByte(color.g), ToByte(color.b), 255) == 0 &&
       SDL_RenderFillRect(sdl, nullptr) == 0;
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  // The renderer's own record of the target was not changed, so SDL has to go back to match it.
  SDL_SetRenderTarget(sdl, previous);
  // Three fills on the field, one clear, `gain` copies and the final colour fill.
  impl_->current.drawCalls += gain + 5;
  if (!ok && !impl_->warnedThreshold) {
    LogWarn("The liquid's blending is not available here: {}", SDL_GetError());
    impl_->warnedThreshold = true;
  }
  return ok;
}

// Reads the current target, which is not necessarily the screen, after drawing what is queued. An
// empty image means failure.
Image Renderer::ReadPixels() {
  impl_->Flush();
  PixelSize size = TargetSize();
  if (size.width <= 0 || size.height <= 0) return {};
  Image img(size.width, size.height);
  if (impl_->Soft()) {
    RasterTarget t = impl_->SoftTarget();
    if (!t.pixels) return {};
    for (int y = 0; y < t.height; ++y) {
      // The pitch is in bytes and may exceed the visible row, so rows are found by byte offset
      // before being read as words.
      const auto* row = reinterpret_cast<const uint32_t*>(
          reinterpret_cast<const uint8_t*>(t.pixels) + static_cast<ptrdiff_t>(y) * t.pitch);
      uint8_t* dst = img.At(0, y);
      for (int x = 0; x < t.width; ++x, dst += 4) StraightRgba(row[x], dst);
    }
    return img;
  }
  if (SDL_RenderReadPixels(impl_->sdl, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                           size.width * 4) != 0) {
    LogWarn("Reading pixels failed: {}", SDL_GetError());
    return {};
  }
  return img;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  Image img = ReadPixels();
  return !img.Empty() && SavePng(img, path);
}

bool SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) return false;
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is not reported by itself; if the directory is missing, writing the PNG fails
  // and logs.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // The surface borrows the image's pixels, so the image must outlive it, and freeing the surface
  // leaves them alone. SDL takes a non-const pointer, hence the cast.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    LogWarn("PNG {}: {}", path, SDL_GetError());
    return false;
  }
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) LogWarn("PNG {} not written: {}", path, IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// Returns an empty image when loading or conversion fails, after logging why.
Image LoadImageFile(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    LogWarn("Image {} not loaded: {}", path, IMG_GetError());
    return {};
  }
  // Whatever format the file had becomes R, G, B, A bytes, the order Image needs. The original is
  // freed before the check so that the failing path doesn't leak it.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    LogWarn("Image {} not converted: {}", path, SDL_GetError());
    return {};
  }
  Image img(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row, because the surface's rows may be padded while Image's are packed.
    const auto* row =
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    std::copy(row, row + rgba->w * 4, img.At(0, y));
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return img;
}

// Null when headless, where no SDL renderer exists.
SDL_Renderer* NativeRenderer(Renderer& renderer) {
  return renderer.impl().sdl;
}

SDL_Texture* NativeTexture(Renderer& renderer, TextureHandle texture) {
  TextureEntry* e = renderer.impl().Find(texture);
  // Null for a picture on an atlas page, which has no SDL texture of its own, and for soft
  // textures.
  return e && e->page < 0 ? e->texture : nullptr;
}

}  // namespace tellomi
