#include "binfixture.h"
#include "colorscale.h"
#include "frame.h"
#include "mistakemap.h"
#include "recording.h"
#include "renderer.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TRow = std::vector<uint8_t>;

// Two blobs of three points; run 0 numbers them 0 and 1, run 1 the other way round and with a
// point of the first blob in the second's cluster, run 2 splits the first blob.
const std::vector<TGraphPoint> Points{{100, 100}, {110, 100}, {100, 110}, {400, 400}, {410, 400}, {400, 410}};
const std::vector<TRow> Rows{{0, 0, 0, 1, 1, 1}, {1, 1, 0, 0, 0, 0}, {0, 1, 0, 2, 2, 2}};

// The field as drawn with cluster numbers row and the request's other parts, recorded.
std::vector<std::string> Drawn(TViewerState& state, int32_t index, std::span<const uint8_t> row,
                               std::span<const TColor> colors = {})
{
    TRecordingSurface surface;
    std::string caption;
    EXPECT_FALSE(ShowClusteringAs(state, surface, index, row, {}, caption, colors));
    return surface.Lines();
}

}  // namespace

// Which row the field shows: the labels given, the run's row renumbered to the reference, or the
// run's own when the reference does not fit it.
TEST(Frame, DrawsTheRowAskedFor)
{
    TViewerState state = MakeState(Points, Rows);
    const TRow reference = Rows[0];
    const TRow shortReference{0, 0, 1};
    const TRow labels{2, 2, 2, 3, 3, 3};
    // Run 1 matched to run 0: its cluster 1 holds two of run 0's cluster 0, its cluster 0 the
    // whole of run 0's cluster 1 and one more.
    const TRow matched{0, 0, 1, 1, 1, 1};
    struct TCase {
        const char* Name;
        std::span<const uint8_t> Labels, MatchTo;
        TRow Expected;
    };
    const std::vector<TCase> cases{
        {"own row", {}, {}, Rows[1]},
        {"matched", {}, reference, matched},
        {"reference of another length", {}, shortReference, Rows[1]},
        {"labels win over matching", labels, reference, labels},
    };
    for (const TCase& c : cases) {
        TRecordingSurface surface;
        const TFrame frame = DrawFrame(state, 1, {.Marks = {}, .Labels = c.Labels, .MatchTo = c.MatchTo}, surface);
        EXPECT_TRUE(frame.Drawn) << c.Name;
        EXPECT_EQ(frame.Caption, ShowingCaption(1, 3)) << c.Name;
        EXPECT_FALSE(frame.Mistakes) << c.Name;
        EXPECT_EQ(surface.Lines(), Drawn(state, 1, c.Expected)) << c.Name;
    }
}

// The rings come after the field, and the frame says what they mark; the bar after both,
// beneath the field.
TEST(Frame, RingsTheMistakesThenDrawsTheBarBeneath)
{
    TViewerState state = MakeState(Points, Rows);
    const TMistakeReference reference(Points, Rows[0]);
    const std::vector<TColor> colors(Points.size(), 0x123456);
    TRecordingSurface surface;
    const TFrame frame = DrawFrame(
        state, 2, {.Marks = {}, .PointColors = colors, .MistakesAgainst = &reference, .ColorBar = true}, surface);
    ASSERT_TRUE(frame.Mistakes);
    const TMistakes expected = MistakesOf(reference, Points, Rows[2]);
    EXPECT_EQ(frame.Mistakes->Crowded.size(), expected.Crowded.size());
    EXPECT_EQ(frame.Mistakes->Missing.size(), expected.Missing.size());
    ASSERT_EQ(expected.Crowded.size(), 1u);  // two centroids in the first blob

    std::vector<std::string> want = Drawn(state, 2, Rows[2], colors);
    TRecordingSurface rings;
    DrawMistakes(state, 2, reference, rings);
    TRecordingSurface bar;
    DrawColorStrip(bar, GraphHeight, StabilityLimits);
    for (const TRecordingSurface* part : {&rings, &bar})
        for (const std::string& line : part->Lines())
            want.push_back(line);
    EXPECT_EQ(surface.Lines(), want);
}

// The bitmap: the field's canvas, then the strip's, as tall as asked.
TEST(Frame, BitmapStacksTheStripBeneathTheField)
{
    TViewerState state = MakeState(Points, Rows);
    for (const bool bar : {false, true}) {
        const TFrameRequest request{.Marks = {}, .ColorBar = bar};
        const TFrameBitmap bitmap = DrawFrameBitmap(state, 0, request);
        ASSERT_EQ(bitmap.Width, GraphWidth);
        ASSERT_EQ(bitmap.Height, GraphHeight + (bar ? ColorStripHeight : 0));
        ASSERT_EQ(bitmap.Pixels.size(), std::size_t(bitmap.Width) * bitmap.Height);
        TCanvas field;
        DrawFrame(state, 0, request, field);
        TCanvas strip;
        DrawColorStrip(strip, 0, StabilityLimits);
        for (int y = 0; y < bitmap.Height; ++y)
            for (int x = 0; x < GraphWidth; ++x) {
                const uint32_t want = y < GraphHeight ? TCanvas::StoredPixel(field.Pixel(x, y))
                                                      : TCanvas::StoredPixel(strip.Pixel(x, y - GraphHeight));
                ASSERT_EQ(bitmap.Pixels[std::size_t(y) * GraphWidth + x], want) << x << "," << y << " bar " << bar;
            }
    }
}

// Nothing loaded: nothing drawn, and nothing said; a run with no row: the blank field, no rings.
TEST(Frame, NothingLoadedOrNoRow)
{
    TViewerState empty;
    TRecordingSurface surface;
    const TMistakeReference reference(Points, Rows[0]);
    const TFrame none = DrawFrame(empty, 0, {.Marks = {}, .MistakesAgainst = &reference, .ColorBar = true}, surface);
    EXPECT_FALSE(none.Drawn);
    EXPECT_TRUE(none.Caption.empty());
    EXPECT_TRUE(surface.Ops.empty());

    TViewerState state = MakeState(Points, Rows);
    TRecordingSurface blank;
    const TFrame frame = DrawFrame(state, 5, {.Marks = {}, .MistakesAgainst = &reference}, blank);
    EXPECT_TRUE(frame.Drawn);
    EXPECT_EQ(frame.Caption, ShowingCaption(5, 3));
    ASSERT_TRUE(frame.Mistakes);
    EXPECT_TRUE(frame.Mistakes->Missing.empty() && frame.Mistakes->Crowded.empty());
    TRecordingSurface cleared;
    ClearGraph(cleared);
    EXPECT_EQ(blank.Lines(), cleared.Lines());
}
