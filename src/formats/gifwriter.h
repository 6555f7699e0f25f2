#pragma once

// Animated GIF files made with giflib: full frames of exact colors, looping forever. Plain C++:
// no Qt.

#include "atomicfile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct GifFileType;

inline constexpr int MaxGifColors = 256;
// GIF delays count hundredths of a second in 16 bits.
inline constexpr int MaxGifDelay = 65535;

// Whether a frame's pixels (0x..RRGGBB, the top byte ignored) have no more colours than a GIF
// frame holds, MaxGifColors.
bool FitsAGifFrame(std::span<const uint32_t> pixels);

// Writes frames of width x height pixels (0x..RRGGBB, the top byte ignored) as one GIF89a that
// loops forever. Each frame carries its own color table of exactly the colors it has, so it
// reads back pixel for pixel; a frame of more than 256 colors is refused, never dithered. The
// file is written whole or not at all (TAtomicFile): nothing is in place before Commit.
class TGifWriter {
public:
    TGifWriter(const std::string& path, int width, int height);
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;

    // Adds a frame shown for delay hundredths of a second (0 to MaxGifDelay). False, with
    // Error() set, when it cannot; later calls do nothing.
    [[nodiscard]] bool AddFrame(std::span<const uint32_t> pixels, int delay);
    // Ends the file and puts it in place.
    [[nodiscard]] bool Commit();
    // Why the file could not be written; empty when nothing failed.
    const std::string& Error() const { return Error_; }
    // True when the failure was a frame the format cannot hold (too many colors).
    bool FrameRefused() const { return FrameRefused_; }

private:
    struct TCloseGif {
        void operator()(GifFileType* gif) const;
    };
    static int WriteBytes(GifFileType* gif, const uint8_t* bytes, int size);
    [[nodiscard]] bool Flush();
    bool Fail(const std::string& reason);
    bool GifFailed();
    [[nodiscard]] bool PutLoopExtension();

    TAtomicFile File_;
    std::unique_ptr<GifFileType, TCloseGif> Gif_;
    int Width_;
    int Height_;
    std::vector<uint8_t> Buffer_;
    std::vector<uint8_t> Indices_;
    std::string Error_;
    bool FrameRefused_ = false;
};
