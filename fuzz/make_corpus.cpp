// Writes the fuzzer's seed corpus: small valid files, each limit, each failure.
//   make_corpus DIR

#include "binfixture.h"

#include <cstdio>
#include <fstream>
#include <limits>

namespace {

void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    Write(dir, "grid-12x5", GridFixture(12, 5, 4).Bytes());
    Write(dir, "grid-300x3", GridFixture(300, 3, 20).Bytes());
    Write(dir, "no-points", GridFixture(0, 3, 1).Bytes());
    Write(dir, "no-rows", GridFixture(5, 0, 1).Bytes());

    TBinFixture all;
    std::vector<uint8_t> row;
    for (int c = 0; c < 256; ++c) {
        all.Points.emplace_back(static_cast<float>(c * 2), static_cast<float>(600 - c));
        row.push_back(static_cast<uint8_t>(c));
    }
    all.Rows = {row};
    Write(dir, "every-cluster-number", all.Bytes());

    TBinFixture wide = GridFixture(6, 2, 2);
    wide.Points = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, {0, 0}, {70000, -3.7f}};
    Write(dir, "wide", wide.Bytes());

    TBinFixture gaps = GridFixture(8, 2, 1);
    gaps.Rows = {{0, 5, 0, 5, 9, 9, 9, 0}, {3, 3, 3, 3, 3, 3, 3, 3}};
    Write(dir, "gaps", gaps.Bytes());

    TBinFixture nan = GridFixture(3, 1, 2);
    nan.Points[1].second = std::numeric_limits<float>::quiet_NaN();
    Write(dir, "nan", nan.Bytes());

    TBinFixture points = TooManyPointsFixture();
    Write(dir, "n-4001", points.Bytes());
    points.RawN = 0x8000;
    Write(dir, "n-negative", points.Bytes());

    TBinFixture rows = TooManyClusteringsFixture();
    Write(dir, "m-40001", rows.Bytes());
    rows.RawM = 7;
    Write(dir, "m-short", rows.Bytes());
    return 0;
}
