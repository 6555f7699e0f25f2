/*
 * Reads the picture choices that every picture mode of tremalux-render takes, and measures what
 * those choices need. ParsePictureChoices turns the options into a TPictureChoices and rejects any
 * name it does not know. AddPictureChoiceOptions and GivenPictureChoices both walk the same option
 * array. TPictureFigures is built once the clustering file is loaded. It runs the summary at most
 * once, and only when a choice needs the reference. It keeps the summary, the reference's cluster
 * numbers for matching colours and each point's stability colour. CaptionFor, ThumbCaptionFor and
 * Order then read only that stored state.
 */
#include "pictureoptions.h"

#include "caption.h"
#include "captionband.h"
#include "colorscale.h"

#include <algorithm>
#include <array>

namespace Option {

const TToolOption Palette("palette",
                          "The clusters' colours: standard (the viewer's, the default) or distinct (twenty colours "
                          "told apart, also with a red-green deficiency).",
                          "NAME");
const TToolOption Order("order",
                        "With --sheet and --animate: the runs in file order (the default), by SSE best first (sse) "
                        "or by CI against the reference worst first (ci).",
                        "file|sse|ci");
const TToolOption Scale("scale",
                        "Every pixel of an image (not SVG) as an N x N block, N from 1 to 4, captions drawn at that "
                        "size.",
                        "N");
const TToolOption Caption("caption",
                          "Beneath each picture: the run, its CI against the reference, the clusters it missed and "
                          "crowded, its SSE and ARI, and the reference, as the summary gives them.");
const TToolOption Match("match",
                        "Colours matched to the reference, as the viewer's Match colors draws them; the file is not "
                        "changed.");
const TToolOption ColorBy("color-by",
                          "stability: every point in the colour of its stability, as the viewer's Color by Stability "
                          "draws it.",
                          "stability");

// The one list of the choices' options. Registering them and naming the given ones both iterate
// it, so an option added here is handled by both. The array's size must match the count of
// pointers.
const std::array<const TToolOption*, 6> All{&Palette, &Order, &Scale, &Caption, &Match, &ColorBy};

}  // namespace Option

// True when any field differs from its default. Order is optional, so "--order file" counts as a
// choice even though file order is also what happens without it.
bool TPictureChoices::Any() const
{
    return Palette != TPaletteKind::Standard || Order || Scale != 1 || Caption || Match || ColorByStability;
}

void AddPictureChoiceOptions(TToolCommandLine& tool)
{
    for (const TToolOption* option : Option::All)
        tool.Add(*option);
}

TPictureChoices ParsePictureChoices(const TToolCommandLine& tool)
{
    TPictureChoices choices;
    if (tool.IsSet(Option::Palette)) {
        const std::optional<TPaletteKind> palette = PaletteNamed(tool.Text(Option::Palette));
        // PaletteNamed gives no value for a name it does not know, and the unknown name becomes a
        // usage error.
        if (!palette)
            tool.UsageError("unknown palette '" + tool.Text(Option::Palette) + "' (standard or distinct)");
        choices.Palette = *palette;
    }
    if (tool.IsSet(Option::Order)) {
        choices.Order = RunOrderNamed(tool.Text(Option::Order));
        // An empty Order after the lookup means the name was not recognised; when --order is not
        // given, Order stays empty.
        if (!choices.Order)
            tool.UsageError("unknown order '" + tool.Text(Option::Order) + "' (file, sse or ci)");
    }
    if (tool.IsSet(Option::Scale))
        choices.Scale = static_cast<int>(tool.Number(Option::Scale, "the scale", MinPictureScale, MaxPictureScale));
    choices.Caption = tool.IsSet(Option::Caption);
    choices.Match = tool.IsSet(Option::Match);
    if (tool.IsSet(Option::ColorBy)) {
        // "stability" is the only value accepted; any other word is a usage error rather than
        // being ignored.
        if (tool.Text(Option::ColorBy) != "stability")
            tool.UsageError("unknown colouring '" + tool.Text(Option::ColorBy) + "' (stability)");
        choices.ColorByStability = true;
    }
    return choices;
}

std::string GivenPictureChoices(const TToolCommandLine& tool)
{
    std::string given;
    // Flags come out in the array's order, not the command line's: "--scale 2 --palette distinct"
    // gives "--palette, --scale".
    for (const TToolOption* option : Option::All)
        if (tool.IsSet(*option))
            given += (given.empty() ? "" : ", ") + option->Flag();
    return given;
}

TPictureFigures::TPictureFigures(const TViewerState& state, const TPictureChoices& choices,
                                 const TSummaryOptions& options)
    : Choices_(choices)
{
    // No summary is made when no choice needs the reference, or when there are no runs to
    // summarise. Summary_ then stays empty, captions come out empty, and Order falls back to
    // RunSses.
    if (!choices.NeedReference() || state.NClusterings == 0)
        return;
    // A copy of the options, so that per-point stability is measured only when the points are to
    // be coloured by it.
    TSummaryOptions measure = options;
    measure.PointStability = choices.ColorByStability;
    Summary_ = Summarise(state, measure);
    EndProgress();
    if (choices.Match) {
        // When the reference is a run, its row of the file is copied. Otherwise the truth's labels
        // from the options are copied.
        if (Summary_->ReferenceRun) {
            const std::span<const uint8_t> row = state.Row(*Summary_->ReferenceRun);
            Reference_.assign(row.begin(), row.end());
        } else {
            Reference_ = options.Reference.Labels;
        }
    }
    if (choices.ColorByStability) {
        PointColors_.resize(Summary_->PointStability.size());
        // Each point's stability is mapped through ScaleColor, one colour per stability value in
        // the same order.
        std::ranges::transform(Summary_->PointStability, PointColors_.begin(), ScaleColor);
    }
}

std::vector<std::string> TPictureFigures::CaptionFor(int32_t index) const
{
    if (!Choices_.Caption || !Summary_)
        return {};
    return CaptionLines(*Summary_, TRun::AtIndex(index));
}

std::vector<std::string> TPictureFigures::ThumbCaptionFor(int32_t index) const
{
    if (!Choices_.Caption || !Summary_)
        return {};
    std::vector<std::string> items = CaptionItems(*Summary_, TRun::AtIndex(index));
    // The first caption item is the run itself, which the thumbnail's label already shows. The
    // emptiness check keeps erase from running on an empty vector.
    if (!items.empty())
        items.erase(items.begin());
    return items;
}

void TPictureFigures::Order(const TViewerState& state, std::vector<int32_t>& indices) const
{
    // Without --order the indices stay exactly as listed. With "--order file" they go through
    // OrderRuns with no figures.
    if (!Choices_.Order || *Choices_.Order == TRunOrder::File) {
        if (Choices_.Order)
            OrderRuns(indices, TRunOrder::File, {}, {});
        return;
    }
    std::vector<double> sses;
    std::vector<int> cis;
    // The summary gives one SSE and one CI per run. Without a summary, for example with --order
    // sse alone, only the SSEs are measured and cis stays empty.
    if (Summary_) {
        for (const TClusteringFigures& row : Summary_->Rows) {
            sses.push_back(row.Sse);
            cis.push_back(row.Ci);
        }
    } else {
        sses = RunSses(state);
    }
    OrderRuns(indices, *Choices_.Order, sses, cis);
}
