/*
 * Keeps all clustering rows in one anonymous private mapping, so the bytes start zeroed and a
 * release is a single munmap. It also gives the viewer state its bounds-checked row lookup,
 * wrap-around stepping and fixed palette. The table's own Row and Rows check nothing;
 * TViewerState::Row is where an out-of-range or unloaded request becomes an empty span.
 */
#include "viewerstate.h"

#include <new>

#include <sys/mman.h>

namespace {

// Large tables are asked for in huge pages where the system allows it: loading 160 MB then
// takes a few hundred page faults instead of forty thousand.
constexpr std::size_t HugePage = std::size_t{2} << 20;

uint8_t* MapBytes(std::size_t size)
{
    // A table of zero bytes maps nothing, and the deleter skips unmapping a null pointer.
    if (size == 0)
        return nullptr;
    void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    // The advice is only a hint; if it fails, ordinary pages are used.
    if (size >= HugePage)
        ::madvise(bytes, size, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(bytes);
}

}  // namespace

void TClusteringTable::TUnmap::operator()(uint8_t* bytes) const
{
    if (bytes)
        ::munmap(bytes, Size);
}

TClusteringTable::TClusteringTable(std::size_t rowCount, std::size_t rowLength)
    : RowCount_(rowCount),
      RowLength_(rowLength),
      Bytes_(MapBytes(rowCount * rowLength), TUnmap{rowCount * rowLength})
{
}

std::span<const uint8_t> TClusteringTable::Row(std::size_t m) const
{
    // The caller must keep m below RowCount(); row m starts at m * RowLength.
    return {Bytes_.get() + m * RowLength_, RowLength_};
}

std::span<uint8_t> TClusteringTable::Rows(std::size_t first, std::size_t count)
{
    // Gives count whole rows as one writable span, for filling several rows at once.
    return {Bytes_.get() + first * RowLength_, count * RowLength_};
}

TViewerState::TViewerState() : Colors(MakePalette())
{
}

std::span<const uint8_t> TViewerState::Row(int32_t m) const
{
    if (!Clusterings || m < 0 || static_cast<std::size_t>(m) >= Clusterings->RowCount())
        return {};
    return Clusterings->Row(static_cast<std::size_t>(m));
}

void TViewerState::ReleaseClusterings()
{
    Clusterings.reset();
}

void TViewerState::StepBack()
{
    if (Loaded() && NClusterings == 0)
        return;
    // With NClusterings 5 and Current 0, next is -1 and wraps to 4.
    int64_t next = int64_t{Current} - 1;
    if (next < 0)
        next = int64_t{NClusterings} - 1;
    Current = static_cast<int32_t>(next);
}

void TViewerState::StepForward()
{
    if (Loaded() && NClusterings == 0)
        return;
    int64_t next = int64_t{Current} + 1;
    // With NClusterings 5 and Current 4, next is 5 and wraps to 0.
    if (next == NClusterings)
        next = 0;
    Current = static_cast<int32_t>(next);
}

std::array<TColor, PaletteSize> MakePalette()
{
    constexpr uint64_t multiplier = (uint64_t{0x15A} << 32) + 0x4E35;
    // The state always starts at 1, so every run of the viewer gets the same twenty colours.
    uint64_t state = 1;
    std::array<TColor, PaletteSize> colors{};
    for (TColor& color : colors) {
        state = state * multiplier + 1;
        // The state advances modulo 2^64, and the colour draw uses bits 32 to 62 of it.
        const uint32_t value = static_cast<uint32_t>(state >> 32) & 0x7FFFFFFF;
        // The remainder keeps each colour below 0xFFFFFF.
        color = value % 0xFFFFFF;
    }
    return colors;
}
