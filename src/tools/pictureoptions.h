#pragma once

// What tremalux-render's pictures can show besides the viewer's plain drawing: the palette,
// the order of the runs, a larger scale, a caption from the summary, colours matched to the
// reference, the points coloured by stability. Each mode of the tool takes them alike.

#include "palette.h"
#include "runorder.h"
#include "summary.h"
#include "toolsupport.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

struct TPictureChoices {
    TPaletteKind Palette = TPaletteKind::Standard;
    std::optional<TRunOrder> Order;
    int Scale = 1;
    bool Caption = false;
    bool Match = false;
    bool ColorByStability = false;

    // Whether the summary's figures are needed against the reference.
    bool NeedReference() const { return Caption || Match || ColorByStability || Order == TRunOrder::Ci; }
    // Whether any choice is made at all.
    bool Any() const;
};

void AddPictureChoiceOptions(TToolCommandLine& tool);
// The choices as given; a usage error for a value it does not know.
TPictureChoices ParsePictureChoices(const TToolCommandLine& tool);
// The options among them that were given, as "--caption, --scale"; empty when none was.
std::string GivenPictureChoices(const TToolCommandLine& tool);

// What the choices take from the measures: the summary against the reference, the reference's
// cluster numbers, every point's stability colour.
class TPictureFigures {
public:
    // Measures the file when the choices need it (progress shown as the summary's).
    TPictureFigures(const TViewerState& state, const TPictureChoices& choices, const TSummaryOptions& options);

    const TSummary* Summary() const { return Summary_ ? &*Summary_ : nullptr; }
    // The reference's cluster numbers a frame's colours are matched to (TFrameRequest::MatchTo)
    // when colours are matched; else empty.
    std::span<const uint8_t> MatchTo() const { return Reference_; }
    // The caption of clustering index when asked for, else none.
    std::vector<std::string> CaptionFor(int32_t index) const;
    // The same, one figure a line, without the run (a thumbnail's label says it).
    std::vector<std::string> ThumbCaptionFor(int32_t index) const;
    // The points' colours by stability when asked for, else empty.
    const std::vector<TColor>& PointColors() const { return PointColors_; }
    // indices ordered as asked (unchanged without --order).
    void Order(const TViewerState& state, std::vector<int32_t>& indices) const;

private:
    TPictureChoices Choices_;
    std::optional<TSummary> Summary_;
    std::vector<uint8_t> Reference_;
    std::vector<TColor> PointColors_;
};
