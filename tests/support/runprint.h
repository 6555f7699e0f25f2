#pragma once

// How a failing expectation shows a run: by its number, as the reports count it.

#include "run.h"

#include <ostream>

inline void PrintTo(TRun run, std::ostream* out)
{
    *out << "run " << run.Number();
}
