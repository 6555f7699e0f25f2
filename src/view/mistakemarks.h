#pragma once

// Marks over a run's picture for the reference clusters the run got wrong: a ring around each,
// centred on the reference cluster's centroid and wide enough to enclose most of its points;
// dashed for a missing cluster, solid for a crowded one, and in two colours that stay apart for
// colour-blind viewers (vermillion and blue), so that either difference alone tells them apart.

#include "canvas.h"

#include <span>
#include <string_view>

struct TMistakeMark {
    enum TKind { Missing, Crowded };
    TKind Kind = Missing;
    double X = 0, Y = 0;  // the reference centroid, in pixels
    double Reach = 0;     // the distance from it within which most of the cluster's points lie
};

inline constexpr TColor MissingColor = 0x005ED5;  // #D55E00
inline constexpr TColor CrowdedColor = 0xB27200;  // #0072B2
inline constexpr std::string_view MissingClass = "missing";
inline constexpr std::string_view CrowdedClass = "crowded";

// The ring that draws a mark: radius Reach plus room for a point's own mark, at least
// MinimumMarkRadius; 3 pixels wide; a missing cluster's cut into dashes about 16 pixels apart.
inline constexpr double MinimumMarkRadius = 14;
TRing MistakeRing(const TMistakeMark& mark);

// The marks' rings in order, each in its colour; the pen is left as the last ring's.
void DrawMistakeMarks(TDrawingSurface& surface, std::span<const TMistakeMark> marks);
