#pragma once

#include "frame.h"
#include "mistakes.h"
#include "summary.h"
#include "viewerstate.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QAction;

// What the viewer has open and measures, behind every window that shows it: a read-only copy
// of the loaded rows, the reference the runs are compared with (the best run, a truth file or a
// run), the summary measured on a worker thread, the reference's rows the drawing's colours are
// matched to, the points' stability colours and the clusters the mistakes are ringed against;
// and the switches (match colours, colour by stability, mark mistakes), each one action that
// every window showing it adds.
//
// The figures are measured while they are wanted: while a window showing them is shown, or
// while a switch that needs them is on. A file loaded while they are not is measured when they
// are next wanted.
class TSession : public QObject {
    Q_OBJECT

public:
    // Takes the measures of a file: Summarise, unless a test puts another.
    using TMeasureFunction = std::function<TSummary(const TViewerState&, const TSummaryOptions&)>;

    explicit TSession(QObject* parent = nullptr);
    ~TSession() override;

    // A load begins: the work on the old file stops, and what it still sends is dropped.
    void LoadStarting();
    // The load is in: a new file (fileName as the user gave it), or none. A truth chosen for
    // the old file stays chosen while it has a label for each point of the new one; else it is
    // dropped, and ReferenceNote says why.
    void SetFile(const TViewerState& state, const QString& fileName);
    void ClearFile();
    const TViewerState& State() const { return State_; }
    // The file's name without its folder; empty when none is loaded.
    const QString& FileName() const { return FileName_; }

    // What the runs are compared with. A run's choice takes effect while the file has that run;
    // the truth's while a truth is loaded.
    enum class TReferenceChoice { BestRun, Truth, Run };
    TReferenceChoice ReferenceChoice() const { return Choice_; }
    void ChooseBestRun();
    void ChooseRun(TRun run);
    // Reads a truth file (path as the system names it) for the loaded file and compares with it;
    // returns why it cannot be used, else "".
    [[nodiscard]] std::string LoadTruth(const std::string& path, const QString& name);
    bool HasTruth() const { return Truth_.has_value(); }
    // The truth the runs are compared with, when they are.
    const TReference* Truth() const { return UseTruth() ? &*Truth_ : nullptr; }
    void ChooseTruth();
    // The truth file's name, as LoadTruth was given it.
    const QString& TruthName() const { return TruthName_; }
    // Why the truth chosen before was dropped; empty when it was not.
    const QString& ReferenceNote() const { return ReferenceNote_; }
    // "the truth" or "run N", as the figures name their reference.
    QString ReferenceName() const;

    const TSummary* Summary() const { return Summary_ ? &*Summary_ : nullptr; }
    // Why the figures of the file could not be had; empty when they could.
    const QString& Failure() const { return Failure_; }
    bool Measuring() const { return Worker_.joinable(); }
    void SetMeasureFunction(TMeasureFunction measure) { MeasureFunction_ = std::move(measure); }
    // A window that shows the figures was shown or hidden: while one is shown they are
    // measured; hidden, the work stops unless a switch waits for it.
    void SetFiguresShown(bool shown);
    // The caption's figures are wanted (or no longer): while they are, the file is measured with
    // no window showing the figures.
    void SetCaptionWanted(bool wanted);

    // The switches, checkable; Ctrl+T and Ctrl+M for the last two.
    QAction* MatchColorsAction() const { return MatchColors_; }
    QAction* StabilityAction() const { return Stability_; }
    QAction* MistakesAction() const { return Mistakes_; }
    // The reference's cluster numbers, one per point, when colours are matched to it.
    const std::vector<uint8_t>* MatchingReference() const;
    // Every point's colour on the stability scale, when points are coloured by stability and the
    // measures are in.
    const std::vector<TColor>* StabilityColors() const;
    // The reference's clusters to ring the mistakes against, when mistakes are marked and the
    // reference is known.
    const TMistakeReference* MistakeReference() const;
    // What a frame of the viewer shows with these marks: the colours matched, by stability, the
    // mistakes ringed, as the switches say; the colour bar with the stability colours.
    TFrameRequest FrameRequest(const TMarks& marks) const;

    // The main window shows run, with these mistakes ringed (none when not marked).
    void SetShownRun(TRun run, const TMistakes* mistakes);
    std::optional<TRun> ShownRun() const { return ShownRun_; }
    // The line that says what the drawing rings; empty without mistakes.
    const QString& MarkedText() const { return MarkedText_; }
    // A window picked run to be shown: RunChosen follows unless it is shown already.
    void PickRun(TRun run);

signals:
    // What a frame shows has changed: the drawing is to be drawn again.
    void DrawingChanged();
    // The file, the reference or the figures changed (in, dropped, failed, measuring).
    void FiguresChanged();
    // The measures of the current file are in.
    void Measured();
    void MeasuringChanged(bool measuring);
    // The measure's progress, 0 to TMeasureProgress::Steps.
    void ProgressChanged(int value);
    void StabilityChanged(bool on);
    // The shown run or the line of its mistakes changed.
    void ShownRunChanged();
    // Show clustering index (the viewer's Current, counted from 0).
    void RunChosen(int32_t index);
    // Sent by the worker, taken on the session's thread. Only numbers cross: the worker's
    // summary is read once the worker has been joined.
    void WorkProgressed(uint64_t generation, int value, QPrivateSignal);
    void WorkDone(uint64_t generation, QPrivateSignal);

private:
    // One measure: the worker's stop flag, and what it leaves: the summary, or why there is none.
    struct TJob {
        std::atomic<bool> Cancel = false;
        TSummary Summary;
        std::string Failure;
    };

    QAction* Switch(const QString& text);
    void MistakesToggled(bool on);
    bool Wanted() const;
    void Refresh();
    void Measure();
    TSummaryOptions MeasureOptions(std::atomic<bool>& cancel);
    void StartWorker(TSummaryOptions options);
    void Stop();
    void DropFigures();
    void Progressed(uint64_t generation, int value);
    void Finished(uint64_t generation);
    void UpdateReference();
    void UpdateMarked(TRun run, const TMistakes* mistakes);
    bool UseTruth() const;
    bool UseRun() const;
    void SetChoice(TReferenceChoice choice);

    QAction* MatchColors_;
    QAction* Stability_;
    QAction* Mistakes_;
    TViewerState State_;  // the rows shared with the main window's state
    QString FileName_;
    TReferenceChoice Choice_ = TReferenceChoice::BestRun;
    TRun ChosenRun_ = TRun::AtIndex(0);
    std::optional<TReference> Truth_;
    QString TruthName_;
    QString ReferenceNote_;
    std::optional<TSummary> Summary_;
    QString Failure_;
    bool Stale_ = false;  // the file's figures are still to be measured
    bool Shown_ = false;  // a window showing the figures is shown
    bool CaptionWanted_ = false;
    std::vector<uint8_t> Reference_;
    std::optional<TMistakeReference> MistakeReference_;
    std::vector<TColor> StabilityColors_;
    TMeasureFunction MeasureFunction_;
    std::shared_ptr<TJob> Job_;
    std::thread Worker_;
    // Every stop of the work starts a new generation; what a worker sends for an older one
    // (from a file since replaced, or a reference since changed) is dropped.
    uint64_t Generation_ = 0;
    std::optional<TRun> ShownRun_;
    QString MarkedText_;
};
