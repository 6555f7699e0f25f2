#pragma once

// Reads an animated GIF back with giflib for the tests: every frame decoded through its own
// color table (or the global one), and what the extensions say.

#include <cstdint>
#include <string>
#include <vector>

struct TGifRead {
    std::string Error;  // giflib's reason when the file could not be read
    int Width = 0;
    int Height = 0;
    std::vector<std::vector<uint32_t>> Frames;  // 0xRRGGBB per pixel; only whole-screen frames
    std::vector<int> Delays;                    // hundredths of a second, per frame
    std::vector<int> Disposals;                 // per frame
    std::vector<bool> Transparent;              // per frame: a transparent color is set
    bool WholeFrames = true;                    // every frame covers the screen, no interlace
    int LoopCount = -1;                         // the NETSCAPE2.0 loop count; -1 when absent
};

TGifRead ReadGif(const std::string& path);
