#pragma once

// The caption a picture of one run can carry: the summary's figures for the run, as text.

#include "summary.h"

#include <cstddef>
#include <string>
#include <vector>

// The band a caption takes under a picture, at scale 1: its lines in black on white, each line
// CaptionLineHeight tall, CaptionMargin above and below and on the left.
inline constexpr int CaptionFontPixelSize = 13;
inline constexpr int CaptionLineHeight = 18;
inline constexpr int CaptionMargin = 6;
// 0 for no lines.
int CaptionBandHeight(std::size_t lines);

// Two lines:
//   "run 3 / 200   CI 2 against run 27 (lowest SSE)"
//   "missed 2, crowded 1 (3 centres)   SSE 1234.567   ARI 0.912345"
// with the SSE and the ARI as the summary's text table prints them. Empty when the summary has
// no row for the run.
std::vector<std::string> CaptionLines(const TSummary& summary, TRun run);

// The same figures as five items, for a narrow picture to set one a line: "run 3 / 200",
// "CI 2 against run 27 (lowest SSE)", "missed 2, crowded 1 (3 centres)", "SSE 1234.567",
// "ARI 0.912345".
std::vector<std::string> CaptionItems(const TSummary& summary, TRun run);

// What the runs are compared with: "the truth", "run 27 (lowest SSE)", "run 27".
std::string CaptionReference(const TSummary& summary);
