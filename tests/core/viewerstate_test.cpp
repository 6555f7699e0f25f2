#include "viewerstate.h"

#include <gtest/gtest.h>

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

TEST(ViewerState, EmptyTableCountsAsLoadedAndHasNoRows)
{
    TViewerState state;
    state.Clusterings = std::make_unique<TClusteringTable>(0, 7);
    EXPECT_TRUE(state.Loaded());
    EXPECT_TRUE(state.Row(0).empty());
    EXPECT_TRUE(state.Row(-1).empty());
}
