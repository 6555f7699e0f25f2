// ParallelFor where there are no threads (the web page's module): every chunk in turn on the
// calling thread, as worker 0.

#include "parallel.h"

#include <algorithm>

int Cores()
{
    return 1;
}

void ParallelFor(int64_t count, const TSharing& sharing, const TChunkWork& work)
{
    const int64_t chunk = std::max<int64_t>(1, sharing.Chunk);
    for (int64_t begin = 0; begin < count; begin += chunk)
        work(0, begin, std::min(count, begin + chunk));
}
