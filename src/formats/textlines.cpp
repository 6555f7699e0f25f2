#include "textlines.h"

#include <cctype>

bool NextContentLine(std::istream& in, std::string& line, int& number, std::size_t& first)
{
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#')
            return true;
    }
    return false;
}

bool StartsWithNumber(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    if (i < line.size() && line[i] == '.')
        ++i;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

bool NextDataLine(std::istream& in, std::string& line, int& number, bool& seenContent)
{
    std::size_t first = 0;
    while (NextContentLine(in, line, number, first)) {
        const bool header = !seenContent && !StartsWithNumber(line);
        seenContent = true;
        if (!header)
            return true;
    }
    return false;
}
