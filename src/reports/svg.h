#pragma once

#include "recording.h"

#include <span>
#include <string>
#include <vector>

// Text with XML's five special characters written as references.
std::string XmlEscaped(const std::string& text);

// The drawing as SVG: one element per drawing operation, in drawing order, in the canvas's
// pixel coordinates (see the README for the exact mapping). MoveTo draws nothing and has no
// element. The picture is the field's width and `height` tall.
std::string ToSvg(const std::vector<TDrawOp>& ops, int height = GraphHeight);

// The same with a caption band beneath: white, its lines as text (CaptionFontPixelSize, sans
// serif, black), as the raster pictures draw it; no lines, exactly the drawing above.
std::string ToSvg(const std::vector<TDrawOp>& ops, int height, std::span<const std::string> caption);
