/*
 * Turns viewer frames into picture files and GIF animations. WritePicture draws a frame either as
 * recorded drawing operations for SVG, or as a bitmap that may be enlarged and captioned.
 * WriteImage encodes a bitmap in memory and then hands the bytes to WriteFileAtomically.
 * WriteAnimation sizes every frame from the scale and the longest caption, draws each one through
 * FrameThatFitsAGif and feeds them to TGifWriter; the progress callback can stop it. The format
 * helpers judge a path's suffix.
 */
#include "picture.h"

#include "atomicfile.h"
#include "canvas.h"
#include "caption.h"
#include "captionband.h"
#include "colorscale.h"
#include "gifwriter.h"
#include "recording.h"
#include "summary.h"
#include "svg.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <numeric>

QImage CanvasImage(const TCanvas& canvas)
{
    // This QImage uses the canvas's pixels in place, so it is valid only while the canvas lives;
    // callers that keep the image copy it first.
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), GraphWidth, GraphHeight,
                  GraphWidth * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
}

QList<QByteArray> PictureFormats()
{
    // SVG comes first, followed by the formats Qt can write, all in lowercase.
    QList<QByteArray> formats{SvgFormat};
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats.append(format.toLower());
    return formats;
}

QByteArray PictureFormatOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // Only a dot after the last slash starts a suffix, so "a.d/file" has none and "a/b.PNG" gives
    // "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    const QByteArray suffix = QByteArray::fromStdString(path.substr(dot + 1)).toLower();
    return PictureFormats().contains(suffix) ? suffix : QByteArray();
}

namespace {

// Picture suffixes besides those Qt reads or writes here.
const char* const KnownPictureSuffixes[] = {"png",  "jpg",  "jpeg", "gif", "tif", "tiff", "bmp", "webp", "svg",
                                            "svgz", "ico",  "ppm",  "pgm", "pbm", "pnm",  "xbm", "xpm",  "tga",
                                            "heic", "heif", "avif", "jxl", "jp2", "eps",  "pdf", "psd"};

}  // namespace

bool NamesAPicture(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const QByteArray suffix = QByteArray::fromStdString(path.substr(dot + 1)).toLower();
    // This is wider than PictureFormatOf: it also accepts the known list and formats Qt can only
    // read, so a picture's path is recognised even when it cannot be written.
    return std::find(std::begin(KnownPictureSuffixes), std::end(KnownPictureSuffixes), suffix) !=
               std::end(KnownPictureSuffixes) ||
           PictureFormats().contains(suffix) || QImageReader::supportedImageFormats().contains(suffix);
}

std::string WriteImage(const QImage& image, const std::string& path, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means a failed encoding leaves the file at path untouched.
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return writer.errorString().toStdString();
    return WriteFileAtomically(
        path, {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
}

std::vector<TColor> StabilityColors(std::span<const double> stability)
{
    std::vector<TColor> colors(stability.size());
    std::transform(stability.begin(), stability.end(), colors.begin(), ScaleColor);
    return colors;
}

QImage StabilityBarImage()
{
    TCanvas canvas;
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, ColorBarWidth, ColorBarHeight);
    DrawColorBar(canvas, 0, 0, StabilityLimits);
    // copy detaches the bar's pixels from the canvas before the canvas goes out of scope.
    return CanvasImage(canvas).copy(0, 0, ColorBarWidth, ColorBarHeight);
}

QImage FrameImage(const TFrameBitmap& bitmap)
{
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels.data()), bitmap.Width, bitmap.Height,
                  bitmap.Width * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32)
        .copy();
}

std::string WritePicture(TViewerState& state, int32_t index, const TFrameRequest& request, const std::string& path,
                         const QByteArray& format, const TPictureLook& look)
{
    if (format == SvgFormat) {
        TRecordingSurface surface;
        DrawFrame(state, index, request, surface);
        const std::string svg = ToSvg(surface.Ops, FrameHeight(request), look.Caption);
        return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
    }
    const TFrameBitmap bitmap = DrawFrameBitmap(state, index, request);
    // With no caption and no enlargement, the bitmap is written as drawn.
    if (look.Caption.empty() && look.Scale <= 1)
        return WriteImage(FrameImage(bitmap), path, format);
    return WriteImage(WithCaption(Blocks(FrameImage(bitmap), look.Scale), look.Caption, look.Scale), path, format);
}

