/*
 * Walks the root canvases and turns their images and labels into draw items for a sink.
 * RendererSink forwards items and clips to the renderer, while UiDrawList keeps the items with the
 * clip already worked into each. BuildUi must rebuild the drawing order before the walk, because
 * Visit reads it for each object. Nodes are handed down from parent to child, so a rect is
 * resolved once per object instead of climbing the ancestors.
 */
#include "platform/ui/ui_pass.h"

#include <cmath>

#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/text.h"

namespace tellomi::ui {

void UiDrawList::Add(DrawItem item) {
  if (!clips_.empty()) {
    // The top of the stack is enough, since PushClip has already cut it by the clips beneath.
    item.clip = item.clipped ? Intersect(item.clip, clips_.back()) : clips_.back();
    item.clipped = true;
  }
  items.push_back(std::move(item));
}

void UiDrawList::PushClip(const RectI& rect) {
  // Stores the intersection, so a clip over x 50 to 150 pushed inside one over 0 to 100 is kept as
  // 50 to 100.
  clips_.push_back(clips_.empty() ? rect : Intersect(rect, clips_.back()));
  maxClipDepth = std::max(maxClipDepth, static_cast<int>(clips_.size()));
}

void UiDrawList::PopClip() {
  // A pop without a matching push is ignored.
  if (!clips_.empty()) clips_.pop_back();
}

namespace {

class RendererSink final : public UiSink {
 public:
  explicit RendererSink(Renderer& renderer) : renderer_(renderer) {}
  void Add(DrawItem item) override { renderer_.Submit(std::move(item)); }
  void PushClip(const RectI& rect) override { renderer_.PushClip(rect); }
  void PopClip() override { renderer_.PopClip(); }

 private:
  Renderer& renderer_;
};

class Pass {
 public:
  Pass(UiSink& sink, UiAssets* assets) : sink_(sink), assets_(assets) {}

  void Visit(GameObject& o, const UiNode& parent, bool canvasRoot) {
    // Returning here drops the whole subtree, children included.
    if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
    // Layout first: a grid may resize itself and moves its children.
    if (auto* grid = o.GetComponent<GridLayout>(); grid && grid->IsActiveAndEnabled())
      grid->Layout();
    UiNode node = parent;
    // A root canvas comes with its own resolved node; running NodeIn on it would apply its layout
    // a second time.
    if (!canvasRoot)
      if (auto* rt = o.GetComponent<RectTransform>()) node = rt->NodeIn(parent);
    int order = UiDrawOrder(o);
    RectF screen = node.Screen();
    // Font and image scale follow the vertical axis alone, and the absolute value keeps it
    // positive under a mirrored scale.
    float ppu = std::fabs(node.space.sy);
    for (size_t i = 0; i < o.Components().size(); ++i) {
      Component* c = o.Components()[i].get();
      if (!c->IsActiveAndEnabled()) continue;
      if (auto* image = dynamic_cast<Image*>(c))
        DrawImage(*image, screen, ppu, order);
      else if (auto* text = dynamic_cast<Text*>(c))
        DrawText(*text, screen, ppu, order);
    }
    auto* list = o.GetComponent<ScrollList>();
    // The object's own graphics are already added, so a list's background is not cut by its own
    // viewport. This matches PlaceUi, where a list clips only what is under it.
    bool clip = list && list->IsActiveAndEnabled();
    if (clip) sink_.PushClip(CoveringPixels(screen));
    // By index: layout never adds children, but stay safe against it.
    for (size_t i = 0; i < o.ChildCount(); ++i) Visit(*o.Child(i), node, false);
    // Uses the flag saved before the children were visited, so each push gets exactly one pop.
    if (clip) sink_.PopClip();
  }

 private:
  void Keys(DrawItem& item, int order) {
    item.sortingLayer = kUiSortingLayer;
    item.order = order;
    item.z = 0;
  }

  void DrawImage(const Image& image, const RectF& screen, float ppu, int order) {
    Color color = image.DrawColor();
    // Tested before the sprite is requested, so an image that cannot be seen loads nothing.
    if (color.a <= 0 || screen.w <= 0 || screen.h <= 0) return;
    Vec2 spriteSize;
    TextureHandle texture;
    // Without assets or a sprite name the geometry is still built, with the size and texture left
    // at their defaults.
    if (assets_ && !image.sprite.empty()) {
      spriteSize = assets_->SpriteSize(image.sprite);
      texture =
          assets_->Sprite(image.sprite, ImageTextureSize(image, screen, spriteSize, ppu)).texture;
    }
    DrawItem item = BuildImageGeometry(image, screen, spriteSize, ppu, color, texture);
    if (item.vertices.empty()) return;
    Keys(item, order);
    sink_.Add(std::move(item));
  }

  void DrawText(const Text& text, const RectF& screen, float ppu, int order) {
    // Unlike an image, a label without assets is dropped, because its size is known only from the
    // rasterised text.
    if (!assets_ || text.text.empty()) return;
    Color tint = text.VertexColor();
    if (tint.a <= 0) return;
    TextStyle style = text.Style(ppu, screen.w);
    TextTexture t = assets_->Text(text.text, style, {screen.w, screen.h});
    if (t.width <= 0 || t.height <= 0) return;
    // The quad takes the size of the returned image, not of the box, so the text is not stretched.
    RectF r = PlaceText(screen, {static_cast<float>(t.width), static_cast<float>(t.height)},
                        text.alignment);
    DrawItem item = MakeRect(r, tint, t.texture);
    Keys(item, order);
    sink_.Add(std::move(item));
  }

  UiSink& sink_;
  UiAssets* assets_;
};

}  // namespace

void BuildUi(Scene& scene, UiSink& sink, UiAssets* assets) {
  // Has to come before the visits, which copy the order into each item.
  RebuildUiOrder(scene);
  Pass pass(sink, assets);
  for (Canvas* canvas : Canvas::RootCanvases(scene))
    pass.Visit(canvas->Object(), canvas->RootNode(), true);
}

void DrawUi(Scene& scene, Renderer& renderer, UiAssets& assets) {
  RendererSink sink(renderer);
  BuildUi(scene, sink, &assets);
}

// C++ initialises members in the order the class declares them, not the order written here. The
// rasterizer must be declared before ownText_, and both caches before assets_, because each is
// dereferenced to build the next.
UiPass::UiPass(Renderer& renderer)
    : renderer_(renderer),
      ownTextures_(std::make_unique<TextureCache>(renderer)),
      ownRasterizer_(std::make_unique<TextRasterizer>()),
      ownText_(std::make_unique<TextCache>(renderer, *ownRasterizer_)),
      assets_(std::make_unique<RendererUiAssets>(*ownTextures_, *ownText_)) {}

// Draws with the caller's caches, so the own ones are not created.
UiPass::UiPass(Renderer& renderer, TextureCache& textures, TextCache& text)
    : renderer_(renderer), assets_(std::make_unique<RendererUiAssets>(textures, text)) {}

UiPass::~UiPass() = default;

void UiPass::Draw(Scene& scene) {
  DrawUi(scene, renderer_, *assets_);
}

}  // namespace tellomi::ui
