#pragma once

#include <optional>
#include <vector>

#include "platform/render/draw_list.h"

namespace tellomi {

// Places rectangles on one atlas page. The page is cut into shelves, full-width rows whose
// height is a rounded-up class of the first item's height; a shelf fills left to right. A
// removed rectangle leaves a free span that merges with free neighbours and is reused first, so
// labels made and dropped all session long keep landing in the same few shelves.
class AtlasPacker {
 public:
  AtlasPacker(int width, int height);

  // Where a w x h rectangle goes; none when the page has no room for it.
  std::optional<RectI> Insert(int w, int h);
  // Gives back a rectangle Insert returned. Once the last one goes the page starts over.
  void Remove(const RectI& rect);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Height taken by shelves from the top: what the page has ever needed since it last emptied.
  int UsedHeight() const { return top_; }

 private:
  struct Span {
    int x = 0, w = 0;
  };
  struct Shelf {
    int y = 0, h = 0;
    std::vector<Span> free;  // by x, never touching each other
    bool Unused(int width) const { return free.size() == 1 && free[0].w == width; }
  };

  static int ShelfHeight(int h);
  // Takes w from the narrowest free span of `shelf` that fits; false when none does.
  bool Take(Shelf& shelf, int w, int& x) const;
  // Narrowest free span of width >= w over shelves of height in [minH, maxH].
  Shelf* BestShelf(int w, int minH, int maxH);

  int width_;
  int height_;
  int top_ = 0;
  int count_ = 0;
  std::vector<Shelf> shelves_;  // by y
};

}  // namespace tellomi
