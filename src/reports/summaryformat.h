#pragma once

// The summary as a text table, CSV or JSON.

#include "summary.h"

#include <string>

class TTextOut;

// The shortest text that reads back as the same double: every figure to its last digit.
std::string ExactText(double value);

enum class TSummaryFormat { Text, Csv, Json };
std::string FormatSummary(const TSummary& summary, TSummaryFormat format);
// The same text handed on as it is made, never held whole.
void FormatSummary(const TSummary& summary, TSummaryFormat format, TTextOut& out);
