#pragma once

// Builds NumPy .npy files byte by byte for the tests and the fuzzer's seeds, laid out as NumPy
// writes them: the magic string, the version, the header's length, the dict padded with spaces
// to a multiple of 64 bytes and ended by a line feed, then the elements in storage order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TNpyFixture {
    std::string Descr = "<i8";
    bool FortranOrder = false;
    std::vector<uint64_t> Shape;
    // The elements in C order (the last index fastest), whatever order they are stored in.
    std::vector<double> Values;
    int Major = 1;
    // Written instead of the dict that Descr, FortranOrder and Shape make, when set (no padding).
    std::optional<std::string> Header;
    // Bytes left off the end of the file.
    std::size_t Cut = 0;

    std::string Dict() const;
    std::vector<uint8_t> Bytes() const;
};

// A 2-D fixture of the given rows (all of one length) in C order.
TNpyFixture NpyMatrix(const std::string& descr, const std::vector<std::vector<double>>& rows,
                      bool fortranOrder = false);
