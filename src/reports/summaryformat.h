#pragma once

// The summary as a text table, CSV or JSON.

#include "summary.h"

#include <string>

enum class TSummaryFormat { Text, Csv, Json };
std::string FormatSummary(const TSummary& summary, TSummaryFormat format);
