// The generator's work alone, for counting its instructions:
//   valgrind --tool=cachegrind build-release/bin/tremalux-generator-count bounded|plain [RUNS]
// runs RUNS (default 100) of the benchmark's generator runs on one thread and prints a checksum of
// their labels (FNV-1a) and the sum of their iterations, which both kinds must give alike.

#include "generatorwork.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "bounded" && kind != "plain") {
        std::fprintf(stderr, "usage: tremalux-generator-count bounded|plain [RUNS]\n");
        return 1;
    }
    const uint64_t runs = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    uint64_t checksum = 0xCBF29CE484222325ull;
    long iterations = 0;
    for (uint64_t r = 0; r < runs; ++r) {
        const TKMeansRun run = GeneratorRun(prepared, r, kind == "plain" ? TLloyd::Plain : TLloyd::Bounded);
        for (const uint8_t label : run.Labels)
            checksum = (checksum ^ label) * 0x100000001B3ull;
        iterations += run.Iterations;
    }
    std::printf("%llu runs: labels' checksum %016llx, %ld iterations\n", static_cast<unsigned long long>(runs),
                static_cast<unsigned long long>(checksum), iterations);
    return 0;
}
