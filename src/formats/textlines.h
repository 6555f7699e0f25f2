#pragma once

// What the text readers share: lines with content, and which first line is a header.

#include <cstddef>
#include <istream>
#include <string>

// The UTF-8 byte order mark some editors put at the start of a text file.
inline constexpr char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The next line with content: no CR at its end, not blank, not a '#' comment; a byte order mark
// at the start of the stream's first line is not part of it. number counts every line read; first
// is where the content starts.
bool NextContentLine(std::istream& in, std::string& line, int& number, std::size_t& first);

// The next line with content of a table whose first such line is skipped when it is a header
// (IsHeader); seenContent starts false.
bool NextDataLine(std::istream& in, std::string& line, int& number, bool& seenContent);

// A header is a line none of whose fields (split at commas, semicolons, tabs and spaces) is a
// number: "x,y" or "run1 run2" are headers; "NA 1 1" is a line of data, and is refused as one at
// "NA", as is a line of numbers that the table cannot take.
bool IsHeader(const std::string& line);
