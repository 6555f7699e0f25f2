/*
 * Holds what one web page has open and turns each of the page's calls into a bool result plus a
 * message in Text_, with no exception reaching the caller. Load resets every derived result and
 * reads a clustering file into State_. SetTruth parses optional labels. Measure builds the
 * summary, the reference row, the mistake reference and the per-point stability colours that Draw
 * and Caption read. So the matched, mistake and stability switches, and the caption, show nothing
 * until Measure has succeeded after the latest Load. LoadPoints then MakeBatch form a separate
 * path that ends in clustering-file bytes in Batch_.
 */
#include "pagesession.h"

#include "binfile.h"
#include "caption.h"
#include "colorscale.h"
#include "imports.h"
#include "palette.h"
#include "pointsio.h"
#include "summaryformat.h"

#include <algorithm>
#include <fstream>
#include <sstream>

bool TPageSession::Load(const std::string& path)
{
    // Everything derived from the previous file is dropped first, including the truth, because its
    // length was checked against the old point count.
    Summary_.reset();
    MistakeReference_.reset();
    ReferenceRow_.clear();
    StabilityColors_.clear();
    Truth_.reset();
    State_.Current = 0;
    TQuietLoadHost host;
    const TLoadResult result = LoadBinFileFor(State_, host, path);
    if (result.Outcome == TLoadOutcome::Loaded) {
        Text_.clear();
        return true;
    }
    // On failure the partly read state is emptied, so no clusterings or point count from a failed
    // read reach Measure or Draw.
    State_.ReleaseClusterings();
    State_.NPoints = 0;
    State_.NClusterings = 0;
    Text_ = host.Message + "\n" + result.Reason;
    return false;
}

bool TPageSession::SetTruth(const std::string& text)
{
    Truth_.reset();
    if (text.empty())
        return true;
    std::istringstream in(text);
    TReference truth;
    truth.Kind = TReference::Truth;
    std::string error;
    // The label count is checked against the points of the file loaded now, so SetTruth must
    // follow Load, and a later Load drops the truth again.
    if (!ParseLabels(in, static_cast<std::size_t>(State_.NPoints), truth.Labels, error, &truth.Names)) {
        Text_ = "The truth: " + error;
        return false;
    }
    Truth_ = std::move(truth);
    return true;
}

bool TPageSession::Measure()
{
    Summary_.reset();
    MistakeReference_.reset();
    ReferenceRow_.clear();
    StabilityColors_.clear();
    if (!State_.Loaded()) {
        Text_ = "No clustering file is open.";
        return false;
    }
    TSummaryOptions options;
    if (Truth_)
        options.Reference = *Truth_;
    // Summarise refuses a truth of the wrong length, which SetTruth has already ruled out.
    Summary_ = Summarise(State_, options);
    Text_ = FormatSummary(*Summary_, TSummaryFormat::Json);
    // With no runs the JSON summary is the whole result, and the reference row, mistake reference
    // and stability colours stay empty.
    if (State_.NClusterings == 0)
        return true;
    const std::span<const TGraphPoint> points(State_.Points.data(), static_cast<std::size_t>(State_.NPoints));
    // A given truth is the reference for matching and mistakes; otherwise the summary's reference
    // run is used, and its row is copied into ReferenceRow_.
    if (Truth_) {
        ReferenceRow_ = Truth_->Labels;
        MistakeReference_.emplace(points, Truth_->Labels, Truth_->Names);
    } else {
        const std::span<const uint8_t> best = State_.Row(*Summary_->ReferenceRun);
        ReferenceRow_.assign(best.begin(), best.end());
        MistakeReference_.emplace(points, best);
    }
    // Each point's stability value maps through ScaleColor to one colour, kept in point order.
    StabilityColors_.resize(Summary_->PointStability.size());
    std::transform(Summary_->PointStability.begin(), Summary_->PointStability.end(), StabilityColors_.begin(),
                   ScaleColor);
    return true;
}

