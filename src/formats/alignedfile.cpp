/*
 * Writes an aligned clustering file through a TAtomicFile, so the target changes only on Commit.
 * The file holds the given head, the clustering count in little-endian form, then each row
 * renumbered by a TAligner against the reference. Rows are aligned in parallel into one reused
 * block and written block by block. The first failed write ends the loop, and its reason is
 * returned.
 */
#include "alignedfile.h"

#include "alignment.h"
#include "atomicfile.h"
#include "binlayout.h"
#include "parallel.h"

#include <algorithm>
#include <vector>

std::string WriteAlignedFile(const std::string& path, std::span<const uint8_t> head, const TViewerState& state,
                             std::span<const uint8_t> reference, const std::function<void(int64_t, int64_t)>& progress)
{
    constexpr std::size_t BlockBytes = std::size_t{1} << 20;
    constexpr int64_t AlignChunk = 16;  // rows a worker takes at a time
    TAtomicFile out(path);
    std::vector<uint8_t> count;
    BinLayout::PutLittleEndian(count, static_cast<uint32_t>(state.NClusterings), BinLayout::ClusteringCountBytes);
    bool written = out.Write(head.data(), head.size()) && out.Write(count.data(), count.size());
    // Rows are aligned into blocks of about a megabyte, on every core, and written a block at a time.
    const std::size_t rowLength = static_cast<std::size_t>(state.NPoints);
    // With 600 points, 1048576 / 600 gives 1747 rows per block (1,048,200 bytes). The inner max
    // keeps zero-length rows from dividing by zero.
    const int32_t rowsPerBlock =
        static_cast<int32_t>(std::max<std::size_t>(1, BlockBytes / std::max<std::size_t>(1, rowLength)));
    std::vector<uint8_t> block(static_cast<std::size_t>(rowsPerBlock) * rowLength);
    const TSharing sharing{.Chunk = AlignChunk};
    // Each worker index owns its own aligner, so no aligner is used by two threads at once.
    std::vector<TAligner> aligners(static_cast<std::size_t>(sharing.Workers), TAligner(reference));  // one per worker
    for (int32_t first = 0; written && first < state.NClusterings; first += rowsPerBlock) {
        if (progress)
            progress(first, state.NClusterings);
        const int32_t rows = std::min(rowsPerBlock, state.NClusterings - first);
        // Each worker fills only the block slices of its own rows, so the shared block needs no
        // lock.
        ParallelFor(rows, sharing, [&, first](int worker, int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r)
                aligners[static_cast<std::size_t>(worker)].Align(
                    state.Row(first + static_cast<int32_t>(r)),
                    std::span(block).subspan(static_cast<std::size_t>(r) * rowLength, rowLength));
        });
        // Only the rows filled this time are written, so a shorter last block leaves out the
        // previous block's leftover bytes.
        written = out.Write(block.data(), static_cast<std::size_t>(rows) * rowLength);
    }
    if (written && progress)
        progress(state.NClusterings, state.NClusterings);
    if (written && out.Commit())
        return {};
    // After a failed write or commit, this holds the system's reason.
    return out.Error();
}
