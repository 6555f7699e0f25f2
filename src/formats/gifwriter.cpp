/*
 * Writes a looping animated GIF through giflib into a TAtomicFile. Each frame's colours are listed
 * in order of first appearance and given a local colour table of their own. giflib's output goes
 * through WriteBytes into a buffer that is handed to the file in 64 KiB pieces. Commit closes the
 * GIF, which writes the trailer, then flushes and commits the file. The first error is kept, and
 * any later call then returns false.
 */
#include "gifwriter.h"

#include <gif_lib.h>

#include <bit>
#include <unordered_map>

namespace {

// Bits per primary colour declared in the screen descriptor.
constexpr int ColorResolution = 8;
constexpr std::size_t FlushSize = 1 << 16;
// The application extension that makes readers loop: "NETSCAPE2.0", sub-block 1, count 0 = forever.
constexpr char LoopApplication[] = "NETSCAPE2.0";
constexpr uint8_t LoopForever[] = {1, 0, 0};

struct TFreeColorMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, TFreeColorMap>;

// The frame's colors in order of first appearance and each pixel's index among them; false
// when there are more than MaxGifColors.
bool IndexColors(std::span<const uint32_t> pixels, std::vector<uint32_t>& colors, std::vector<uint8_t>& indices)
{
    colors.clear();
    indices.resize(pixels.size());
    std::unordered_map<uint32_t, uint8_t> indexOf;
    uint32_t last = 0;
    uint8_t lastIndex = 0;
    for (std::size_t j = 0; j < pixels.size(); ++j) {
        // The top byte is masked off, so pixels differing only there share one index.
        const uint32_t color = pixels[j] & 0xFFFFFFu;
        // A run of equal pixels reuses the last index without a hash lookup.
        if (j == 0 || color != last) {
            const auto found = indexOf.find(color);
            if (found != indexOf.end()) {
                lastIndex = found->second;
            } else {
                if (colors.size() == MaxGifColors)
                    return false;
                lastIndex = static_cast<uint8_t>(colors.size());
                indexOf.emplace(color, lastIndex);
                colors.push_back(color);
            }
            last = color;
        }
        indices[j] = lastIndex;
    }
    return true;
}

}  // namespace

bool FitsAGifFrame(std::span<const uint32_t> pixels)
{
    std::vector<uint32_t> colors;
    std::vector<uint8_t> indices;
    return IndexColors(pixels, colors, indices);
}

namespace {

// A color table of the colors, padded to the power of two (at least 2) that GIF tables have.
TColorMap MakeColorMap(const std::vector<uint32_t>& colors)
{
    // Five colours give a table of 8 entries; one colour, or none, gives 2. Unused entries stay
    // zero.
    std::vector<GifColorType> table(std::max<std::size_t>(2, std::bit_ceil(colors.size())));
    for (std::size_t c = 0; c < colors.size(); ++c)
        table[c] = {static_cast<GifByteType>(colors[c] >> 16), static_cast<GifByteType>(colors[c] >> 8),
                    static_cast<GifByteType>(colors[c])};
    return TColorMap(GifMakeMapObject(static_cast<int>(table.size()), table.data()));
}

std::string GifReason(int error)
{
    const char* text = GifErrorString(error);
    // Falls back to the error's number when giflib has no text for it.
    return text ? text : "giflib error " + std::to_string(error);
}

}  // namespace

void TGifWriter::TCloseGif::operator()(GifFileType* gif) const
{
    int error = 0;
    EGifCloseFile(gif, &error);
}

TGifWriter::TGifWriter(const std::string& path, int width, int height) : File_(path), Width_(width), Height_(height)
{
    // If the target cannot be opened, that reason becomes the writer's error and no GIF is begun.
    if (!File_.Error().empty()) {
        Error_ = File_.Error();
        return;
    }
    int error = 0;
    // giflib receives this writer as its user data, so all its output is passed to WriteBytes.
    Gif_.reset(EGifOpen(this, &TGifWriter::WriteBytes, &error));
    if (!Gif_) {
        Fail(GifReason(error));
        return;
    }
    // Marks the file as GIF89, the version that carries the extensions written here.
    EGifSetGifVersion(Gif_.get(), true);
    // The screen has no global colour table, because each frame brings its own.
    if (EGifPutScreenDesc(Gif_.get(), width, height, ColorResolution, 0, nullptr) == GIF_ERROR || !PutLoopExtension())
        GifFailed();
}

