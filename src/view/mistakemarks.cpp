#include "mistakemarks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double MarkWidth = 3;
// Beyond the reach: a point's own mark (5 pixels from its centre) and a pixel between it and the
// ring's inner edge.
constexpr double PointClearance = 5 + 1 + MarkWidth / 2;
constexpr double DashPeriod = 16;
constexpr int MinimumDashes = 6;
constexpr double DashShare = 0.6;

}  // namespace

TRing MistakeRing(const TMistakeMark& mark)
{
    TRing ring;
    ring.X = mark.X;
    ring.Y = mark.Y;
    ring.Radius = std::max(MinimumMarkRadius, mark.Reach + PointClearance);
    ring.Width = MarkWidth;
    if (mark.Kind == TMistakeMark::Missing) {
        ring.Dashes =
            std::max(MinimumDashes, static_cast<int>(std::lround(2 * std::numbers::pi * ring.Radius / DashPeriod)));
        ring.DashShare = DashShare;
        ring.Class = MissingClass;
    } else {
        ring.Class = CrowdedClass;
    }
    return ring;
}

void DrawMistakeMarks(TDrawingSurface& surface, std::span<const TMistakeMark> marks)
{
    for (const TMistakeMark& mark : marks) {
        surface.Pen.Color = mark.Kind == TMistakeMark::Missing ? MissingColor : CrowdedColor;
        surface.Ring(MistakeRing(mark));
    }
}
