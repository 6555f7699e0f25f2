#include "runswindow.h"

#include "exceptiondisplay.h"
#include "measureprogress.h"
#include "picture.h"
#include "pointsio.h"
#include "runsmodel.h"
#include "ui_runswindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>

#include <fstream>
#include <system_error>

namespace {

const char* const UnknownFailure = "an error of unknown kind";

} // namespace

TRunsWindow::TRunsWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), Ui_(std::make_unique<Ui::TRunsWindow>()), Model_(new TRunsModel(this)),
      Proxy_(new QSortFilterProxyModel(this)), MeasureFunction_(&Summarise)
{
    Ui_->setupUi(this);
    Proxy_->setSourceModel(Model_);
    Proxy_->setSortRole(TRunsModel::SortRole);
    Ui_->Table->setModel(Proxy_);
    Ui_->Table->sortByColumn(-1, Qt::AscendingOrder);
    Ui_->Table->verticalHeader()->hide();
    Ui_->Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Ui_->Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);  // SSE
    Ui_->Progress->setMaximum(TMeasureProgress::Steps);
    ShowMeasuring(false);
    setFocusProxy(Ui_->Table);

    connect(Ui_->Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!Selecting_)
                    RunHandler([this, current] { ShowRunOfRow(current); });
            });
    // A click on the current row too: a solution's row shows its first run again.
    connect(Ui_->Table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { RunHandler([this, index] { ShowRunOfRow(index); }); });
    connect(Ui_->PerSolution, &QCheckBox::toggled, this,
            [this](bool perSolution) { RunHandler([this, perSolution] { PerSolutionToggled(perSolution); }); });
    connect(Ui_->MatchColors, &QCheckBox::toggled, this, [this] { emit MatchingChanged(); });
    Ui_->StabilityBar->setPixmap(QPixmap::fromImage(StabilityBarImage()));
    ShowStability();
    connect(Ui_->ColorByStability, &QCheckBox::toggled, this, [this](bool on) {
        ShowStability();
        emit ColorByStabilityChanged(on);
        emit MatchingChanged();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this), &QShortcut::activated, Ui_->ColorByStability,
            &QCheckBox::toggle);
    connect(Ui_->MarkMistakes, &QCheckBox::toggled, this, [this](bool on) {
        RunHandler([this, on] {
            if (on && Stale_ && !Measuring())
                Measure();
            if (!on)
                Ui_->Marked->clear();
            emit MarkingChanged(on);
        });
    });
    connect(Ui_->TruthButton, &QPushButton::clicked, this, [this] { RunHandler([this] { TruthClick(); }); });
    connect(Ui_->CompareBest, &QRadioButton::toggled, this, [this] {
        RunHandler([this] {
            Refresh();
            emit ReferenceChanged();
        });
    });
    connect(this, &TRunsWindow::WorkProgressed, this, &TRunsWindow::Progressed, Qt::QueuedConnection);
    connect(this, &TRunsWindow::WorkDone, this,
            [this](uint64_t generation) { RunHandler([this, generation] { Finished(generation); }); },
            Qt::QueuedConnection);
    // Escape closes the window, and so does Ctrl+R, the key that opened it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_R)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::hide);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, Ui_->MarkMistakes,
            &QCheckBox::toggle);
}

// The table's model points into Summary_: it lets go first, before the members and then the
// child widgets go.
TRunsWindow::~TRunsWindow()
{
    Stop();
    Model_->SetSummary(nullptr);
}

void TRunsWindow::LoadStarting()
{
    Stop();
}

void TRunsWindow::SetFile(const TViewerState& state, const QString& fileName, bool keepTruth)
{
    State_ = state;
    FileName_ = QFileInfo(fileName).fileName();
    const bool wasTruth = UseTruth();
    if (!keepTruth || !Truth_ || Truth_->Labels.size() != static_cast<std::size_t>(state.NPoints)) {
        Truth_.reset();
        TruthName_.clear();
        {
            const QSignalBlocker blocker(Ui_->CompareBest);
            Ui_->CompareBest->setChecked(true);
        }
        Ui_->CompareTruth->setEnabled(false);
        if (wasTruth)
            emit ReferenceChanged();
    }
    setWindowTitle(QStringLiteral("Runs of ") + FileName_);
    Refresh();
}

void TRunsWindow::ClearFile()
{
    State_ = TViewerState();
    FileName_.clear();
    setWindowTitle(QStringLiteral("Runs"));
    Refresh();
}

bool TRunsWindow::Wanted() const
{
    return isVisible() || Ui_->MatchColors->isChecked() || Ui_->ColorByStability->isChecked() ||
           Ui_->MarkMistakes->isChecked();
}

// The figures no longer fit the file or the reference: they are measured now when they are
// wanted, else when the window is next shown.
void TRunsWindow::Refresh()
{
    Stop();
    DropFigures();
    Stale_ = State_.Loaded();
    if (Stale_ && Wanted())
        Measure();
    else
        ShowTotals();
}

