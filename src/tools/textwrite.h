#pragma once

// A tool's text written as it is made: to standard output, or whole or not at all to a file.

#include "textout.h"
#include "toolsupport.h"

#include <functional>
#include <string>

// What make writes into its TTextOut, to path, or to standard output when path is empty; on a
// write error the tool exits with ExitWrite, saying why, and a file it was to replace is left as
// it was.
void WriteTextOrExit(const TToolCommandLine& tool, const std::string& path, const std::function<void(TTextOut&)>& make);
