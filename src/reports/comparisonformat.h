#pragma once

// Files compared side by side (see comparison.h) as a text table, CSV or JSON.

#include "comparison.h"
#include "summaryformat.h"

#include <string>

// truthName names the truth file when the reference is a truth.
std::string FormatComparison(const TComparison& comparison, TSummaryFormat format, const std::string& truthName = "");

// What the files were compared with: "the truth (labels.txt)", "the best run of all the files:
// run 27 of random".
std::string ComparisonReferenceText(const TComparison& comparison, const std::string& truthName);
