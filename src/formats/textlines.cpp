/*
 * Finds the lines that carry content and tells a header from data. NextContentLine skips blank and
 * '#' lines. NextDataLine adds a single header test on the first such line. IsHeader splits a line
 * at separators and looks for any field that reads as a number.
 */
#include "textlines.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsFieldSeparator(char c)
{
    return c == ',' || c == ';' || c == '\t' || c == ' ';
}

// Whether the text is a number as strtod reads one, whole ("1", "-2.5", "1e3", "nan").
bool IsNumber(const std::string& field)
{
    char* end = nullptr;
    std::strtod(field.c_str(), &end);
    return end != field.c_str() && *end == '\0';
}

}  // namespace

bool NextContentLine(std::istream& in, std::string& line, int& number, std::size_t& first)
{
    while (std::getline(in, line)) {
        ++number;
        // The mark is removed only when number has just become 1, that is, on the first line
        // counted from zero.
        if (number == 1 && line.compare(0, std::strlen(Utf8ByteOrderMark), Utf8ByteOrderMark) == 0)
            line.erase(0, std::strlen(Utf8ByteOrderMark));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#')
            return true;
    }
    return false;
}

bool IsHeader(const std::string& line)
{
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = start;
        while (end < line.size() && !IsFieldSeparator(line[end]))
            ++end;
        // end > start skips the empty fields between adjacent separators, so "x,,y" holds x and y,
        // neither a number, and is a header.
        if (end > start && IsNumber(line.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool NextDataLine(std::istream& in, std::string& line, int& number, bool& seenContent)
{
    std::size_t first = 0;
    while (NextContentLine(in, line, number, first)) {
        // Only the first content line can be a header; seenContent is set after it either way.
        const bool header = !seenContent && IsHeader(line);
        seenContent = true;
        if (!header)
            return true;
    }
    return false;
}
