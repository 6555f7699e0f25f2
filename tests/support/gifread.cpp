/*
 * Opens a GIF with giflib, reads it whole, and fills a TGifRead with the screen size, the first
 * image's loop count and, for each image, its delay, disposal and transparency flag. Only frames
 * that cover the whole screen without interlace are decoded to 0xRRGGBB, so Frames can be shorter
 * than Delays. Any failure sets Error and returns what was gathered up to that point.
 */
#include "gifread.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Deleter for the unique_ptr below, so the handle is closed on every return path; giflib's close
// error is not checked.
struct TCloseGif {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The loop count of a NETSCAPE2.0 application extension among blocks, or -1.
int LoopCountOf(const SavedImage& image)
{
    // Stops one short of the count because the loop count is read from the block after the
    // application block.
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
        const ExtensionBlock& block = image.ExtensionBlocks[b];
        const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
        // Sub-block id 1 carries a 16-bit little-endian count: bytes 1, 3, 0 give 3.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.Function == CONTINUE_EXT_FUNC_CODE &&
            next.ByteCount == 3 && next.Bytes[0] == 1)
            return next.Bytes[1] | next.Bytes[2] << 8;
    }
    return -1;
}

}  // namespace

TGifRead ReadGif(const std::string& path)
{
    TGifRead read;
    int error = 0;
    std::unique_ptr<GifFileType, TCloseGif> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif || DGifSlurp(gif.get()) == GIF_ERROR) {
        // When the open itself failed there is no handle, so the reason comes from the open's
        // error code.
        const char* text = GifErrorString(gif ? gif->Error : error);
        read.Error = text ? text : "giflib error";
        return read;
    }
    read.Width = gif->SWidth;
    read.Height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Only the first image's extensions are searched for the loop count.
        if (i == 0)
            read.LoopCount = LoopCountOf(image);
        GraphicsControlBlock control{};
        // An image without a graphics control block reports delay -1; control stays zeroed for the
        // other fields.
        if (DGifSavedExtensionToGCB(gif.get(), i, &control) == GIF_ERROR)
            control.DelayTime = -1;
        read.Delays.push_back(control.DelayTime);
        read.Disposals.push_back(control.DisposalMode);
        read.Transparent.push_back(control.TransparentColor != NO_TRANSPARENT_COLOR);
        const GifImageDesc& desc = image.ImageDesc;
        // A local color table wins over the global one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // A partial or interlaced image keeps its delay, disposal and transparency entries but
        // adds no frame.
        if (desc.Left != 0 || desc.Top != 0 || desc.Width != read.Width || desc.Height != read.Height ||
            desc.Interlace || !map) {
            read.WholeFrames = false;
            continue;
        }
        std::vector<uint32_t> frame(static_cast<std::size_t>(desc.Width) * static_cast<std::size_t>(desc.Height));
        for (std::size_t j = 0; j < frame.size(); ++j) {
            // The index is checked before the table is read, so a bad index ends the read with
            // Error set instead of reading past the table.
            if (image.RasterBits[j] >= map->ColorCount) {
                read.Error = "frame " + std::to_string(i + 1) + " has an index outside its color table";
                return read;
            }
            const GifColorType& color = map->Colors[image.RasterBits[j]];
            // For example, red 0x12, green 0x34 and blue 0x56 give 0x123456.
            frame[j] = static_cast<uint32_t>(color.Red) << 16 | static_cast<uint32_t>(color.Green) << 8 | color.Blue;
        }
        read.Frames.push_back(std::move(frame));
    }
    return read;
}