// The measures of the whole file on a worker thread, against the best run or the truth; the
// table fills when they are in.
void TRunsWindow::Measure()
{
    Stale_ = false;
    ShowMeasuring(true);
    Job_ = std::make_shared<TJob>();
    StartWorker(MeasureOptions(Job_->Cancel));
    ShowTotals();
}

TSummaryOptions TRunsWindow::MeasureOptions(std::atomic<bool>& cancel)
{
    TSummaryOptions options;
    if (UseTruth())
        options.Reference = *Truth_;
    options.Cancel = &cancel;
    // Called on the worker; the bar is sent only when it moves.
    options.Progress = [this, generation = Generation_, bar = TMeasureProgress()](const char* stage, int64_t done,
                                                                                  int64_t total) mutable {
        const int before = bar.Value();
        const int value = bar.Report(stage, done, total);
        if (value != before)
            emit WorkProgressed(generation, value, QPrivateSignal());
    };
    return options;
}

void TRunsWindow::StartWorker(TSummaryOptions options)
{
    const auto work = [this, generation = Generation_, job = Job_, measure = MeasureFunction_, state = State_,
                       options = std::move(options)] {
        try {
            job->Summary = measure(state, options);
        } catch (const std::exception& error) {
            job->Failure = error.what();
        } catch (...) {
            job->Failure = UnknownFailure;
        }
        // Stopped: a newer generation follows, or the figures are no longer wanted.
        if (!job->Summary.Cancelled)
            emit WorkDone(generation, QPrivateSignal());
    };
    try {
        Worker_ = std::thread(work);
    } catch (const std::system_error& error) {
        Job_.reset();
        ShowMeasuring(false);
        Failure_ = QString::fromLocal8Bit(error.what());
    }
}

// Stops the work under way, if any; what it still sends belongs to an older generation.
void TRunsWindow::Stop()
{
    if (Job_)
        Job_->Cancel = true;
    if (Worker_.joinable())
        Worker_.join();
    Job_.reset();
    ++Generation_;
    ShowMeasuring(false);
}

// The figures go, and with them the reference the drawing's colours may be matched to and its
// mistakes marked against.
void TRunsWindow::DropFigures()
{
    Model_->SetSummary(nullptr);
    Summary_.reset();
    Failure_.clear();
    Reference_.clear();
    MistakeReference_.reset();
    Ui_->Marked->clear();
    StabilityColors_.clear();
    ShowStability();
    emit MatchingChanged();
}

void TRunsWindow::ShowMeasuring(bool measuring)
{
    if (measuring)
        Ui_->Progress->setValue(0);
    Ui_->Measuring->setVisible(measuring);
    Ui_->Progress->setVisible(measuring);
}

void TRunsWindow::Progressed(uint64_t generation, int value)
{
    if (generation == Generation_)
        Ui_->Progress->setValue(value);
}

void TRunsWindow::Finished(uint64_t generation)
{
    if (generation != Generation_)
        return;
    Worker_.join();
    const std::shared_ptr<TJob> job = std::move(Job_);
    ShowMeasuring(false);
    if (!job->Failure.empty()) {
        Failure_ = QString::fromStdString(job->Failure);
        ShowTotals();
        return;
    }
    Summary_ = std::move(job->Summary);
    UpdateReference();
    StabilityColors_ = ::StabilityColors(Summary_->PointStability);
    Model_->SetSummary(&*Summary_);
    if (ShownRun_)
        SelectRun(*ShownRun_);
    ShowTotals();
    ShowStability();
    emit Measured();
    emit MatchingChanged();
}

void TRunsWindow::UpdateReference()
{
    Reference_.clear();
    MistakeReference_.reset();
    if (!Summary_ || Summary_->Rows.empty())
        return;
    if (UseTruth()) {
        Reference_ = Truth_->Labels;
    } else {
        const std::span<const uint8_t> row = State_.Row(*Summary_->ReferenceRun);
        Reference_.assign(row.begin(), row.end());
    }
    MistakeReference_.emplace(std::span<const TGraphPoint>(State_.Points.data(), Reference_.size()), Reference_,
                              UseTruth() ? std::span<const int64_t>(Truth_->Names) : std::span<const int64_t>());
}

void TRunsWindow::ShowTotals()
{
    if (!State_.Loaded()) {
        Ui_->Totals->setText(QStringLiteral("No file loaded."));
        return;
    }
    if (!Failure_.isEmpty()) {
        Ui_->Totals->setText(QStringLiteral("The runs could not be measured: ") + Failure_);
        return;
    }
    if (!Summary_) {
        Ui_->Totals->clear();
        return;
    }
    const TSummary& s = *Summary_;
    if (s.Rows.empty()) {
        Ui_->Totals->setText(QStringLiteral("0 runs."));  // no best run, no means
        return;
    }
    Ui_->Totals->setText(QStringLiteral("%1 runs, %2 distinct solutions. Best SSE %3, found in %4 of them. "
                                        "Mean CI %5; CI = 0 in %6 % of the runs (against %7).")
                             .arg(s.Rows.size())
                             .arg(s.Groups)
                             .arg(*s.BestSse, 0, 'f', SsePlaces)
                             .arg(*s.BestFound)
                             .arg(*s.MeanCi, 0, 'f', 3)
                             .arg(100 * *s.SuccessRate, 0, 'f', 1)
                             .arg(UseTruth() ? QStringLiteral("the truth") : QStringLiteral("run %1").arg(s.ReferenceRun->Number())));
}

