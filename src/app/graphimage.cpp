/*
 * Paints the canvas's bitmap onto the widget once ShowCanvas has been called, copying only the
 * exposed rectangle to the same coordinates.
 */
#include "graphimage.h"

#include "canvas.h"
#include "picture.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

TGraphImage::TGraphImage(QWidget* parent) : QWidget(parent)
{
}

void TGraphImage::ShowCanvas()
{
    if (!Showing_) {
        // From now on every pixel is the canvas's: nothing needs painting beneath it.
        Showing_ = true;
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    update();
}

QImage TGraphImage::Image() const
{
    if (!Canvas_)
        return {};
    // copy() detaches the result from the canvas, so later drawing on the canvas leaves it
    // unchanged.
    return CanvasImage(*Canvas_).copy();
}

void TGraphImage::paintEvent(QPaintEvent* event)
{
    if (!Showing_ || !Canvas_)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), CanvasImage(*Canvas_), area);
}
