#pragma once

// The caption a picture of one run can carry: the summary's figures for the run, as text.

#include "summary.h"

#include <string>
#include <vector>

// Two lines:
//   "run 3 / 200   CI 2 against run 27 (lowest SSE)"
//   "missed 2, crowded 1 (3 centres)   SSE 1234.567   ARI 0.912345"
// with the SSE and the ARI as the summary's text table prints them. Empty when the summary has
// no row for the run.
std::vector<std::string> CaptionLines(const TSummary& summary, TRun run);

// What the runs are compared with: "the truth", "run 27 (lowest SSE)", "run 27".
std::string CaptionReference(const TSummary& summary);
