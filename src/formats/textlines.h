#pragma once

// What the text readers share: lines with content, and whether a line starts with a number.

#include <cstddef>
#include <istream>
#include <string>

// The next line with content: no CR at its end, not blank, not a '#' comment. number counts
// every line read; first is where the content starts.
bool NextContentLine(std::istream& in, std::string& line, int& number, std::size_t& first);

// The next line with content of a table whose first such line is skipped when it does not start
// with a number (a header); seenContent starts false.
bool NextDataLine(std::istream& in, std::string& line, int& number, bool& seenContent);

// Whether the line's first text (after blanks) is a number: a line that is not is a header.
bool StartsWithNumber(const std::string& line);
