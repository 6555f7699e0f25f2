#pragma once

// tremalux-render's --compare: several clustering files of the same points side by side, as a
// table (text, CSV, JSON) or as one chart (SVG, or PNG and the other image formats).

#include "toolsupport.h"

// The options --compare adds to tremalux-render's own (it shares --truth, --csv, --json and -o).
void AddCompareOptions(TToolCommandLine& tool);
bool CompareAsked(const TToolCommandLine& tool);
// Runs the comparison of the files named on the command line; returns the exit code (a usage
// error, a file the viewer rejects and a file that cannot be written exit from within).
int RunCompare(const TToolCommandLine& tool, int argc, char* argv[]);
