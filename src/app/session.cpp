/*
 * Holds what the viewer has open and measures the loaded file on a worker thread against the
 * chosen reference. Every change of file or reference goes through Refresh, which stops the
 * worker, drops the figures and measures again only when Wanted says a window or a switch needs
 * them; otherwise Stale_ keeps the measure for later. The worker's progress and completion come
 * back as queued signals tagged with a generation, and Stop bumps the generation so that a late
 * signal from an older job is dropped. Finished joins the worker before reading its job, then
 * derives the reference rows, the mistake reference and the stability colours that FrameRequest
 * hands to the drawing.
 */
#include "session.h"

#include "backgroundwork.h"
#include "exceptiondisplay.h"
#include "measureprogress.h"
#include "picture.h"
#include "pointsio.h"

#include <QAction>
#include <QFileInfo>

#include <fstream>

TSession::TSession(QObject* parent)
    : QObject(parent),
      MatchColors_(Switch(QStringLiteral("Match Colors"))),
      Stability_(Switch(QStringLiteral("Color by Stability"))),
      Mistakes_(Switch(QStringLiteral("Mark Mistakes"))),
      MeasureFunction_(&Summarise)
{
    Stability_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    Mistakes_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    Mistakes_->setToolTip(
        QStringLiteral("Ring the reference's clusters the run missed (dashed) or crowded (solid); Ctrl+M"));
    connect(MatchColors_, &QAction::toggled, this, [this] { emit DrawingChanged(); });
    connect(Stability_, &QAction::toggled, this, [this](bool on) {
        emit StabilityChanged(on);
        emit DrawingChanged();
    });
    // Turning marking on may start a measure, because the marks need the reference.
    connect(Mistakes_, &QAction::toggled, this, [this](bool on) { RunHandler([this, on] { MistakesToggled(on); }); });
    // The worker emits these two signals from its own thread; queued delivery runs Progressed and
    // Finished on the session's thread, where the other members are changed.
    connect(this, &TSession::WorkProgressed, this, &TSession::Progressed, Qt::QueuedConnection);
    connect(
        this, &TSession::WorkDone, this,
        [this](uint64_t generation) { RunHandler([this, generation] { Finished(generation); }); },
        Qt::QueuedConnection);
}

TSession::~TSession()
{
    // The worker's function captures this, so the work is stopped before the session's members go.
    Stop();
}

