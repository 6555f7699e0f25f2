#include "field.h"

#include <algorithm>

// Scales points into the square drawing field. It finds their bounding box, fits the larger
// half-span between the margins, centres the shorter axis and flips y.
std::vector<TPointF> FitToField(const std::vector<TPointF>& points, double margin)
{
    if (points.empty())
        return {};
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const TPointF& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Halves keep the spans finite for any finite coordinates (1e308 and -1e308 included).
    const double halfX = maxX / 2 - minX / 2, halfY = maxY / 2 - minY / 2;
    const double halfSpan = std::max(halfX, halfY);
    static_assert(FieldWidth == FieldHeight, "one scale for both axes fills a square field");
    const double room = FieldWidth - 2 * margin;
    // With margin 20, x over 0..10 and y over 0..5 give perHalf 112, so x fills 20..580 and y
    // fills 160..440. When all points coincide, perHalf is 0 and every point lands at 300.
    const double perHalf = halfSpan > 0 ? room / halfSpan : 0;  // pixels per half unit
    const double offsetX = margin + (room - halfX * perHalf) / 2;
    const double offsetY = margin + (room - halfY * perHalf) / 2;
    std::vector<TPointF> fitted;
    fitted.reserve(points.size());
    for (const TPointF& p : points)
        fitted.push_back({offsetX + (p.x / 2 - minX / 2) * perHalf, offsetY + (maxY / 2 - p.y / 2) * perHalf});
    return fitted;
}
