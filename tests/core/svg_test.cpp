// The drawing as SVG: one element per operation, on the viewer's pixel grid.

#include "binfixture.h"
#include "recording.h"
#include "renderer.h"
#include "svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// One clustering labels the four points 0, 1, 0, 0. Everything ShowClustering draws is recorded,
// turned into SVG, and the element kinds are read back in order.
TEST(Svg, OneElementPerOperationInDrawingOrder)
{
    TViewerState state = MakeState({{10, 20}, {100, 100}, {20, 20}, {30, 41}}, {{0, 1, 0, 0}});
    TRecordingSurface surface;
    std::string caption;
    EXPECT_FALSE(ShowClustering(state, surface, 0, {}, caption));
    const std::string svg = ToSvg(surface.Ops);
    std::vector<std::string> kinds;
    // The expected kinds come from the recorded operations with MoveTo left out, since a move
    // produces no element of its own; each LineTo becomes a line, each Rectangle a rect and each
    // Ellipse an ellipse.
    const std::regex element("<(line|rect|ellipse) ");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        kinds.push_back((*it)[1]);
    std::vector<std::string> expected;
    for (const TDrawOp& op : surface.Ops)
        if (op.Kind != TDrawOp::MoveTo)
            expected.push_back(op.Kind == TDrawOp::LineTo      ? "line"
                               : op.Kind == TDrawOp::Rectangle ? "rect"
                                                               : "ellipse");
    EXPECT_EQ(kinds, expected);
    // The frame of the 600-pixel field, from 0 to 600, starts at the centre of pixel 0 and is 599
    // wide.
    EXPECT_NE(svg.find("<rect x=\"0.5\" y=\"0.5\" width=\"599\" height=\"599\" fill=\"#FFFFFF\" stroke=\"#D0D0D0\"/>"),
              std::string::npos);
    // palette entry 0 is 0x00015A (blue 0x00, green 0x01, red 0x5A)
    EXPECT_NE(svg.find("<line x1=\"20.5\" y1=\"27.5\" x2=\"10.5\" y2=\"20.5\" stroke=\"#5A0100\"/>"),
              std::string::npos);
    // Point (100, 100) is drawn as the box 96 to 104: x = 96 + 0.5, width = 104 - 96 - 1 = 7.
    EXPECT_NE(svg.find("<rect x=\"96.5\" y=\"96.5\" width=\"7\" height=\"7\""), std::string::npos);
    // Point (10, 20) gets the box 5..15 by 15..25: the centre is the midpoint of the bounds, (10,
    // 20), and the radius is (15 - 5 - 1) / 2 = 4.5.
    EXPECT_NE(svg.find("<ellipse cx=\"10\" cy=\"20\" rx=\"4.5\" ry=\"4.5\""), std::string::npos);
}

// Pixel p is the unit square [p, p + 1): its center is p + 0.5 for negative p as well.
TEST(Svg, CoordinatesFollowThePixelMappingEverywhere)
{
    // Rectangles and ellipses take X2 and Y2 as exclusive ends. The case with X1 = -15, X2 = -5,
    // Y1 = -6, Y2 = 5 gives cx = -10, cy = -0.5, rx = 4.5 and ry = (11 - 1) / 2 = 5. The extreme
    // int32 line shows the half-pixel shift is worked out without wrapping.
    struct TCase {
        TDrawOp Op;
        const char* Element;
    };
    const TCase cases[] = {
        {{.Kind = TDrawOp::LineTo, .X1 = -2, .Y1 = -1, .X2 = 0, .Y2 = 3},
         "<line x1=\"-1.5\" y1=\"-0.5\" x2=\"0.5\" y2=\"3.5\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::LineTo, .X1 = -40000, .Y1 = 2147483647, .X2 = -2147483647 - 1, .Y2 = 31000},
         "<line x1=\"-39999.5\" y1=\"2147483647.5\" x2=\"-2147483647.5\" y2=\"31000.5\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Rectangle, .X1 = -5, .Y1 = -4, .X2 = 3, .Y2 = -2},
         "<rect x=\"-4.5\" y=\"-3.5\" width=\"7\" height=\"1\" fill=\"#000000\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Ellipse, .X1 = -15, .Y1 = -6, .X2 = -5, .Y2 = 5},
         "<ellipse cx=\"-10\" cy=\"-0.5\" rx=\"4.5\" ry=\"5\" fill=\"#000000\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Ellipse, .X1 = 999995, .Y1 = 0, .X2 = 1000005, .Y2 = 10},
         "<ellipse cx=\"1000000\" cy=\"5\" rx=\"4.5\" ry=\"4.5\" fill=\"#000000\" stroke=\"#000000\"/>"},
    };
    // Each operation is turned into SVG on its own, so each element can be matched exactly.
    for (const TCase& c : cases) {
        const std::string svg = ToSvg({c.Op});
        EXPECT_NE(svg.find(c.Element), std::string::npos) << svg;
    }
}

}  // namespace