TGifWriter::~TGifWriter()
{
    // Closing writes the trailer: let it go nowhere, the file is not to be kept.
    if (Gif_)
        Gif_->UserData = nullptr;
    // After a successful Commit, Gif_ is already empty, so the file is not closed twice.
    Gif_.reset();
}

bool TGifWriter::PutLoopExtension()
{
    return EGifPutExtensionLeader(Gif_.get(), APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(Gif_.get(), sizeof LoopApplication - 1, LoopApplication) != GIF_ERROR &&
           EGifPutExtensionBlock(Gif_.get(), sizeof LoopForever, LoopForever) != GIF_ERROR &&
           EGifPutExtensionTrailer(Gif_.get()) != GIF_ERROR;
}

int TGifWriter::WriteBytes(GifFileType* gif, const uint8_t* bytes, int size)
{
    auto* writer = static_cast<TGifWriter*>(gif->UserData);
    // A null writer means the destructor is closing the GIF, so the bytes are dropped but still
    // reported as written.
    if (!writer)
        return size;
    writer->Buffer_.insert(writer->Buffer_.end(), bytes, bytes + size);
    // Returning a count short of size makes giflib report a write failure.
    if (writer->Buffer_.size() >= FlushSize && !writer->Flush())
        return 0;
    return size;
}

bool TGifWriter::Flush()
{
    const bool written = File_.Write(Buffer_.data(), Buffer_.size());
    // The buffer is emptied even on failure; later writes to the failed file return false.
    Buffer_.clear();
    return written;
}

bool TGifWriter::AddFrame(std::span<const uint32_t> pixels, int delay)
{
    if (!Error_.empty())
        return false;
    if (pixels.size() != static_cast<std::size_t>(Width_) * static_cast<std::size_t>(Height_)) {
        // Marks refusals caused by the frame's pixels, as distinct from a bad delay.
        FrameRefused_ = true;
        return Fail("a frame is not " + std::to_string(Width_) + " x " + std::to_string(Height_) + " pixels");
    }
    if (delay < 0 || delay > MaxGifDelay)
        return Fail("a frame's delay is outside 0 to " + std::to_string(MaxGifDelay) + " hundredths of a second");
    std::vector<uint32_t> colors;
    if (!IndexColors(pixels, colors, Indices_)) {
        FrameRefused_ = true;
        return Fail("a frame has more than " + std::to_string(MaxGifColors) +
                    " colors, more than a GIF frame holds (it is not dithered)");
    }
    const TColorMap map = MakeColorMap(colors);
    if (!map)
        return Fail("no memory for a color table");
    GraphicsControlBlock control{};
    // Each frame covers the whole screen at 0,0, so nothing needs clearing between frames.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(Gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(Gif_.get(), 0, 0, Width_, Height_, false, map.get()) == GIF_ERROR ||
        EGifPutLine(Gif_.get(), Indices_.data(), static_cast<int>(Indices_.size())) == GIF_ERROR)
        return GifFailed();
    return true;
}

bool TGifWriter::Commit()
{
    if (!Error_.empty())
        return false;
    int error = 0;
    // Ownership is released because EGifCloseFile frees the GIF even when it fails, so the deleter
    // must not close it again.
    const int closed = EGifCloseFile(Gif_.release(), &error);
    if (closed == GIF_ERROR)
        return Fail(File_.Error().empty() ? GifReason(error) : File_.Error());
    // The trailer may still sit in the buffer, so it is flushed before the rename.
    if (!Flush() || !File_.Commit())
        return Fail(File_.Error());
    return true;
}

bool TGifWriter::Fail(const std::string& reason)
{
    // Only the first reason is kept.
    if (Error_.empty())
        Error_ = reason;
    return false;
}

bool TGifWriter::GifFailed()
{
    // A failed write shows up in giflib only as a generic write error, so the file's own reason is
    // preferred when there is one.
    return Fail(File_.Error().empty() ? GifReason(Gif_->Error) : File_.Error());
}
