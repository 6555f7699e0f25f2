#include "picture.h"

#include "atomicfile.h"
#include "canvas.h"
#include "gifwriter.h"
#include "mistakemap.h"
#include "recording.h"
#include "svg.h"

#include <QBuffer>
#include <QImageWriter>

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

std::string WritePicture(TViewerState& state, int32_t index, const TMarks& marks, const std::string& path,
                         const QByteArray& format, std::span<const uint8_t> labels,
                         const TMistakeReference* mistakesAgainst)
{
    std::string caption;
    const std::span<const uint8_t> row = labels.empty() ? state.Row(index) : labels;
    const auto draw = [&](TDrawingSurface& surface) {
        ShowClusteringAs(state, surface, index, row, marks, caption);
        if (mistakesAgainst)
            DrawMistakes(state, index, *mistakesAgainst, surface);
    };
    if (format == SvgFormat) {
        TRecordingSurface surface;
        draw(surface);
        const std::string svg = ToSvg(surface.Ops);
        return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
    }
    TCanvas canvas;
    draw(canvas);
    return WriteImage(CanvasImage(canvas), path, format);
}

std::string WriteAnimation(TViewerState& state, int32_t first, int32_t last, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress)
{
    TGifWriter gif(path, GraphWidth, GraphHeight);
    if (!gif.Error().empty())
        return gif.Error();
    TCanvas canvas;
    const int32_t total = last - first + 1;
    for (int32_t m = first; m <= last; ++m) {
        if (progress && !progress(m - first, total))
            return {};
        std::string caption;
        const std::vector<uint8_t> matched = animation.RowFor ? animation.RowFor(m) : std::vector<uint8_t>();
        ShowClusteringAs(state, canvas, m, matched.empty() ? state.Row(m) : std::span<const uint8_t>(matched),
                         animation.Marks, caption);
        if (animation.MistakesAgainst)
            DrawMistakes(state, m, *animation.MistakesAgainst, canvas);
        const int delayMs = m == last ? std::max(animation.DelayMs, LastFrameHoldMs) : animation.DelayMs;
        const std::span<const uint32_t> pixels(canvas.Bits(), static_cast<std::size_t>(GraphWidth) * GraphHeight);
        if (!gif.AddFrame(pixels, delayMs / FrameDelayStepMs))
            return gif.FrameRefused() ? "clustering " + std::to_string(m + 1) + ": " + gif.Error() : gif.Error();
    }
    gif.Commit();
    return gif.Error();
}
