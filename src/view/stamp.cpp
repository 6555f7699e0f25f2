/*
 * Builds a TStamp's store lists from a mark's row spans. Set resets the counters, picks one store
 * width per non-empty row from its length, lays stores from the left and adds one flush with the
 * right end when the length is no multiple. AddStore records a bitmap offset and one mask per
 * lane.
 */
#include "stamp.h"

void TStamp::AddStore(int64_t row, int64_t first, int lanes, const TMarkRow& span, int64_t rowPixels)
{
    const auto offset = static_cast<int32_t>(row * rowPixels + first);
    uint32_t* mask = nullptr;
    if (lanes == WideLanes) {
        WideOffsets_[static_cast<std::size_t>(WideCount_)] = offset;
        mask = WideMasks_.data() + static_cast<std::ptrdiff_t>(WideCount_++) * WideLanes;
    } else if (lanes == NarrowLanes) {
        NarrowOffsets_[static_cast<std::size_t>(NarrowCount_)] = offset;
        mask = NarrowMasks_.data() + static_cast<std::ptrdiff_t>(NarrowCount_++) * NarrowLanes;
    } else {
        SingleOffsets_[static_cast<std::size_t>(SingleCount_)] = offset;
        mask = SingleMasks_.data() + SingleCount_++;
    }
    for (int lane = 0; lane < lanes; ++lane) {
        const int64_t x = first + lane;
        mask[lane] = span.InnerFirst <= x && x <= span.InnerLast ? ~0u : 0u;
    }
}

void TStamp::Set(int64_t width, std::span<const TMarkRow> rows, int64_t rowPixels)
{
    Width_ = width;
    Height_ = static_cast<int64_t>(rows.size());
    WideCount_ = NarrowCount_ = SingleCount_ = 0;
    for (int64_t y = 0; y < Height_; ++y) {
        const TMarkRow& span = rows[static_cast<std::size_t>(y)];
        const int64_t count = span.Last - span.First + 1;
        // An empty row, with Last below First, gets no stores.
        if (count <= 0)
            continue;
        // A 10-pixel row from 2 to 11 takes 8-lane stores at 2 and, since 10 % 8 is 2, at 4,
        // overlapping on 4 to 9.
        const int lanes = count >= WideLanes ? WideLanes : count >= NarrowLanes ? NarrowLanes : 1;
        for (int64_t x = span.First; x + lanes <= span.Last + 1; x += lanes)
            AddStore(y, x, lanes, span, rowPixels);
        if (count % lanes != 0)
            AddStore(y, span.Last + 1 - lanes, lanes, span, rowPixels);
    }
}
