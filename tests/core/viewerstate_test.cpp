/*
 * Checks the viewer state apart from any file: the colour palette is fixed and rebuilt the same
 * way each time, a fresh state holds nothing, and dropping the clusterings table leaves the counts
 * alone. Whether a state counts as loaded depends only on a table being attached, not on how many
 * rows it has. The stepping test covers both cases: with a table, the current clustering wraps
 * within the count; without one, the step follows the plain rule and must not overflow, even when
 * a rejected count has been stored as a negative number.
 */
#include "viewerstate.h"

#include <gtest/gtest.h>

// The fixed entries are checked once; a second call and a default-built state must then give the
// same whole palette.
TEST(Palette, FixedEntriesAndSameOnEveryRun)
{
    const auto colors = MakePalette();
    EXPECT_EQ(colors[0], 0x00015Au);
    EXPECT_EQ(colors[1], 0xD3689Eu);
    EXPECT_EQ(colors[2], 0xAC15E8u);  // needs the 31-bit mask
    EXPECT_EQ(colors[19], 0xC27811u);
    EXPECT_EQ(MakePalette(), colors);
    EXPECT_EQ(TViewerState().Colors, colors);
}

// Points is a fixed array rather than a vector, so every slot is checked to be zero, not just the
// first NPoints.
TEST(ViewerState, StartsEmptyAndZeroed)
{
    const TViewerState state;
    EXPECT_FALSE(state.Loaded());
    EXPECT_EQ(state.Current, 0);
    EXPECT_EQ(state.NPoints, 0);
    EXPECT_EQ(state.NClusterings, 0);
    EXPECT_EQ(state.NCenters, 0);
    for (const TGraphPoint& p : state.Points) {
        ASSERT_EQ(p.x, 0);
        ASSERT_EQ(p.y, 0);
    }
}

// Releasing drops only the table, so Loaded turns false while NPoints, NClusterings, Current and
// NCenters keep their values; a second release must change nothing.
TEST(ViewerState, ReleaseKeepsCountsAndIsIdempotent)
{
    TViewerState state;
    state.Clusterings = std::make_unique<TClusteringTable>(3, 2);
    state.NPoints = 2;
    state.NClusterings = 3;
    state.Current = 2;
    state.NCenters = 5;
    state.ReleaseClusterings();
    state.ReleaseClusterings();
    EXPECT_FALSE(state.Loaded());
    EXPECT_EQ(state.NPoints, 2);
    EXPECT_EQ(state.NClusterings, 3);
    EXPECT_EQ(state.Current, 2);
    EXPECT_EQ(state.NCenters, 5);
}

// A table of 0 rows is still an attached table, so the state counts as loaded; Row then gives an
// empty span both for index 0 and for the negative index -1.
TEST(ViewerState, EmptyTableCountsAsLoadedAndHasNoRows)
{
    TViewerState state;
    state.Clusterings = std::make_unique<TClusteringTable>(0, 7);
    EXPECT_TRUE(state.Loaded());
    EXPECT_TRUE(state.Row(0).empty());
    EXPECT_TRUE(state.Row(-1).empty());
}

// Loaded says whether a table with Clusterings rows is attached before the steps. AfterBack and
// AfterForward are what Current must be after one StepBack or one StepForward from Current.
struct TStepCase {
    const char* Name;
    bool Loaded;
    int32_t Clusterings;
    int32_t Current;
    int32_t AfterBack;
    int32_t AfterForward;
};

// Without a table, the expected values follow 32-bit unsigned wraparound: with a count of 0,
// stepping back from 0 gives -1; with a count of 2^31, stored as Min, it gives Max. Stepping
// forward from Max gives Min, the bit pattern of 2^31.
TEST(ViewerState, StepsWrapAroundWithoutOverflow)
{
    constexpr int32_t Min = INT32_MIN, Max = INT32_MAX;
    const TStepCase cases[] = {
        {.Name = "middle", .Loaded = true, .Clusterings = 5, .Current = 2, .AfterBack = 1, .AfterForward = 3},
        {.Name = "first", .Loaded = true, .Clusterings = 5, .Current = 0, .AfterBack = 4, .AfterForward = 1},
        {.Name = "last", .Loaded = true, .Clusterings = 5, .Current = 4, .AfterBack = 3, .AfterForward = 0},
        {.Name = "one clustering", .Loaded = true, .Clusterings = 1, .Current = 0, .AfterBack = 0, .AfterForward = 0},
        {.Name = "largest file",
         .Loaded = true,
         .Clusterings = 40000,
         .Current = 39999,
         .AfterBack = 39998,
         .AfterForward = 0},
        // A loaded file of no clusterings stays on its blank field.
        {.Name = "no clusterings", .Loaded = true, .Clusterings = 0, .Current = 0, .AfterBack = 0, .AfterForward = 0},
        // Nothing loaded: the plain rule, as before any file.
        {.Name = "before any file",
         .Loaded = false,
         .Clusterings = 0,
         .Current = 0,
         .AfterBack = -1,
         .AfterForward = 1},
        // A rejected count of 2^31 or more is negative; the step must not overflow.
        {.Name = "rejected 2^31",
         .Loaded = false,
         .Clusterings = Min,
         .Current = 0,
         .AfterBack = Max,
         .AfterForward = 1},
        {.Name = "rejected, at the top",
         .Loaded = false,
         .Clusterings = Min,
         .Current = Max,
         .AfterBack = Max - 1,
         .AfterForward = Min},
        {.Name = "rejected 2^32 - 1",
         .Loaded = false,
         .Clusterings = -1,
         .Current = -1,
         .AfterBack = -2,
         .AfterForward = 0},
    };
    // Each case starts from a fresh state, and Current is reset between the two steps, so both
    // StepBack and StepForward begin from the same place.
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewerState state;
        // A table is attached only for loaded cases, because a negative count cast to size_t would
        // ask for an enormous table.
        if (c.Loaded)
            state.Clusterings = std::make_unique<TClusteringTable>(static_cast<std::size_t>(c.Clusterings), 3);
        state.NClusterings = c.Clusterings;
        state.Current = c.Current;
        state.StepBack();
        EXPECT_EQ(state.Current, c.AfterBack);
        state.Current = c.Current;
        state.StepForward();
        EXPECT_EQ(state.Current, c.AfterForward);
    }
}
