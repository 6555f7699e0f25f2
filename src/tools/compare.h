#pragma once

// tremalux-render's --compare: several clustering files of the same points side by side, as a
// table (text, CSV, JSON) or as one chart (SVG, or PNG and the other image formats).

#include "toolsupport.h"

#include <vector>

// The options --compare adds to tremalux-render's own (it shares --truth, --csv, --json and -o).
void AddCompareOptions(TToolCommandLine& tool);
bool CompareAsked(const TToolCommandLine& tool);
// tremalux-render's options that --compare reads too, and those of its other modes, which do not
// go with it.
struct TCompareSharedOptions {
    const TToolOption& Truth;
    const TToolOption& Csv;
    const TToolOption& Json;
    const TToolOption& Output;
    std::vector<const TToolOption*> OtherModes;
};
// Runs the comparison of the files named on the command line; returns the exit code (a usage
// error, a file the viewer rejects and a file that cannot be written exit from within).
int RunCompare(const TToolCommandLine& tool, const TCompareSharedOptions& shared, int argc, char* argv[]);
