#pragma once

#include "mistakes.h"
#include "summary.h"
#include "viewerstate.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QModelIndex;
class QSortFilterProxyModel;
class TRunsModel;
namespace Ui {
class TRunsWindow;
}

// Which runs found the same solution, which is best and how far each is from the reference: the
// summary of the loaded file, measured on a worker thread while the figures are wanted (the
// window is shown, or the drawing's colours are matched to the reference). A file loaded while
// they are not is measured when the window is next shown. Selecting a row shows its run in the
// main window, and stepping there selects the row.
class TRunsWindow : public QWidget {
    Q_OBJECT

public:
    // Takes the measures of a file: Summarise, unless a test puts another.
    using TMeasureFunction = std::function<TSummary(const TViewerState&, const TSummaryOptions&)>;

    explicit TRunsWindow(QWidget* mainWindow);
    ~TRunsWindow() override;

    // A load begins: the work on the old file stops, and what it still sends is dropped.
    void LoadStarting();
    // The load is in: a new file, or none.
    // keepTruth: a truth chosen for the last file stays, when it fits the new one (a file of the
    // same points, chosen in the compare window).
    void SetFile(const TViewerState& state, const QString& fileName, bool keepTruth = false);
    void ClearFile();
    // Selects the row of run, the run the main window shows, without showing it again.
    void SelectRun(TRun run);
    void SetMeasureFunction(TMeasureFunction measure) { MeasureFunction_ = std::move(measure); }

    // The reference's cluster numbers, one per point, when colours are to be matched to it.
    const std::vector<uint8_t>* MatchingReference() const;
    // Every point's colour on the stability scale, when points are to be coloured by stability and
    // the measures are in.
    const std::vector<TColor>* StabilityColors() const;
    bool ColorByStability() const;
    // The truth the runs are compared with, when they are.
    const TReference* Truth() const;
    void SetColorByStability(bool on);
    const TSummary* Summary() const { return Summary_ ? &*Summary_ : nullptr; }
    // Mark Mistakes: the box, and the reference's clusters to mark against once they are known.
    // Turned on before the file is measured, it has the file measured even while the window is
    // hidden: the marks need the reference.
    bool MarkingMistakes() const;
    void SetMarkingMistakes(bool on);
    const TMistakeReference* MistakeReference() const;
    // The line that says what the drawing marks for run; none without mistakes.
    void ShowMarked(TRun run, const TMistakes* mistakes);
    bool Measuring() const { return Worker_.joinable(); }
    // The truth file's name, beside Truth(); the compare window measures against that too.
    QString TruthName() const { return TruthName_; }

signals:
    // A row was chosen: show clustering index (the viewer's Current, counted from 0).
    void RunSelected(int32_t index);
    void MatchingChanged();
    // Mark Mistakes was turned on or off.
    void MarkingChanged(bool on);
    // Color by stability was switched (the drawing's colours follow MatchingChanged).
    void ColorByStabilityChanged(bool on);
    // The measures of the current file are in.
    void Measured();
    // The reference was switched between the best run and the truth, or a new truth chosen.
    void ReferenceChanged();
    // Sent by the worker, taken on the window's thread. Only numbers cross: the worker's summary
    // is read once the worker has been joined.
    void WorkProgressed(uint64_t generation, int value, QPrivateSignal);
    void WorkDone(uint64_t generation, QPrivateSignal);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One measure: the worker's stop flag, and what it leaves: the summary, or why there is none.
    struct TJob {
        std::atomic<bool> Cancel = false;
        TSummary Summary;
        std::string Failure;
    };

    bool Wanted() const;
    void Refresh();
    void Measure();
    TSummaryOptions MeasureOptions(std::atomic<bool>& cancel);
    void StartWorker(TSummaryOptions options);
    void Stop();
    void DropFigures();
    void ShowMeasuring(bool measuring);
    void Progressed(uint64_t generation, int value);
    void Finished(uint64_t generation);
    void ShowTotals();
    // Shows the run of the table's row in the main window, unless it is shown already.
    void ShowRunOfRow(const QModelIndex& index);
    void PerSolutionToggled(bool perSolution);
    // The colour bar and the count of unstable points, while points are coloured by stability.
    void ShowStability();
    void TruthClick();
    void UpdateReference();
    bool UseTruth() const;

    std::unique_ptr<Ui::TRunsWindow> Ui_;
    TRunsModel* Model_;
    QSortFilterProxyModel* Proxy_;
    TViewerState State_;  // the rows shared with the main window's state
    QString FileName_;
    std::optional<TReference> Truth_;
    QString TruthName_;
    std::optional<TSummary> Summary_;
    QString Failure_;     // why the figures of the file could not be had
    bool Stale_ = false;  // the file's figures are still to be measured
    std::vector<uint8_t> Reference_;
    std::optional<TMistakeReference> MistakeReference_;
    TMeasureFunction MeasureFunction_;
    std::shared_ptr<TJob> Job_;
    std::vector<TColor> StabilityColors_;
    std::thread Worker_;
    // Every stop of the work starts a new generation; what a worker sends for an older one
    // (from a file since replaced, or a reference since changed) is dropped.
    uint64_t Generation_ = 0;
    std::optional<TRun> ShownRun_;  // the run the main window shows
    bool Selecting_ = false;
};
