// png_view_match WINDOW.png ROW_BEGIN ROW_END CANDIDATE.png...
// Exits 0 when rows ROW_BEGIN to ROW_END - 1 of the window capture equal the
// same rows of one of the candidates, pixel for pixel.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/png_writer.h"

using orlesk::shell::ClientImage;

// Exit code 1 means that no candidate matched or that one has unsuitable dimensions, 2 that the
// arguments are too few or an image could not be read. Either problem ends the run at once,
// without trying later candidates.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s WINDOW.png ROW_BEGIN ROW_END CANDIDATE.png...\n", argv[0]);
    return 2;
  }
  ClientImage window;
  if (const orlesk::Result r = orlesk::shell::readPng(argv[1], window); !r) {
    std::fprintf(stderr, "%s: %s\n", argv[1], r.error.c_str());
    return 2;
  }
  const int begin = std::atoi(argv[2]), end = std::atoi(argv[3]);
  // -1 marks that no candidate has been compared yet.
  long bestDiff = -1;
  std::string best;
  for (int i = 4; i < argc; ++i) {
    ClientImage candidate;
    if (const orlesk::Result r = orlesk::shell::readPng(argv[i], candidate); !r) {
      std::fprintf(stderr, "%s: %s\n", argv[i], r.error.c_str());
      return 2;
    }
    // Widths must agree because both images are indexed with the window's width. Heights may
    // differ as long as both reach end.
    if (candidate.width != window.width || end > window.height || end > candidate.height) {
      std::fprintf(stderr, "%s is %dx%d, the window %dx%d\n", argv[i], candidate.width,
                   candidate.height, window.width, window.height);
      return 1;
    }
    // Counts differing pixels, not how far they differ. The mask drops the top byte, so 0xFF102030
    // equals 0x00102030.
    long diff = 0;
    for (int y = begin; y < end; ++y)
      for (int x = 0; x < window.width; ++x)
        diff += (window.pixels[std::size_t(y) * window.width + x] & 0xFFFFFF) !=
                (candidate.pixels[std::size_t(y) * window.width + x] & 0xFFFFFF);
    if (diff == 0) {
      std::printf("the window's view equals %s\n", argv[i]);
      return 0;
    }
    // A tie keeps the earlier candidate.
    if (bestDiff < 0 || diff < bestDiff) bestDiff = diff, best = argv[i];
  }
  std::printf("no candidate matches; the nearest, %s, differs in %ld pixels\n", best.c_str(),
              bestDiff);
  return 1;
}