bool TPageSession::LoadPoints(const std::string& path)
{
    Points_.clear();
    std::ifstream in(path, std::ios::binary);
    std::vector<TPointF> points;
    std::string error;
    if (!in) {
        Text_ = "cannot be read";
        return false;
    }
    if (!ReadPointsFile(in, path, points, TCoordinates::Data, SIZE_MAX, error)) {
        Text_ = error;
        return false;
    }
    // Checked after reading, since the reader was given no count limit (SIZE_MAX).
    if (points.size() > static_cast<std::size_t>(MaxPoints)) {
        Text_ = std::to_string(points.size()) + " points: a clustering file holds at most " + std::to_string(MaxPoints);
        return false;
    }
    if (points.empty()) {
        Text_ = "holds no points";
        return false;
    }
    Points_ = FieldPoints(std::move(points), true);
    Text_.clear();
    return true;
}

bool TPageSession::MakeBatch(const TBatchOptions& options, const TBatchProgress& progress)
{
    Batch_.clear();
    if (Points_.empty()) {
        Text_ = "No points are open.";
        return false;
    }
    // What would throw in the generator is refused here.
    if (options.K < 1 || options.K > MaxClusterNumbers || static_cast<std::size_t>(options.K) > Points_.size()) {
        Text_ = "k = " + std::to_string(options.K) + " needs at least as many points, not " +
                std::to_string(Points_.size()) +
                (options.K > MaxClusterNumbers ? ", and at most " + std::to_string(MaxClusterNumbers) : "");
        return false;
    }
    if (options.Runs < 1 || options.Runs > static_cast<int>(MaxClusterings) || options.Swaps < 0) {
        Text_ = "the number of runs must be from 1 to " + std::to_string(MaxClusterings);
        return false;
    }
    // Every point must map to a pixel before the batch runs; drawn is used here only by
    // OrderBatch.
    std::vector<TGraphPoint> drawn(Points_.size());
    for (std::size_t j = 0; j < Points_.size(); ++j)
        if (!CoordinateToPixel(static_cast<float>(Points_[j].x), drawn[j].x) ||
            !CoordinateToPixel(static_cast<float>(Points_[j].y), drawn[j].y)) {
            Text_ = "point " + std::to_string(j + 1) + " has a coordinate beyond what the viewer can draw";
            return false;
        }
    std::vector<std::vector<uint8_t>> rows = RunBatch(Points_, options, progress);
    // No rows is taken as the progress callback having stopped the batch.
    if (rows.empty()) {
        Text_ = "Stopped.";
        return false;
    }
    OrderBatch(drawn, rows, true, false);
    Batch_ = BinFileBytes(Points_, rows);
    Text_.clear();
    return true;
}

void TPageSession::Draw(int32_t index, uint32_t switches)
{
    TFrameRequest request;
    request.Marks = {.Lines = (switches & ShowLines) != 0,
                     .Points = (switches & ShowPoints) != 0,
                     .Centers = (switches & ShowCenters) != 0,
                     .Hull = (switches & ShowHull) != 0};
    // Before Measure, the matched switch passes an empty row, and the mistakes switch is skipped
    // without a reference.
    if (switches & ShowMatched)
        request.MatchTo = ReferenceRow_;
    if (switches & ShowStability)
        request.PointColors = StabilityColors_;
    // The colour bar appears only when stability colours were passed, that is, ShowStability after
    // a successful Measure.
    request.ColorBar = !request.PointColors.empty();
    if ((switches & ShowMistakes) && MistakeReference_)
        request.MistakesAgainst = &*MistakeReference_;
    // The palette is written into State_ on every draw, so switching it takes effect on the next
    // frame.
    State_.Colors = PaletteOf((switches & ShowDistinct) ? TPaletteKind::Distinct : TPaletteKind::Standard);
    Frame_ = DrawFrameBitmap(State_, index, request);
    Text_ = Frame_.Frame.Caption;
}

void TPageSession::Caption(int32_t index)
{
    Text_.clear();
    if (!Summary_)
        return;
    // Lines are joined with newlines, with none before the first.
    for (const std::string& line : CaptionLines(*Summary_, TRun::AtIndex(index)))
        Text_ += (Text_.empty() ? "" : "\n") + line;
}
