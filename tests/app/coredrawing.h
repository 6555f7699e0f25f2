#pragma once

// What the core draws for a clustering, as an image to compare with what a window shows.

#include "graphimage.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QImage>
#include <QtTest>

#include <cstdint>
#include <string>
#include <vector>

// Clustering `index` of `state` drawn with `marks` on a canvas of its own.
inline QImage CoreDrawing(TViewerState state, int32_t index, const TMarks& marks)
{
    TCanvas canvas;
    std::string caption;
    QTest::qVerify(!ShowClustering(state, canvas, index, marks, caption), "drawn", "", __FILE__, __LINE__);
    return CanvasImage(canvas).copy();
}

// The image's pixels as 0xRRGGBB, row by row.
inline std::vector<uint32_t> Rgb(const QImage& image)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
    return pixels;
}
