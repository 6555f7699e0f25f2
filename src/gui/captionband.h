#pragma once

// Pictures made larger and captioned: every pixel as an N x N block, and the caption's lines in a
// band beneath, drawn at the picture's scale.

#include <QImage>

#include <span>
#include <string>

class QPainter;
class QRect;

inline constexpr int MinPictureScale = 1;
inline constexpr int MaxPictureScale = 4;

// Every pixel of image as a scale x scale block.
QImage Blocks(const QImage& image, int scale);

// image with a white band of CaptionBandHeight(lines) * scale beneath, the lines in it at
// CaptionFontPixelSize * scale. Without antialiasing the text is black on white only (a GIF frame
// keeps to few colours); image itself when there are no lines.
QImage WithCaption(const QImage& image, std::span<const std::string> lines, int scale, bool antialias = true);

// The lines in box, in black at pixelSize, each wrapped at word gaps to box's width.
void DrawWrappedCaption(QPainter& painter, const QRect& box, std::span<const std::string> lines, int pixelSize);