void TRunsWindow::ShowStability()
{
    const bool on = Ui_->ColorByStability->isChecked();
    Ui_->StabilityBar->setVisible(on);
    Ui_->UnstablePoints->setVisible(on);
    if (!Summary_ || Summary_->PointStability.empty()) {
        Ui_->UnstablePoints->clear();
        return;
    }
    const int32_t unstable = Summary_->UnstablePoints;
    Ui_->UnstablePoints->setText(QStringLiteral("%1 %2 below %3")
                                     .arg(unstable)
                                     .arg(unstable == 1 ? QStringLiteral("point") : QStringLiteral("points"))
                                     .arg(UnstableBelow));
}

bool TRunsWindow::ColorByStability() const
{
    return Ui_->ColorByStability->isChecked();
}

void TRunsWindow::SetColorByStability(bool on)
{
    Ui_->ColorByStability->setChecked(on);
}

const std::vector<TColor>* TRunsWindow::StabilityColors() const
{
    return Ui_->ColorByStability->isChecked() && !StabilityColors_.empty() ? &StabilityColors_ : nullptr;
}

const TReference* TRunsWindow::Truth() const
{
    return UseTruth() ? &*Truth_ : nullptr;
}

bool TRunsWindow::UseTruth() const
{
    return Truth_ && Ui_->CompareTruth->isChecked();
}

const std::vector<uint8_t>* TRunsWindow::MatchingReference() const
{
    return Ui_->MatchColors->isChecked() && !Reference_.empty() ? &Reference_ : nullptr;
}

bool TRunsWindow::MarkingMistakes() const
{
    return Ui_->MarkMistakes->isChecked();
}

void TRunsWindow::SetMarkingMistakes(bool on)
{
    Ui_->MarkMistakes->setChecked(on);
}

const TMistakeReference* TRunsWindow::MistakeReference() const
{
    return MarkingMistakes() && MistakeReference_ ? &*MistakeReference_ : nullptr;
}

void TRunsWindow::ShowMarked(TRun run, const TMistakes* mistakes)
{
    if (!mistakes || !Summary_) {
        Ui_->Marked->clear();
        return;
    }
    Ui_->Marked->setText(QStringLiteral("Run %1 against %2: %3 missing, %4 crowded")
                             .arg(run.Number())
                             .arg(UseTruth() ? QStringLiteral("the truth") : QStringLiteral("run %1").arg(Summary_->ReferenceRun->Number()))
                             .arg(mistakes->Missing.size())
                             .arg(mistakes->Crowded.size()));
}

void TRunsWindow::SelectRun(TRun run)
{
    ShownRun_ = run;
    const int row = Model_->RowOfRun(run);
    if (row < 0)
        return;
    const QModelIndex index = Proxy_->mapFromSource(Model_->index(row, 0));
    if (Ui_->Table->currentIndex().row() == index.row())
        return;
    Selecting_ = true;
    Ui_->Table->setCurrentIndex(index);
    Ui_->Table->scrollTo(index);
    Selecting_ = false;
}

void TRunsWindow::ShowRunOfRow(const QModelIndex& index)
{
    const std::optional<TRun> run = Model_->RunOfRow(Proxy_->mapToSource(index).row());
    if (!run || run == ShownRun_)
        return;
    ShownRun_ = run;
    emit RunSelected(run->Index());
}

void TRunsWindow::TruthClick()
{
    if (!State_.Loaded())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Truth"), QString(),
                                                      QStringLiteral("Labels (*.txt);;All files (*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    std::ifstream in(QFile::encodeName(path).toStdString());
    TReference truth;
    truth.Kind = TReference::Truth;
    std::string error = in ? "" : "cannot be read";
    if (in && ParseLabels(in, static_cast<std::size_t>(State_.NPoints), truth.Labels, error, &truth.Names))
        error.clear();
    if (!error.empty()) {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle,
                        QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromStdString(error),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Truth_ = std::move(truth);
    TruthName_ = QFileInfo(path).fileName();
    Ui_->CompareTruth->setEnabled(true);
    const bool wasTruth = Ui_->CompareTruth->isChecked();
    Ui_->CompareTruth->setChecked(true);
    if (wasTruth) {
        Refresh();
        emit ReferenceChanged();
    }
}

void TRunsWindow::PerSolutionToggled(bool perSolution)
{
    Model_->SetPerSolution(perSolution);
    if (ShownRun_)
        SelectRun(*ShownRun_);
}

void TRunsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (Stale_)
        Measure();
    Ui_->Table->setFocus();
}

// Hiding the window stops the work unless the drawing waits for it; it starts again when the
// window comes back.
void TRunsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (Measuring() && !Wanted()) {
        Stop();
        Stale_ = true;
    }
}
