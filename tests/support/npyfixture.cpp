/*
 * Serializes a TNpyFixture. Dict formats the header dict and Bytes writes the magic, version,
 * header length and header, then each value through PutElement in storage order, and finally drops
 * Cut bytes from the end. NpyMatrix flattens rows into C-order Values with a two-axis shape.
 */
#include "npyfixture.h"

#include <bit>
#include <stdexcept>

namespace {

// The element's bytes as descr stores it ("<i4", ">f8", "|u1").
void PutElement(std::vector<uint8_t>& out, const std::string& descr, double value)
{
    // descr is byte order, kind letter and size: "<f8" gives kind 'f' and size 8.
    const char kind = descr.at(1);
    const int size = std::stoi(descr.substr(2));
    uint64_t bits = 0;
    if (kind == 'f' && size == 4)
        bits = std::bit_cast<uint32_t>(static_cast<float>(value));
    else if (kind == 'f')
        bits = std::bit_cast<uint64_t>(value);
    else if (kind == 'u')
        bits = static_cast<uint64_t>(value);
    else
        bits = static_cast<uint64_t>(static_cast<int64_t>(value));
    // Big-endian for '>', otherwise little-endian: value 1 as "<i4" is 01 00 00 00, and as ">i4"
    // it is 00 00 00 01.
    for (int b = 0; b < size; ++b) {
        const int shift = 8 * (descr[0] == '>' ? size - 1 - b : b);
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

}  // namespace

std::string TNpyFixture::Dict() const
{
    std::string shape = "(";
    for (std::size_t a = 0; a < Shape.size(); ++a)
        shape += (a ? ", " : "") + std::to_string(Shape[a]);
    // A one-axis shape needs the trailing comma of a Python tuple, as in (3,).
    shape += Shape.size() == 1 ? ",)" : ")";
    return "{'descr': '" + Descr + "', 'fortran_order': " + (FortranOrder ? "True" : "False") + ", 'shape': " + shape +
           ", }";
}

std::vector<uint8_t> TNpyFixture::Bytes() const
{
    // Version 1 stores the header length in two bytes, later versions in four.
    const std::size_t lengthBytes = Major == 1 ? 2 : 4;
    std::string header = Header.value_or(Dict());
    if (!Header) {
        // 8 is the six magic bytes plus the two version bytes, and 1 is the line feed; an unpadded
        // length of 70 gets 58 spaces, making 128.
        const std::size_t unpadded = 8 + lengthBytes + header.size() + 1;
        header.append((64 - unpadded % 64) % 64, ' ');
        header += '\n';
    }
    std::vector<uint8_t> out{0x93, 'N', 'U', 'M', 'P', 'Y', static_cast<uint8_t>(Major), 0};
    for (std::size_t b = 0; b < lengthBytes; ++b)
        out.push_back(static_cast<uint8_t>(header.size() >> (8 * b)));
    out.insert(out.end(), header.begin(), header.end());
    // The checks come after the header is built but still throw before anything is returned.
    if (Shape.size() > 2)
        throw std::invalid_argument("fixtures have at most two axes");
    // An empty shape is a single element.
    const uint64_t rows = Shape.empty() ? 1 : Shape[0], columns = Shape.size() == 2 ? Shape[1] : 1;
    // Empty Values is allowed and gives a file with a header and no data.
    if (!Values.empty() && Values.size() != rows * columns)
        throw std::invalid_argument("the values do not fill the shape");
    for (uint64_t i = 0; i < Values.size(); ++i) {
        // storage position i holds element [row, column]
        const uint64_t row = FortranOrder ? i % rows : i / columns, column = FortranOrder ? i / rows : i % columns;
        PutElement(out, Descr, Values[row * columns + column]);
    }
    out.resize(out.size() - Cut);
    return out;
}

TNpyFixture NpyMatrix(const std::string& descr, const std::vector<std::vector<double>>& rows, bool fortranOrder)
{
    TNpyFixture fixture;
    fixture.Descr = descr;
    fixture.FortranOrder = fortranOrder;
    fixture.Shape = {rows.size(), rows.empty() ? 0 : rows[0].size()};
    for (const std::vector<double>& row : rows)
        fixture.Values.insert(fixture.Values.end(), row.begin(), row.end());
    return fixture;
}
