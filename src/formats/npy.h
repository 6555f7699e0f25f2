#pragma once

// Reading NumPy's .npy files of plain numbers: the magic string, a version (1.0, 2.0 or 3.0), the
// header's length (2 bytes for 1.0, else 4, little-endian), the header (a Python dict literal with
// 'descr', 'fortran_order' and 'shape' and nothing else) and the elements as stored, in C or
// Fortran order. Integers of 1, 2, 4 or 8 bytes, signed or not, and floats of 4 or 8 bytes, in
// either byte order, are read; any other type (objects, text, records, booleans, complex numbers,
// half floats, times) is refused with its name.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

enum class TNpyKind { Signed, Unsigned, Float };

struct TNpyHeader {
    std::string Descr;  // as written, "<i8"
    TNpyKind Kind = TNpyKind::Signed;
    int ItemSize = 1;  // bytes
    bool BigEndian = false;
    bool FortranOrder = false;
    std::vector<uint64_t> Shape;
    uint64_t Count = 1;       // elements: the product of the shape
    uint64_t DataOffset = 0;  // where the elements start in the file

    // "(4000, 2)", "(7,)", "()"
    std::string ShapeText() const;
};

// The largest header read, as NumPy's own reader has it by default.
inline constexpr uint32_t MaxNpyHeaderLength = 10000;

// Reads the header and leaves in at the first element. Returns false with error set to the reason
// and where ("byte 8: ...", "header: ...") when the file is not one of the arrays above.
[[nodiscard]] bool ReadNpyHeader(std::istream& in, TNpyHeader& header, std::string& error);

// A whole array: the header and the elements' bytes as stored.
class TNpyArray {
public:
    TNpyHeader Header;
    std::vector<uint8_t> Data;

    // Reads the elements after ReadNpyHeader. False with error set when the file ends before the
    // last one (bytes after it are ignored, as NumPy ignores them).
    [[nodiscard]] bool ReadData(std::istream& in, std::string& error);

    // The element at storage position i as a number (integers of more than 53 bits rounded).
    double NumberAt(uint64_t i) const;
    // The element at storage position i when it is an integer that a signed 64-bit value holds.
    [[nodiscard]] bool IntegerAt(uint64_t i, int64_t& value) const;
    // The storage position of element [row, column] of a 2-D array, in either order.
    uint64_t Position(uint64_t row, uint64_t column) const;

private:
    uint64_t Bits(uint64_t i) const;
};

// Whether bytes start with NumPy's magic string.
bool HasNpyMagic(const std::string& start);
inline constexpr std::size_t NpyMagicLength = 6;
