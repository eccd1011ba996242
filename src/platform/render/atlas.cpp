#include "platform/render/atlas.h"

#include <algorithm>

namespace tellomi {

AtlasPacker::AtlasPacker(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

// Coarser steps for taller items keep the waste to about an eighth of the height, while labels
// of one font size, whose heights differ by a pixel or two, still share shelves.
int AtlasPacker::ShelfHeight(int h) {
  int step = h <= 64 ? 8 : h <= 128 ? 16 : h <= 256 ? 32 : 64;
  return (h + step - 1) / step * step;
}

bool AtlasPacker::Take(Shelf& shelf, int w, int& x) const {
  auto best = shelf.free.end();
  for (auto it = shelf.free.begin(); it != shelf.free.end(); ++it) {
    if (it->w >= w && (best == shelf.free.end() || it->w < best->w)) best = it;
  }
  if (best == shelf.free.end()) return false;
  x = best->x;
  best->x += w;
  best->w -= w;
  if (best->w == 0) shelf.free.erase(best);
  return true;
}

AtlasPacker::Shelf* AtlasPacker::BestShelf(int w, int minH, int maxH) {
  Shelf* best = nullptr;
  int bestW = 0;
  for (Shelf& s : shelves_) {
    if (s.h < minH || s.h > maxH) continue;
    if (best && s.h > best->h) continue;
    for (const Span& span : s.free) {
      if (span.w < w) continue;
      if (!best || s.h < best->h || span.w < bestW) {
        best = &s;
        bestW = span.w;
      }
    }
  }
  return best;
}

std::optional<RectI> AtlasPacker::Insert(int w, int h) {
  if (w <= 0 || h <= 0 || w > width_ || h > height_) return std::nullopt;
  int cls = std::min(ShelfHeight(h), height_);
  Shelf* shelf = BestShelf(w, cls, cls);
  if (!shelf) {
    // An emptied shelf inside the page: cut it down to this class.
    auto unused = shelves_.end();
    for (auto it = shelves_.begin(); it != shelves_.end(); ++it) {
      if (it->Unused(width_) && it->h >= cls && (unused == shelves_.end() || it->h < unused->h)) {
        unused = it;
      }
    }
    if (unused != shelves_.end()) {
      if (unused->h > cls) {
        Shelf rest{unused->y + cls, unused->h - cls, {{0, width_}}};
        unused->h = cls;
        unused = shelves_.insert(unused + 1, rest) - 1;
      }
      shelf = &*unused;
    }
  }
  if (!shelf && top_ + cls <= height_) {
    shelves_.push_back({top_, cls, {{0, width_}}});
    top_ += cls;
    shelf = &shelves_.back();
  }
  // The page is full: a taller shelf wastes height but beats another page.
  if (!shelf) shelf = BestShelf(w, h, height_);
  int x = 0;
  if (!shelf || !Take(*shelf, w, x)) return std::nullopt;
  ++count_;
  return RectI{x, shelf->y, w, h};
}

void AtlasPacker::Remove(const RectI& rect) {
  auto it = std::lower_bound(shelves_.begin(), shelves_.end(), rect.y,
                             [](const Shelf& s, int y) { return s.y < y; });
  if (it == shelves_.end() || it->y != rect.y || rect.w <= 0) return;
  std::vector<Span>& spans = it->free;
  auto next = std::upper_bound(spans.begin(), spans.end(), rect.x,
                               [](int x, const Span& s) { return x < s.x; });
  bool joinPrev = next != spans.begin() && std::prev(next)->x + std::prev(next)->w == rect.x;
  bool joinNext = next != spans.end() && rect.x + rect.w == next->x;
  if (joinPrev && joinNext) {
    std::prev(next)->w += rect.w + next->w;
    spans.erase(next);
  } else if (joinPrev) {
    std::prev(next)->w += rect.w;
  } else if (joinNext) {
    next->x = rect.x;
    next->w += rect.w;
  } else {
    spans.insert(next, {rect.x, rect.w});
  }
  if (--count_ <= 0) {
    count_ = 0;
    shelves_.clear();
    top_ = 0;
    return;
  }
  if (it->Unused(width_)) {
    // Neighbouring empty shelves become one, so the height can go to any class again.
    auto after = it + 1;
    if (after != shelves_.end() && after->Unused(width_)) {
      it->h += after->h;
      it = shelves_.erase(after) - 1;
    }
    if (it != shelves_.begin() && std::prev(it)->Unused(width_)) {
      std::prev(it)->h += it->h;
      shelves_.erase(it);
    }
  }
  while (!shelves_.empty() && shelves_.back().Unused(width_)) {
    top_ = shelves_.back().y;
    shelves_.pop_back();
  }
}

}  // namespace tellomi
