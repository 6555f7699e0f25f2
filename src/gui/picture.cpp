#include "picture.h"

#include "atomicfile.h"
#include "caption.h"
#include "captionband.h"
#include "canvas.h"
#include "colorscale.h"
#include "gifwriter.h"
#include "mistakemap.h"
#include "recording.h"
#include "summary.h"
#include "svg.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <numeric>

QImage CanvasImage(const TCanvas& canvas)
{
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), GraphWidth, GraphHeight,
                  GraphWidth * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
}

QList<QByteArray> PictureFormats()
{
    QList<QByteArray> formats{SvgFormat};
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats.append(format.toLower());
    return formats;
}

QByteArray PictureFormatOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    const QByteArray suffix = QByteArray::fromStdString(path.substr(dot + 1)).toLower();
    return PictureFormats().contains(suffix) ? suffix : QByteArray();
}

std::string WriteImage(const QImage& image, const std::string& path, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return writer.errorString().toStdString();
    return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())});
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
    return CanvasImage(canvas).copy(0, 0, ColorBarWidth, ColorBarHeight);
}

namespace {

// The field above, then the first rows of the strip's canvas.
QImage Stacked(const TCanvas& field, const TCanvas& strip, int stripHeight)
{
    QImage image(GraphWidth, GraphHeight + stripHeight, QImage::Format_RGB32);
    const std::size_t rowBytes = GraphWidth * sizeof(uint32_t);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), y < GraphHeight ? field.Bits() + std::size_t(y) * GraphWidth
                                                       : strip.Bits() + std::size_t(y - GraphHeight) * GraphWidth,
                    rowBytes);
    return image;
}

} // namespace

std::string WritePicture(TViewerState& state, int32_t index, const TPictureOptions& picture, const std::string& path,
                         const QByteArray& format)
{
    std::string caption;
    const std::span<const uint8_t> row = picture.Labels.empty() ? state.Row(index) : picture.Labels;
    const bool strip = !picture.StabilityColors.empty();
    const auto draw = [&](TDrawingSurface& surface) {
        ShowClusteringAs(state, surface, index, row, picture.Marks, caption, picture.StabilityColors);
        if (picture.MistakesAgainst)
            DrawMistakes(state, index, *picture.MistakesAgainst, surface);
    };
    if (format == SvgFormat) {
        TRecordingSurface surface;
        draw(surface);
        if (strip)
            DrawColorStrip(surface, GraphHeight, StabilityLimits);
        const std::string svg = ToSvg(surface.Ops, GraphHeight + (strip ? ColorStripHeight : 0), picture.Caption);
        return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
    }
    TCanvas canvas;
    draw(canvas);
    const bool plain = picture.Caption.empty() && picture.Scale <= 1;
    if (!strip && plain)
        return WriteImage(CanvasImage(canvas), path, format);
    QImage image = CanvasImage(canvas);
    if (strip) {
        TCanvas stripCanvas;
        DrawColorStrip(stripCanvas, 0, StabilityLimits);
        image = Stacked(canvas, stripCanvas, ColorStripHeight);
    }
    if (plain)
        return WriteImage(image, path, format);
    return WriteImage(WithCaption(Blocks(image, picture.Scale), picture.Caption, picture.Scale), path, format);
}

std::string WriteAnimation(TViewerState& state, int32_t first, int32_t last, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress)
{
    std::vector<int32_t> indices(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    std::iota(indices.begin(), indices.end(), first);
    return WriteAnimation(state, indices, animation, path, progress);
}

namespace {

// The caption's lines of every frame, so that the frames are all one size.
std::size_t CaptionLinesOf(std::span<const int32_t> indices, const TAnimation& animation)
{
    std::size_t lines = 0;
    if (animation.CaptionFor)
        for (const int32_t m : indices)
            lines = std::max(lines, animation.CaptionFor(m).size());
    return lines;
}

} // namespace

std::string WriteAnimation(TViewerState& state, std::span<const int32_t> indices, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress)
{
    const int scale = std::max(animation.Scale, 1);
    const std::size_t captionLines = CaptionLinesOf(indices, animation);
    const int width = GraphWidth * scale;
    const int height = GraphHeight * scale + CaptionBandHeight(captionLines) * scale;
    const bool plain = scale == 1 && captionLines == 0;
    TGifWriter gif(path, width, height);
    if (!gif.Error().empty())
        return gif.Error();
    TCanvas canvas;
    const auto total = static_cast<int32_t>(indices.size());
    for (int32_t i = 0; i < total; ++i) {
        const int32_t m = indices[static_cast<std::size_t>(i)];
        if (progress && !progress(i, total))
            return {};
        std::string caption;
        const std::vector<uint8_t> matched = animation.RowFor ? animation.RowFor(m) : std::vector<uint8_t>();
        ShowClusteringAs(state, canvas, m, matched.empty() ? state.Row(m) : std::span<const uint8_t>(matched),
                         animation.Marks, caption, animation.PointColors);
        if (animation.MistakesAgainst)
            DrawMistakes(state, m, *animation.MistakesAgainst, canvas);
        const int delayMs = i == total - 1 ? std::max(animation.DelayMs, LastFrameHoldMs) : animation.DelayMs;
        QImage frame;
        if (!plain) {
            std::vector<std::string> lines = animation.CaptionFor ? animation.CaptionFor(m) : std::vector<std::string>();
            lines.resize(captionLines);
            frame = WithCaption(Blocks(CanvasImage(canvas), scale), lines, scale, false);
        }
        const std::span<const uint32_t> pixels =
            plain ? std::span<const uint32_t>(canvas.Bits(), static_cast<std::size_t>(GraphWidth) * GraphHeight)
                  : std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(frame.constBits()),
                                              static_cast<std::size_t>(width) * height);
        if (!gif.AddFrame(pixels, delayMs / FrameDelayStepMs))
            return gif.FrameRefused() ? "clustering " + std::to_string(m + 1) + ": " + gif.Error() : gif.Error();
    }
    gif.Commit();
    return gif.Error();
}
