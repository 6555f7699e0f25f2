#pragma once

#include <QImage>
#include <QWidget>

#include "picture.h"

class TCanvas;

// Shows the canvas bitmap pixel for pixel. Shows nothing, letting the white of the scroll box
// through, until the canvas has been drawn on for the first time.
class TGraphImage : public QWidget {
    Q_OBJECT

public:
    explicit TGraphImage(QWidget* parent = nullptr);

    void SetCanvas(const TCanvas* canvas) { Canvas_ = canvas; }
    // The canvas has new content: show it from now on.
    void ShowCanvas();
    bool Showing() const { return Showing_; }
    // The shown bitmap as an image (a copy).
    QImage Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TCanvas* Canvas_ = nullptr;
    bool Showing_ = false;
};