namespace {

// The frame as drawn when a GIF frame holds its colours; else with the points' stability colours
// on a scale of half as many steps, and half again, until it does (a frame that cannot fit even
// so is drawn as asked, and the writer says why).
TFrameBitmap FrameThatFitsAGif(TViewerState& state, int32_t index, const TFrameRequest& request)
{
    TFrameBitmap bitmap = DrawFrameBitmap(state, index, request);
    // Each pass halves the scale again: step 2, then 4, and so on up to ScaleEntries. The loop
    // stops as soon as the frame fits, or at once when there are no point colours to coarsen.
    for (int step = 2; step <= ScaleEntries && !request.PointColors.empty() && !FitsAGifFrame(bitmap.Pixels);
         step *= 2) {
        const std::vector<TColor> coarser = CoarserScaleColors(request.PointColors, step);
        TFrameRequest coarse = request;
        coarse.PointColors = coarser;
        bitmap = DrawFrameBitmap(state, index, coarse);
    }
    return bitmap;
}

}  // namespace

std::string WriteAnimation(TViewerState& state, int32_t first, int32_t last, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress)
{
    // The max with 0 gives no frames when last < first; first 3 and last 5 give 3,4,5.
    std::vector<int32_t> indices(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    std::iota(indices.begin(), indices.end(), first);
    return WriteAnimation(state, indices, animation, path, progress);
}

namespace {

// The caption's lines of every frame, so that the frames are all one size.
std::size_t CaptionLinesOf(std::span<const int32_t> indices, const TAnimation& animation)
{
    std::size_t lines = 0;
    // CaptionFor is called once per frame here and again while drawing.
    if (animation.CaptionFor)
        for (const int32_t m : indices)
            lines = std::max(lines, animation.CaptionFor(m).size());
    return lines;
}

}  // namespace

std::string WriteAnimation(TViewerState& state, std::span<const int32_t> indices, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress)
{
    const int scale = std::max(animation.Scale, 1);
    const std::size_t captionLines = CaptionLinesOf(indices, animation);
    const int width = GraphWidth * scale;
    const int height = (GraphHeight + CaptionBandHeight(captionLines)) * scale;
    // Plain frames go to the GIF straight from the bitmap's pixels, with no QImage.
    const bool plain = scale == 1 && captionLines == 0;
    TGifWriter gif(path, width, height);
    if (!gif.Error().empty())
        return gif.Error();
    TFrameRequest request = animation.Frame;
    // Animation frames are drawn without the colour bar.
    request.ColorBar = false;
    const auto total = static_cast<int32_t>(indices.size());
    for (int32_t i = 0; i < total; ++i) {
        const int32_t m = indices[static_cast<std::size_t>(i)];
        // A false from progress stops the work with an empty result, and Commit is not reached.
        if (progress && !progress(i, total))
            return {};
        const TFrameBitmap bitmap = FrameThatFitsAGif(state, m, request);
        // The last frame is held for at least LastFrameHoldMs.
        const int delayMs = i == total - 1 ? std::max(animation.DelayMs, LastFrameHoldMs) : animation.DelayMs;
        QImage frame;
        if (!plain) {
            std::vector<std::string> lines =
                animation.CaptionFor ? animation.CaptionFor(m) : std::vector<std::string>();
            // resize pads shorter captions with empty lines, so every frame's band has
            // captionLines rows and all frames match width and height.
            lines.resize(captionLines);
            frame = WithCaption(Blocks(FrameImage(bitmap), scale), lines, scale, false);
        }
        const std::span<const uint32_t> pixels =
            plain ? std::span<const uint32_t>(bitmap.Pixels)
                  : std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(frame.constBits()),
                                              static_cast<std::size_t>(width) * height);
        // The delay is given in steps of FrameDelayStepMs, rounded down by integer division.
        if (!gif.AddFrame(pixels, delayMs / FrameDelayStepMs))
            return gif.FrameRefused() ? "clustering " + std::to_string(m + 1) + ": " + gif.Error() : gif.Error();
    }
    if (gif.Commit())
        return {};
    return gif.Error();
}
