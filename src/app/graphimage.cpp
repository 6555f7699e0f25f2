#include "graphimage.h"

#include "canvas.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the canvas bitmap is shown as RGBX bytes, which needs a little-endian machine");

namespace {

QImage Wrap(const TCanvas& canvas)
{
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), GraphWidth, GraphHeight,
                  GraphWidth * static_cast<int>(sizeof(TColor)), QImage::Format_RGBX8888);
}

} // namespace

TGraphImage::TGraphImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TGraphImage::ShowCanvas()
{
    Showing_ = true;
    update();
}

QImage TGraphImage::Image() const
{
    if (!Canvas_)
        return {};
    return Wrap(*Canvas_).copy();
}

void TGraphImage::paintEvent(QPaintEvent* event)
{
    if (!Showing_ || !Canvas_)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), Wrap(*Canvas_), area);
}