QAction* TSession::Switch(const QString& text)
{
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    // Ctrl+T and Ctrl+M then act only in a window the action has been added to.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Turned on before the file is measured, marking has it measured even while no window shows
// the figures: the marks need the reference.
void TSession::MistakesToggled(bool on)
{
    // A job already under way is left to finish rather than started again.
    if (on && Stale_ && !Measuring())
        Measure();
    // ShownRunChanged is sent only when there was a line to clear.
    if (!on && !MarkedText_.isEmpty()) {
        MarkedText_.clear();
        emit ShownRunChanged();
    }
    emit DrawingChanged();
}

void TSession::LoadStarting()
{
    Stop();
}

void TSession::SetFile(const TViewerState& state, const QString& fileName)
{
    State_ = state;
    FileName_ = QFileInfo(fileName).fileName();
    ReferenceNote_.clear();
    // For example, a truth of 500 labels and a new file of 600 points: the truth is dropped and
    // the note names both counts.
    if (Truth_ && Truth_->Labels.size() != static_cast<std::size_t>(State_.NPoints)) {
        ReferenceNote_ = QStringLiteral("The truth %1 was dropped: it has %2 labels, %3 has %4 points.")
                             .arg(TruthName_)
                             .arg(Truth_->Labels.size())
                             .arg(FileName_)
                             .arg(State_.NPoints);
        Truth_.reset();
        TruthName_.clear();
    }
    // A Run choice is kept; UseRun ignores it while the new file has no such run, so the file is
    // then measured as with the best run.
    if (Choice_ != TReferenceChoice::Truth || !Truth_)
        Choice_ = TReferenceChoice::BestRun;
    Refresh();
}

void TSession::ClearFile()
{
    State_ = TViewerState();
    FileName_.clear();
    Refresh();
}

void TSession::SetChoice(TReferenceChoice choice)
{
    Choice_ = choice;
    Refresh();
}

void TSession::ChooseBestRun()
{
    if (Choice_ != TReferenceChoice::BestRun)
        SetChoice(TReferenceChoice::BestRun);
}

void TSession::ChooseRun(TRun run)
{
    // Choosing the run already chosen returns here, so the figures are not measured again.
    if (Choice_ == TReferenceChoice::Run && ChosenRun_ == run)
        return;
    ChosenRun_ = run;
    SetChoice(TReferenceChoice::Run);
}

void TSession::ChooseTruth()
{
    if (Truth_ && Choice_ != TReferenceChoice::Truth)
        SetChoice(TReferenceChoice::Truth);
}

std::string TSession::LoadTruth(const std::string& path, const QString& name)
{
    if (!State_.Loaded())
        return "no file is loaded";
    std::ifstream in(path);
    TReference truth;
    truth.Kind = TReference::Truth;
    // An unreadable file keeps this error; otherwise ParseLabels sets it on failure and it is
    // cleared on success.
    std::string error = in ? "" : "cannot be read";
    if (in && ParseLabels(in, static_cast<std::size_t>(State_.NPoints), truth.Labels, error, &truth.Names))
        error.clear();
    if (!error.empty())
        return error;
    // The truth is replaced only after the labels parsed, so a failed load keeps the previous
    // truth and choice.
    Truth_ = std::move(truth);
    TruthName_ = name;
    ReferenceNote_.clear();
    SetChoice(TReferenceChoice::Truth);
    return {};
}

bool TSession::UseTruth() const
{
    return Truth_ && Choice_ == TReferenceChoice::Truth;
}

bool TSession::UseRun() const
{
    // For example, run index 7 in a file of 5 clusterings is out of range, so the best run is used
    // instead.
    return Choice_ == TReferenceChoice::Run && ChosenRun_.Index() < State_.NClusterings;
}

QString TSession::ReferenceName() const
{
    if (UseTruth())
        return QStringLiteral("the truth");
    // Names the run the summary was measured against, not ChosenRun_; empty until figures are in.
    if (Summary_ && Summary_->ReferenceRun)
        return QStringLiteral("run %1").arg(Summary_->ReferenceRun->Number());
    return {};
}

bool TSession::Wanted() const
{
    return Shown_ || MatchColors_->isChecked() || Stability_->isChecked() || Mistakes_->isChecked() || CaptionWanted_;
}

void TSession::SetCaptionWanted(bool wanted)
{
    CaptionWanted_ = wanted;
    if (wanted && Stale_ && !Measuring())
        Measure();
}

void TSession::SetFiguresShown(bool shown)
{
    Shown_ = shown;
    if (shown && Stale_) {
        Measure();
    } else if (!shown && Measuring() && !Wanted()) {
        Stop();
        Stale_ = true;
        emit FiguresChanged();
    }
}

// The figures no longer fit the file or the reference: they are measured now when they are
// wanted, else when they are next wanted.
void TSession::Refresh()
{
    Stop();
    DropFigures();
    // With no file loaded there is nothing to measure, so FiguresChanged alone reports the empty
    // state.
    Stale_ = State_.Loaded();
    if (Stale_ && Wanted())
        Measure();
    else
        emit FiguresChanged();
}

// The measures of the whole file on a worker thread, against the chosen reference.
void TSession::Measure()
{
    Stale_ = false;
    emit MeasuringChanged(true);
    // Each measure gets a new job, so its Cancel flag and results belong to it alone; the worker
    // holds its own pointer to the job.
    Job_ = std::make_shared<TJob>();
    StartWorker(MeasureOptions(Job_->Cancel));
    emit FiguresChanged();
}

TSummaryOptions TSession::MeasureOptions(std::atomic<bool>& cancel)
{
    TSummaryOptions options;
    if (UseTruth()) {
        options.Reference = *Truth_;
    } else if (UseRun()) {
        options.Reference.Kind = TReference::NamedRun;
        options.Reference.Run = ChosenRun_;
    }
    options.Cancel = &cancel;
    // Called on the worker; the bar is sent only when it moves.
    options.Progress = [this, generation = Generation_, bar = TMeasureProgress()](const char* stage, int64_t done,
                                                                                  int64_t total) mutable {
        const int before = bar.Value();
        const int value = bar.Report(stage, done, total);
        // Sending only changed values keeps the queued signals few.
        if (value != before)
            emit WorkProgressed(generation, value, QPrivateSignal());
    };
    return options;
}

void TSession::StartWorker(TSummaryOptions options)
{
    // The worker works on its own copies of the state, options and measure function; it uses this
    // only to emit.
    auto work = [this, generation = Generation_, job = Job_, measure = MeasureFunction_, state = State_,
                 options = std::move(options)] {
        // FailureOf turns a throw into text; Finished treats non-empty text as the failure.
        job->Failure = FailureOf([&] { job->Summary = measure(state, options); });
        // Stopped: a newer generation follows, or the figures are no longer wanted.
        if (!job->Summary.Cancelled)
            emit WorkDone(generation, QPrivateSignal());
    };
    // When the worker cannot start, the job is dropped and measuring is reported as over.
    if (!::StartWorker(Worker_, std::move(work), Failure_)) {
        Job_.reset();
        emit MeasuringChanged(false);
    }
}

// Stops the work under way, if any; what it still sends belongs to an older generation.
void TSession::Stop()
{
    StopWorker(Job_, Worker_);
    // The generation rises even with nothing running; a job started at generation 3 sends
    // WorkDone(3), which Finished ignores once Stop has made it 4.
    ++Generation_;
    emit MeasuringChanged(false);
}

// The figures go, and with them the reference the drawing's colours may be matched to and its
// mistakes marked against.
void TSession::DropFigures()
{
    Summary_.reset();
    Failure_.clear();
    Reference_.clear();
    MistakeReference_.reset();
    StabilityColors_.clear();
    emit FiguresChanged();
    if (!MarkedText_.isEmpty()) {
        MarkedText_.clear();
        emit ShownRunChanged();
    }
    emit DrawingChanged();
}

void TSession::Progressed(uint64_t generation, int value)
{
    if (generation == Generation_)
        emit ProgressChanged(value);
}

void TSession::Finished(uint64_t generation)
{
    if (generation != Generation_)
        return;
    // Joining here makes the worker's writes to the job visible before they are read, and makes
    // Measuring false.
    Worker_.join();
    const std::shared_ptr<TJob> job = std::move(Job_);
    emit MeasuringChanged(false);
    // On failure Summary_ stays empty, as DropFigures left it.
    if (!job->Failure.empty()) {
        Failure_ = QString::fromStdString(job->Failure);
        emit FiguresChanged();
        return;
    }
    Summary_ = std::move(job->Summary);
    // UpdateReference reads Summary_, so it must follow the assignment.
    UpdateReference();
    StabilityColors_ = ::StabilityColors(Summary_->PointStability);
    emit FiguresChanged();
    emit Measured();
    emit DrawingChanged();
}

void TSession::UpdateReference()
{
    Reference_.clear();
    MistakeReference_.reset();
    // Without rows there is no reference, so colours are not matched and no mistakes are marked.
    if (!Summary_ || Summary_->Rows.empty())
        return;
    if (UseTruth()) {
        Reference_ = Truth_->Labels;
    } else {
        const std::span<const uint8_t> row = State_.Row(*Summary_->ReferenceRun);
        Reference_.assign(row.begin(), row.end());
    }
    // The points are cut to the reference's length; cluster names come only with a truth.
    MistakeReference_.emplace(std::span<const TGraphPoint>(State_.Points.data(), Reference_.size()), Reference_,
                              UseTruth() ? std::span<const int64_t>(Truth_->Names) : std::span<const int64_t>());
}

const std::vector<uint8_t>* TSession::MatchingReference() const
{
    // Null when the switch is off or nothing is measured, so the frame keeps its own colours.
    return MatchColors_->isChecked() && !Reference_.empty() ? &Reference_ : nullptr;
}

const std::vector<TColor>* TSession::StabilityColors() const
{
    return Stability_->isChecked() && !StabilityColors_.empty() ? &StabilityColors_ : nullptr;
}

const TMistakeReference* TSession::MistakeReference() const
{
    return Mistakes_->isChecked() && MistakeReference_ ? &*MistakeReference_ : nullptr;
}

TFrameRequest TSession::FrameRequest(const TMarks& marks) const
{
    TFrameRequest request;
    request.Marks = marks;
    if (const std::vector<uint8_t>* reference = MatchingReference())
        request.MatchTo = *reference;
    if (const std::vector<TColor>* colors = StabilityColors())
        request.PointColors = *colors;
    request.MistakesAgainst = MistakeReference();
    // The colour bar goes with the stability colours only.
    request.ColorBar = !request.PointColors.empty();
    return request;
}

void TSession::SetShownRun(TRun run, const TMistakes* mistakes)
{
    ShownRun_ = run;
    UpdateMarked(run, mistakes);
    emit ShownRunChanged();
}

void TSession::UpdateMarked(TRun run, const TMistakes* mistakes)
{
    // Without marked mistakes or figures the line is empty.
    if (!mistakes || !Summary_) {
        MarkedText_.clear();
        return;
    }
    MarkedText_ = QStringLiteral("Run %1 against %2: %3 missing, %4 crowded")
                      .arg(run.Number())
                      .arg(ReferenceName())
                      .arg(mistakes->Missing.size())
                      .arg(mistakes->Crowded.size());
}

void TSession::PickRun(TRun run)
{
    if (run == ShownRun_)
        return;
    // Set before emitting, so a repeated pick of the same run sends nothing.
    ShownRun_ = run;
    emit RunChosen(run.Index());
}
