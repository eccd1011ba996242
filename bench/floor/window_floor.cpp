// The floor the game's windowed start is measured against: a bare SDL window of the game's size
// with the renderer the game asks for (accelerated with vsync and target textures, software if
// that fails), one cleared frame presented, nothing else. It prints "first frame" when that frame
// is out, keeps presenting for `--seconds` (default 1), then prints its peak memory and exits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long PeakKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow(
      "Tellomi floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
      SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  if (!window) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
  bool first = true;
  for (bool quit = false; !quit;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    SDL_SetRenderDrawColor(renderer, 26, 26, 31, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (first) {
      std::printf("first frame\n");
      std::fflush(stdout);
      first = false;
    }
    if (SDL_GetTicks64() >= end) quit = true;
    SDL_Delay(16);
  }
  std::printf("peak memory %ld KiB\n", PeakKiB());
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
