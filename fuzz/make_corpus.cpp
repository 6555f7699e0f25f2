// Writes the fuzzers' seed corpora: small valid files, each limit, each failure.
//   make_corpus BINFILE_DIR IMPORTS_DIR

#include "binfixture.h"
#include "npyfixture.h"

#include <cstdio>
#include <fstream>
#include <limits>

namespace {

// ofstream truncates any file of that name, so rerunning the tool replaces old seeds.
void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// fuzz_imports takes the number of points less one, then the axis and room for runs, then the file.
void WriteImport(const std::string& dir, const std::string& name, uint8_t points, uint8_t axisAndRoom,
                 const std::vector<uint8_t>& file)
{
    // fuzz_imports turns byte 0 back into byte % 16 + 1, so a point count from 1 to 16 survives
    // the trip. A count of 5 is stored as 4.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(points - 1), axisAndRoom};
    bytes.insert(bytes.end(), file.begin(), file.end());
    Write(dir, name, bytes);
}

std::vector<uint8_t> Text(const std::string& text)
{
    // Copies the characters as they are, with no terminator.
    return {text.begin(), text.end()};
}

void WriteImportSeeds(const std::string& dir)
{
    // Two runs of five points each. 1000 does not fit in a byte, and 3 and 7 leave gaps between
    // numbers.
    const std::vector<std::vector<double>> runs{{0, 0, 1, 1, 2}, {3, 3, 1000, 1000, 7}};
    // Decoded as in fuzz_imports, 21, 22 and 23 give axis values 0, 1 and 2, and each gives 7 % 8
    // + 1 = 8 runs of room.
    const uint8_t either = 3 * 7, rows = 3 * 7 + 1, columns = 3 * 7 + 2;  // room for 8 runs
    WriteImport(dir, "npy-c-i8", 5, either, NpyMatrix("<i8", runs).Bytes());
    // The same runs, big-endian 16-bit and in column-major order.
    WriteImport(dir, "npy-fortran-u2", 5, either, NpyMatrix(">u2", runs, true).Bytes());
    WriteImport(dir, "npy-square", 2, columns, NpyMatrix("|u1", {{0, 1}, {1, 1}}).Bytes());
    TNpyFixture version3 = NpyMatrix("<i4", runs);
    // Sets the header's major version to 3.
    version3.Major = 3;
    WriteImport(dir, "npy-version-3", 5, rows, version3.Bytes());
    WriteImport(dir, "npy-points-f4", 3, either, NpyMatrix("<f4", {{0, 1.5}, {2, 3}, {-1, 7}}).Bytes());
    // 3e300 lies beyond the range of a float.
    WriteImport(dir, "npy-points-f8-fortran", 3, either, NpyMatrix(">f8", {{0, 1}, {2, 3e300}, {4, 5}}, true).Bytes());
    TNpyFixture one;
    one.Descr = "<i2";
    // A one-dimensional array of four values, one of them negative.
    one.Shape = {4};
    one.Values = {5, 5, -1, 2};
    WriteImport(dir, "npy-one-run-noise", 4, either, one.Bytes());
    TNpyFixture cut = NpyMatrix("<i8", runs);
    cut.Cut = 5;
    WriteImport(dir, "npy-cut", 5, either, cut.Bytes());
    TNpyFixture header;
    // The header is given as text, with the shape written in the trailing-L style.
    header.Header = "{'descr': '<i4', 'fortran_order': False, 'shape': (5L,), }";
    header.Values = {0, 1, 2, 3, 4};
    header.Shape = {5};
    WriteImport(dir, "npy-old-header", 5, either, header.Bytes());
    // A comment line, then rows separated by commas and by semicolons.
    WriteImport(dir, "text-rows", 5, either, Text("# runs\n0,0,1,1,2\n3;3;9;9;7\n"));
    // A quoted header row, tab separators, CRLF line ends and spaces around one tab.
    WriteImport(dir, "text-columns-header", 3, either, Text("\"V1\"\t\"V2\"\r\n0\t1\r\n0\t1\r\n1 \t 0\r\n"));
    // An empty field between two commas.
    WriteImport(dir, "text-gap", 3, rows, Text("0,,1\n"));
    // The same kind of partition, once with its header block and once as bare numbers.
    WriteImport(dir, "pa-header", 4, either, Text("VQ PARTITIONING 1.0\n4\n-----\n1\n2\n2\n1\n"));
    WriteImport(dir, "pa-plain", 4, either, Text("3\n3\n1\n0\n"));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus BINFILE_DIR IMPORTS_DIR\n");
        return 1;
    }
    // The import seeds go to the second argument; everything after this goes to the binfile
    // directory.
    WriteImportSeeds(argv[2]);
    const std::string dir = argv[1];
    Write(dir, "grid-12x5", GridFixture(12, 5, 4).Bytes());
    Write(dir, "grid-300x3", GridFixture(300, 3, 20).Bytes());
    // These two put a zero in the first argument and in the second argument respectively.
    Write(dir, "no-points", GridFixture(0, 3, 1).Bytes());
    Write(dir, "no-rows", GridFixture(5, 0, 1).Bytes());

    TBinFixture all;
    std::vector<uint8_t> row;
    // 256 points in one row, with labels 0 to 255, so every byte value appears once as a cluster
    // number. x runs 0 to 510 and y runs 600 down to 345.
    for (int c = 0; c < 256; ++c) {
        all.Points.emplace_back(static_cast<float>(c * 2), static_cast<float>(600 - c));
        row.push_back(static_cast<uint8_t>(c));
    }
    all.Rows = {row};
    Write(dir, "every-cluster-number", all.Bytes());

    TBinFixture wide = GridFixture(6, 2, 2);
    // Coordinates at both int16 extremes, one at 70000 (beyond int16) and one that is not a whole
    // number.
    wide.Points = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, {0, 0}, {70000, -3.7f}};
    Write(dir, "wide", wide.Bytes());

    TBinFixture gaps = GridFixture(8, 2, 1);
    // Labels 0, 5 and 9 with the numbers between them unused, and a second row with a single
    // label.
    gaps.Rows = {{0, 5, 0, 5, 9, 9, 9, 0}, {3, 3, 3, 3, 3, 3, 3, 3}};
    Write(dir, "gaps", gaps.Bytes());

    TBinFixture nan = GridFixture(3, 1, 2);
    // One y coordinate is set to NaN.
    nan.Points[1].second = std::numeric_limits<float>::quiet_NaN();
    Write(dir, "nan", nan.Bytes());

    TBinFixture points = TooManyPointsFixture();
    Write(dir, "n-4001", points.Bytes());
    // The too-many-points fixture is written again with RawN replaced.
    points.RawN = 0x8000;
    Write(dir, "n-negative", points.Bytes());

    TBinFixture rows = TooManyClusteringsFixture();
    Write(dir, "m-40001", rows.Bytes());
    // The too-many-clusterings fixture is written again with RawM replaced by 7.
    rows.RawM = 7;
    Write(dir, "m-short", rows.Bytes());
    return 0;
}
