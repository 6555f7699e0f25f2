#pragma once

// What the web page has open: one clustering file, what its runs are compared with, its summary,
// and the drawing of one run with the switches the page shows. Errors are results: nothing here
// throws to its caller.

#include "batch.h"
#include "canvas.h"
#include "frame.h"
#include "mistakes.h"
#include "renderer.h"
#include "summary.h"
#include "viewerstate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The switches of one drawing, as bits.
enum TDrawSwitch : uint32_t {
    ShowPoints = 1u << 0,
    ShowLines = 1u << 1,
    ShowCenters = 1u << 2,
    ShowHull = 1u << 3,
    ShowMistakes = 1u << 4,
    ShowMatched = 1u << 5,
    ShowStability = 1u << 6,
    // The distinct palette instead of the standard one.
    ShowDistinct = 1u << 7,
};

class TPageSession {
public:
    // Reads the clustering file at path (through the reader the viewer uses); false with Text()
    // set to the viewer's message, a new line and the reader's reason.
    [[nodiscard]] bool Load(const std::string& path);
    // Takes the truth: one label per point, as tremalux-render --truth reads it; false with
    // Text() set to the reason. An empty text drops the truth.
    [[nodiscard]] bool SetTruth(const std::string& text);
    // Measures the runs against the truth or the best run; false with Text() set when that
    // cannot be done. Text() is then the summary as JSON.
    [[nodiscard]] bool Measure();

    // Reads the points of a batch at path: text (one "x,y" a line, as tremalux-kmeans reads them)
    // or a .npy array of shape (N, 2); false with Text() set to the reason.
    [[nodiscard]] bool LoadPoints(const std::string& path);
    int32_t PointsRead() const { return static_cast<int32_t>(Points_.size()); }
    // Runs a batch on the points read as tremalux-kmeans runs it with these options (its
    // defaults for the rest: fitted to the field, renumbered to match the best run, in run
    // order); Batch() is then the clustering file. False with Text() set to the reason, or when
    // progress stopped it.
    [[nodiscard]] bool MakeBatch(const TBatchOptions& options, const TBatchProgress& progress);
    const std::vector<uint8_t>& Batch() const { return Batch_; }

    // Draws run index (counted from 0) with the switches through the frame function every
    // picture of the program is drawn by: the field, and the stability's strip beneath it when
    // colouring by stability; Text() is the caption.
    void Draw(int32_t index, uint32_t switches);

    // The caption a picture of run index carries with --caption: the summary's figures, its lines
    // in Text() one a line; empty before the runs are measured.
    void Caption(int32_t index);

    const TViewerState& State() const { return State_; }
    // The last frame drawn: GraphWidth wide, the field's rows then the strip's.
    const TFrameBitmap& Frame() const { return Frame_; }
    const std::string& Text() const { return Text_; }

private:
    TViewerState State_;
    std::optional<TReference> Truth_;
    std::optional<TSummary> Summary_;
    std::vector<uint8_t> ReferenceRow_;
    std::optional<TMistakeReference> MistakeReference_;
    std::vector<TColor> StabilityColors_;
    TFrameBitmap Frame_;
    std::vector<TPointF> Points_;
    std::vector<uint8_t> Batch_;
    std::string Text_;
};
