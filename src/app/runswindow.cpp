#include "runswindow.h"

#include "exceptiondisplay.h"
#include "pointsio.h"
#include "runsmodel.h"
#include "ui_runswindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>

#include <fstream>

namespace {

// The worker reports progress in thousandths; the bar moves only when they change.
constexpr int ProgressSteps = 1000;

} // namespace

TRunsWindow::TRunsWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), Ui_(std::make_unique<Ui::TRunsWindow>()), Model_(new TRunsModel(this)),
      Proxy_(new QSortFilterProxyModel(this))
{
    Ui_->setupUi(this);
    Proxy_->setSourceModel(Model_);
    Proxy_->setSortRole(TRunsModel::SortRole);
    Ui_->Table->setModel(Proxy_);
    Ui_->Table->sortByColumn(-1, Qt::AscendingOrder);
    Ui_->Table->verticalHeader()->hide();
    Ui_->Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Ui_->Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);  // SSE
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
    setFocusProxy(Ui_->Table);

    connect(Ui_->Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunHandler([this] { RowChosen(); }); });
    connect(Ui_->PerSolution, &QCheckBox::toggled, this, [this](bool perSolution) {
        RunHandler([this, perSolution] {
            Model_->SetPerSolution(perSolution);
            emit Measured();
        });
    });
    connect(Ui_->MatchColors, &QCheckBox::toggled, this, [this] { emit MatchingChanged(); });
    connect(Ui_->MarkMistakes, &QCheckBox::toggled, this, [this](bool on) {
        RunHandler([this, on] {
            if (on && State_.Loaded() && !Summary_ && !Worker_.joinable())
                Measure();
            if (!on)
                Ui_->Marked->clear();
            emit MarkingChanged(on);
        });
    });
    connect(Ui_->TruthButton, &QPushButton::clicked, this, [this] { RunHandler([this] { TruthClick(); }); });
    connect(Ui_->CompareBest, &QRadioButton::toggled, this, [this] { RunHandler([this] { Measure(); }); });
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
    Cancel();
    Model_->SetSummary(nullptr);
}

void TRunsWindow::SetFile(const TViewerState& state, const QString& fileName)
{
    State_ = state;
    FileName_ = QFileInfo(fileName).fileName();
    Truth_.reset();
    {
        const QSignalBlocker blocker(Ui_->CompareBest);
        Ui_->CompareBest->setChecked(true);
    }
    Ui_->CompareTruth->setEnabled(false);
    setWindowTitle(QStringLiteral("Runs of ") + FileName_);
    Measure();
}

void TRunsWindow::ClearFile()
{
    Cancel();
    Model_->SetSummary(nullptr);
    State_ = TViewerState();
    FileName_.clear();
    Summary_.reset();
    Reference_.clear();
    MistakeReference_.reset();
    Ui_->Marked->clear();
    setWindowTitle(QStringLiteral("Runs"));
    ShowTotals();
    emit MatchingChanged();
}

void TRunsWindow::Cancel()
{
    if (CancelFlag_)
        CancelFlag_->store(true);
    if (Worker_.joinable())
        Worker_.join();
    CancelFlag_.reset();
    ++Job_;
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
}

// The measures of the whole file on a worker thread, against the best run or the truth; the
// table fills when they are in. Anything earlier is stopped first.
void TRunsWindow::Measure()
{
    Cancel();
    Model_->SetSummary(nullptr);
    Summary_.reset();
    Reference_.clear();
    MistakeReference_.reset();
    Ui_->Marked->clear();
    emit MatchingChanged();
    if (!State_.Loaded()) {
        ShowTotals();
        return;
    }
    Ui_->Totals->setText(QString());
    Ui_->Measuring->show();
    Ui_->Progress->setValue(0);
    Ui_->Progress->show();
    CancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    const uint64_t job = Job_;
    TSummaryOptions options;
    if (UseTruth())
        options.Reference = *Truth_;
    options.Cancel = CancelFlag_.get();
    auto shown = std::make_shared<int>(-1);
    options.Progress = [this, job, shown](const char* stage, int64_t done, int64_t total) {
        // grouping, measuring and pairs take about a third of the time each
        const int part = std::string_view(stage) == "grouping" ? 0 : std::string_view(stage) == "measuring" ? 1 : 2;
        const int value = static_cast<int>((part + static_cast<double>(done) / std::max<int64_t>(1, total)) / 3 * ProgressSteps);
        if (value == *shown)
            return;
        *shown = value;
        QMetaObject::invokeMethod(this, [this, job, value] {
            if (job == Job_)
                Ui_->Progress->setValue(value);
        }, Qt::QueuedConnection);
    };
    Worker_ = std::thread([this, job, state = State_, options = std::move(options), flag = CancelFlag_] {
        auto summary = std::make_shared<TSummary>();
        try {
            *summary = Summarise(state, options);
        } catch (...) {
            summary->Cancelled = true;
        }
        if (summary->Cancelled || flag->load())
            return;
        QMetaObject::invokeMethod(this, [this, job, summary] { Finished(job, summary); }, Qt::QueuedConnection);
    });
}

void TRunsWindow::Finished(uint64_t job, std::shared_ptr<TSummary> summary)
{
    if (job != Job_)
        return;
    if (Worker_.joinable())
        Worker_.join();
    Model_->SetSummary(nullptr);
    Summary_ = std::move(*summary);
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
    UpdateReference();
    Model_->SetSummary(&*Summary_);
    ShowTotals();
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
        const std::span<const uint8_t> row = State_.Row(*Summary_->ReferenceRun - 1);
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
    if (!Summary_)
        return;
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
                             .arg(UseTruth() ? QStringLiteral("the truth") : QStringLiteral("run %1").arg(*s.ReferenceRun)));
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

void TRunsWindow::ShowMarked(int32_t run, const TMistakes* mistakes)
{
    if (!mistakes || !Summary_) {
        Ui_->Marked->clear();
        return;
    }
    Ui_->Marked->setText(QStringLiteral("Run %1 against %2: %3 missing, %4 crowded")
                             .arg(run + 1)
                             .arg(UseTruth() ? QStringLiteral("the truth") : QStringLiteral("run %1").arg(*Summary_->ReferenceRun))
                             .arg(mistakes->Missing.size())
                             .arg(mistakes->Crowded.size()));
}

void TRunsWindow::SelectRun(int32_t run)
{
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

void TRunsWindow::RowChosen()
{
    if (Selecting_)
        return;
    const QModelIndex current = Proxy_->mapToSource(Ui_->Table->currentIndex());
    const int32_t run = Model_->RunOfRow(current.row());
    if (run >= 0)
        emit RunSelected(run);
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
    Ui_->CompareTruth->setEnabled(true);
    const bool wasTruth = Ui_->CompareTruth->isChecked();
    Ui_->CompareTruth->setChecked(true);
    if (wasTruth)
        Measure();
}

void TRunsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (State_.Loaded() && !Summary_ && !Worker_.joinable())
        Measure();
    Ui_->Table->setFocus();
}

// Closing the window stops the work, unless the marks wait for it; it starts again when the
// window comes back.
void TRunsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!Summary_ && !MarkingMistakes())
        Cancel();
}
