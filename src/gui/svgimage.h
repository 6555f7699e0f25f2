#pragma once

// A drawing composed as SVG (a chart, with its text), rendered to an image by Qt's SVG renderer.

#include <QImage>

#include <string>

// The SVG at scale times the size it asks for, on white; a null image when the SVG cannot be read.
QImage SvgImage(const std::string& svg, int scale = 1);
