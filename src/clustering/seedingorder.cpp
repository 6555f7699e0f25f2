#include "seedingorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

bool AllFinite(std::span<const TPointF> points)
{
    return std::all_of(points.begin(), points.end(),
                       [](const TPointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

TSeedingBox BoxOf(std::span<const TPointF> points, const uint32_t* begin, const uint32_t* end)
{
    TSeedingBox box{points[*begin].x, points[*begin].x, points[*begin].y, points[*begin].y};
    for (const uint32_t* p = begin; p != end; ++p) {
        box.MinX = std::min(box.MinX, points[*p].x);
        box.MaxX = std::max(box.MaxX, points[*p].x);
        box.MinY = std::min(box.MinY, points[*p].y);
        box.MaxY = std::max(box.MaxY, points[*p].y);
    }
    return box;
}

// The point numbers in [begin, end) (begin a whole number of blocks from the first) ordered so
// that each block lies close together: the range cut across its longer side, a whole number of
// blocks on the near side, until a block is left. Equal coordinates are ordered by point number,
// so which points share a block does not depend on the library.
void Arrange(std::span<const TPointF> points, uint32_t* begin, uint32_t* end)
{
    while (static_cast<std::size_t>(end - begin) > SeedingBlock) {
        const TSeedingBox box = BoxOf(points, begin, end);
        const double TPointF::*axis = box.MaxX - box.MinX >= box.MaxY - box.MinY ? &TPointF::x : &TPointF::y;
        const std::size_t count = static_cast<std::size_t>(end - begin);
        uint32_t* const cut = begin + (count / 2 + SeedingBlock - 1) / SeedingBlock * SeedingBlock;
        std::nth_element(begin, cut, end, [&](uint32_t a, uint32_t b) {
            const double ca = points[a].*axis, cb = points[b].*axis;
            return ca < cb || (ca == cb && a < b);
        });
        Arrange(points, begin, cut);
        begin = cut;
    }
}

}  // namespace

TSeedingPoints::TSeedingPoints(std::span<const TPointF> points)
    : Points(points),
      Padded((points.size() + SeedingBlock - 1) / SeedingBlock * SeedingBlock)
{
    if (points.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many points for the seeding's order");
    const std::size_t n = points.size();
    Order.resize(Padded);
    std::iota(Order.begin(), Order.end(), 0u);
    const bool finite = AllFinite(points);
    if (finite)
        Arrange(points, Order.data(), Order.data() + n);
    Place.resize(n);
    X.assign(Padded, 0.0);
    Y.assign(Padded, 0.0);
    for (std::size_t s = 0; s < n; ++s) {
        Place[Order[s]] = static_cast<uint32_t>(s);
        X[s] = points[Order[s]].x;
        Y[s] = points[Order[s]].y;
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::size_t boxes = (Blocks() + SeedingBoxVector - 1) / SeedingBoxVector * SeedingBoxVector;
    Boxes.MinX.assign(boxes, infinity);
    Boxes.MaxX.assign(boxes, -infinity);
    Boxes.MinY.assign(boxes, infinity);
    Boxes.MaxY.assign(boxes, -infinity);
    for (std::size_t b = 0; b < Blocks(); ++b) {
        const uint32_t* const first = Order.data() + b * SeedingBlock;
        const TSeedingBox box = finite ? BoxOf(points, first, Order.data() + std::min(n, (b + 1) * SeedingBlock))
                                       : TSeedingBox{-infinity, infinity, -infinity, infinity};
        Boxes.MinX[b] = box.MinX;
        Boxes.MaxX[b] = box.MaxX;
        Boxes.MinY[b] = box.MinY;
        Boxes.MaxY[b] = box.MaxY;
    }
}
