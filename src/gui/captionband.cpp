/*
 * Enlarges and captions pictures. Blocks repeats each pixel scale times on both axes. WithCaption
 * adds a white band beneath with one fixed-height row per line. DrawWrappedCaption joins the lines
 * and lets Qt wrap them inside a given box. Every size in the band is a caption.h constant
 * multiplied by scale.
 */
#include "captionband.h"

#include "caption.h"

#include <QPainter>

QImage Blocks(const QImage& image, int scale)
{
    if (scale <= 1)
        return image;
    // After the conversion, each scanline can be read as QRgb values.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage blocks(source.width() * scale, source.height() * scale, QImage::Format_RGB32);
    for (int y = 0; y < blocks.height(); ++y) {
        // Integer division picks the source pixel: with scale 3, rows 0 to 2 all copy source row
        // 0, and likewise for columns.
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y / scale));
        auto* to = reinterpret_cast<QRgb*>(blocks.scanLine(y));
        for (int x = 0; x < blocks.width(); ++x)
            to[x] = from[x / scale];
    }
    return blocks;
}

QImage WithCaption(const QImage& image, std::span<const std::string> lines, int scale, bool antialias)
{
    if (lines.empty())
        return image;
    QImage captioned(image.width(), image.height() + CaptionBandHeight(lines.size()) * scale, QImage::Format_RGB32);
    captioned.fill(Qt::white);
    QPainter painter(&captioned);
    painter.drawImage(0, 0, image);
    QFont font = painter.font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(CaptionFontPixelSize * scale);
    if (!antialias)
        font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The row for line i starts at image.height() + (CaptionMargin + i * CaptionLineHeight) *
        // scale. Its width leaves a margin on both sides.
        const QRect line(CaptionMargin * scale,
                         image.height() + (CaptionMargin + static_cast<int>(i) * CaptionLineHeight) * scale,
                         image.width() - 2 * CaptionMargin * scale, CaptionLineHeight * scale);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(lines[i]));
    }
    return captioned;
}

void DrawWrappedCaption(QPainter& painter, const QRect& box, std::span<const std::string> lines, int pixelSize)
{
    QString text;
    for (const std::string& line : lines)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(line);
    // save and restore give the caller back its font and pen.
    painter.save();
    QFont font = painter.font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}
