/*
 * Renders SVG text onto a white RGB32 image at a whole multiple of its view box size. An
 * unreadable SVG, or an image that cannot be allocated, gives a null image.
 */
#include "svgimage.h"

#include <QPainter>
#include <QSvgRenderer>

QImage SvgImage(const std::string& svg, int scale)
{
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid())
        return {};
    QImage image(renderer.viewBox().size() * scale, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}
