/*
 * Lists bin files that hold the same points as the main window's open file, measures them together
 * on a worker thread against the session's reference, and shows the figures per file in a table
 * and a chart. Any change to Files_ leads to Remeasure, which stops the running job, drops the old
 * results and starts a new job on a copy of the list. Generation_ tags each job, and queued
 * signals that carry an older generation are ignored. Finished takes the job's comparison or
 * failure and redraws the window. Every other file is checked against Files_[0].
 */
#include "comparewindow.h"

#include "backgroundwork.h"
#include "binfile.h"
#include "comparechart.h"
#include "comparisonformat.h"
#include "exceptiondisplay.h"
#include "measureprogress.h"
#include "runsmodel.h"
#include "session.h"
#include "svgimage.h"
#include "ui_comparewindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <cmath>

namespace {

const QString BinFilter = QStringLiteral("Bin files(*.bin)");
const QString NotYet = QStringLiteral("...");

// "random.bin" is labelled "random", as tremalux-render --compare labels it.
std::string LabelOf(const QString& path)
{
    const QFileInfo info(path);
    return (info.suffix() == QStringLiteral("bin") ? info.completeBaseName() : info.fileName()).toStdString();
}

// URLs that are not local files are skipped; an empty result makes dragEnterEvent refuse the drag.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

TCompareWindow::TCompareWindow(QWidget* mainWindow, const TSession& session)
    : QWidget(mainWindow, Qt::Window),
      Ui_(std::make_unique<Ui::TCompareWindow>()),
      Session_(session)
{
    Ui_->setupUi(this);
    Ui_->Table->setColumnCount(ColumnCount);
    Ui_->Table->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Runs"), QStringLiteral("Solutions"),
                                           QStringLiteral("Best SSE"), QStringLiteral("Best of all"),
                                           QStringLiteral("Mean CI"), QStringLiteral("CI = 0"),
                                           QStringLiteral("Mean ARI")});
    Ui_->Table->verticalHeader()->hide();
    Ui_->Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Ui_->Table->horizontalHeader()->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    // The bar's range matches the values the progress callback in Remeasure computes.
    Ui_->Progress->setMaximum(TMeasureProgress::Steps);
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
    setAcceptDrops(true);

    connect(Ui_->AddButton, &QPushButton::clicked, this, [this] { RunHandler([this] { AddClick(); }); });
    connect(Ui_->RemoveButton, &QPushButton::clicked, this, [this] { RunHandler([this] { RemoveClick(); }); });
    // Filling_ screens out the row changes that ShowTable itself causes, so refilling the table
    // never emits FileChosen.
    connect(Ui_->Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!Filling_)
                    RunHandler([this, row = current.row()] { ChooseRow(row); });
            });
    // The session's figures change often (a file, its measures); the files are measured again only
    // when the truth they are compared with changes.
    connect(&session, &TSession::FiguresChanged, this, [this] {
        RunHandler([this] {
            if (!Files_.empty() && TruthLabels() != MeasuredTruth_)
                Remeasure();
        });
    });
    // Queued, so the signal the worker emits is handled on this window's thread; progress from a
    // stopped job fails the generation check.
    connect(
        this, &TCompareWindow::WorkProgressed, this,
        [this](uint64_t generation, int value) {
            if (generation == Generation_)
                Ui_->Progress->setValue(value);
        },
        Qt::QueuedConnection);
    connect(
        this, &TCompareWindow::WorkDone, this,
        [this](uint64_t generation) { RunHandler([this, generation] { Finished(generation); }); },
        Qt::QueuedConnection);
    ShowTable();
    ShowReference();
}

TCompareWindow::~TCompareWindow()
{
    Stop();
}

void TCompareWindow::SetOpenFile(const QString& path, const TViewerState& state)
{
    Ui_->Notice->clear();
    // An earlier entry for the same file is dropped. If the remaining files hold other points than
    // the new state, they are all cleared, so the open file always gets in.
    std::erase_if(Files_, [&](const TFile& file) { return QFileInfo(file.Path) == QFileInfo(path); });
    if (!Files_.empty()) {
        const std::vector<const TViewerState*> states{Files_[0].State.get(), &state};
        if (FirstPointsDifference(states))
            Files_.clear();
    }
    // The open file goes to the front and becomes the file that later additions are checked
    // against.
    Files_.insert(Files_.begin(), TFile{path, LabelOf(path), std::make_shared<const TViewerState>(state)});
    Remeasure();
}

QString TCompareWindow::Refusal(const QString& path, const TViewerState& state) const
{
    // Duplicates are refused before the points are compared, and an empty list accepts any file.
    for (const TFile& file : Files_)
        if (QFileInfo(file.Path) == QFileInfo(path))
            return FileName(path) + QStringLiteral(" is in the list already");
    if (Files_.empty())
        return {};
    const TViewerState& first = *Files_[0].State;
    const std::vector<const TViewerState*> states{&first, &state};
    const std::optional<TPointsDiffer> differ = FirstPointsDifference(states);
    if (!differ)
        return {};
    return FileName(path) + QStringLiteral(" holds other points than ") + FileName(Files_[0].Path) +
           QStringLiteral(": ") +
           QString::fromStdString(PointsDifferenceText(first, state, *differ, FileName(Files_[0].Path).toStdString()));
}

QString TCompareWindow::AddFile(const QString& path)
{
    // value(0) is empty when the file was accepted and holds the refusal otherwise.
    return AddFiles({path}).value(0);
}

QString TCompareWindow::AddOne(const QString& path)
{
    auto state = std::make_shared<TViewerState>();
    TQuietLoadHost host;
    const TLoadResult result = LoadBinFileFor(*state, host, QFile::encodeName(path).toStdString());
    // A failed load is reported as "name: message", with " (reason)" added when the loader gives a
    // reason.
    if (result.Outcome != TLoadOutcome::Loaded)
        return FileName(path) + QStringLiteral(": ") + QString::fromStdString(host.Message) +
               (result.Reason.empty() ? QString() : QStringLiteral(" (") + QString::fromStdString(result.Reason) + ")");
    const QString refusal = Refusal(path, *state);
    if (!refusal.isEmpty())
        return refusal;
    // Appended at the end, so Files_[0] stays the file that the points are checked against.
    Files_.push_back({path, LabelOf(path), std::move(state)});
    return {};
}

QStringList TCompareWindow::AddFiles(const QStringList& paths)
{
    QStringList refusals;
    bool added = false;
    for (const QString& path : paths) {
        const QString refusal = AddOne(path);
        if (refusal.isEmpty())
            added = true;
        else
            refusals << refusal;
    }
    // The notice is replaced on every call and is empty when no file was refused.
    Ui_->Notice->setText(
        refusals.isEmpty() ? QString() : QStringLiteral("Not added: ") + refusals.join(QStringLiteral("; ")) + ".");
    // The batch is measured once, after all its files, and only when at least one was accepted.
    if (added)
        Remeasure();
    return refusals;
}

void TCompareWindow::AddClick()
{
    QFileDialog dialog(this, QStringLiteral("Add Files"));
    dialog.setNameFilter(BinFilter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!Files_.empty())
        dialog.setDirectory(QFileInfo(Files_[0].Path).absolutePath());
    if (dialog.exec() == QDialog::Accepted)
        AddFiles(dialog.selectedFiles());
}

void TCompareWindow::RemoveFile(int row)
{
    // Rows out of range are ignored, including -1 when no row is current.
    if (row < 0 || row >= FileCount())
        return;
    Files_.erase(Files_.begin() + row);
    Ui_->Notice->clear();
    Remeasure();
}

void TCompareWindow::RemoveClick()
{
    RemoveFile(Ui_->Table->currentRow());
}

void TCompareWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TCompareWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop is accepted at once and the files are then added through the same path as the Add
    // button.
    RunHandler([this, files] { AddFiles(files); });
}

// The figures no longer fit the files or the reference: measured again on the worker.
void TCompareWindow::Remeasure()
{
    // The old job is stopped before its figures are dropped, and the table is redrawn with "..."
    // cells until the new results arrive.
    Stop();
    Comparison_.reset();
    Failure_.clear();
    ShowTable();
    ShowReference();
    ShowChart();
    if (Files_.empty())
        return;
    Job_ = std::make_shared<TJob>();
    Job_->Files = Files_;
    TCompareOptions options;
    // Recording the labels lets FiguresChanged remeasure only when the reference's labels really
    // change.
    MeasuredTruth_ = TruthLabels();
    if (const TReference* truth = Session_.Truth())
        options.Truth = *truth;
    // The flag lives in the job, which the worker also holds, so the pointer stays valid while the
    // worker runs.
    options.Cancel = &Job_->Cancel;
    // Each file gets an equal part of the bar; called on the worker, sent when the bar moves.
    options.Progress = [this, generation = Generation_, files = static_cast<int>(Files_.size()),
                        bar = TMeasureProgress(), last = std::size_t(0),
                        shown = 0](std::size_t file, const char* stage, int64_t done, int64_t total) mutable {
        if (file != last) {
            bar = TMeasureProgress();
            last = file;
        }
        const int value = (static_cast<int>(file) * TMeasureProgress::Steps + bar.Report(stage, done, total)) / files;
        if (value != shown) {
            shown = value;
            emit WorkProgressed(generation, value, QPrivateSignal());
        }
    };
    Ui_->Progress->setValue(0);
    Ui_->Measuring->show();
    Ui_->Progress->show();
    // The worker holds its own reference to the job, and each TCompareInput points into
    // job->Files, so the states outlive the window's later changes to Files_.
    auto work = [this, generation = Generation_, job = Job_, options = std::move(options)] {
        job->Failure = FailureOf([&] {
            std::vector<TCompareInput> inputs;
            for (const TFile& file : job->Files)
                inputs.push_back({file.State.get(), file.Label, QFile::encodeName(file.Path).toStdString()});
            job->Comparison = Compare(inputs, options);
        });
        // A cancelled run sends nothing; its job is already stopped and dropped by Stop.
        if (!job->Comparison.Cancelled)
            emit WorkDone(generation, QPrivateSignal());
    };
    // When no thread can be started, the message is left in Failure_ and ShowReference shows it.
    if (!StartWorker(Worker_, std::move(work), Failure_)) {
        Job_.reset();
        Ui_->Measuring->hide();
        Ui_->Progress->hide();
        ShowReference();
    }
}

void TCompareWindow::Stop()
{
    // StopWorker sets Cancel, joins and drops the job; raising the generation makes any signal
    // that job still has queued a no-op.
    StopWorker(Job_, Worker_);
    ++Generation_;
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
}

void TCompareWindow::Finished(uint64_t generation)
{
    if (generation != Generation_)
        return;
    // WorkDone is the worker's last act, so this join only waits for the thread to return.
    Worker_.join();
    // Moving out of Job_ leaves it empty, so no job is marked as under way.
    const std::shared_ptr<TJob> job = std::move(Job_);
    Ui_->Measuring->hide();
    Ui_->Progress->hide();
    // A failure takes the place of the comparison, and Comparison_ stays empty.
    if (job->Failure.empty())
        Comparison_ = std::move(job->Comparison);
    else
        Failure_ = QString::fromStdString(job->Failure);
    ShowTable();
    ShowReference();
    ShowChart();
    emit Measured();
}

void TCompareWindow::ShowReference()
{
    // The first case that applies wins: no files, a failure, still measuring, then the result.
    if (Files_.empty())
        Ui_->Reference->setText(
            QStringLiteral("No files: open one in the main window, then add others of the same points."));
    else if (!Failure_.isEmpty())
        Ui_->Reference->setText(QStringLiteral("The files could not be measured: ") + Failure_);
    else if (!Comparison_)
        Ui_->Reference->setText(QStringLiteral("%1 files.").arg(Files_.size()));
    else
        Ui_->Reference->setText(
            QStringLiteral("Against ") +
            QString::fromStdString(ComparisonReferenceText(*Comparison_, Session_.TruthName().toStdString())) +
            QStringLiteral(" (the runs window's reference)."));
}

void TCompareWindow::ShowTable()
{
    Filling_ = true;
    const int current = Ui_->Table->currentRow();
    Ui_->Table->setRowCount(FileCount());
    for (int row = 0; row < FileCount(); ++row) {
        const TFile& file = Files_[static_cast<std::size_t>(row)];
        // Every cell starts as "...", and cells stay that way while no comparison is ready or when
        // it has no entry for the row.
        QStringList cells(ColumnCount, NotYet);
        cells[FileColumn] = QString::fromStdString(file.Label);
        if (Comparison_ && static_cast<std::size_t>(row) < Comparison_->Files.size()) {
            const TComparedFile& compared = Comparison_->Files[static_cast<std::size_t>(row)];
            const TSummary& s = compared.Summary;
            cells[RunsColumn] = QString::number(s.Rows.size());
            cells[SolutionsColumn] = QString::number(s.Groups);
            const QString none = QStringLiteral("n/a");
            // Empty optional figures show as "n/a"; SuccessRate is a fraction, so 0.25 shows as
            // "25.0 %".
            cells[BestSseColumn] = s.BestSse ? QString::number(*s.BestSse, 'f', SsePlaces) : none;
            cells[OverallBestColumn] = compared.OverallBest ? QStringLiteral("yes") : QStringLiteral("no");
            cells[MeanCiColumn] = s.MeanCi ? QString::number(*s.MeanCi, 'f', 3) : none;
            cells[SuccessColumn] =
                s.SuccessRate ? QString::number(100 * *s.SuccessRate, 'f', 1) + QStringLiteral(" %") : none;
            cells[MeanAriColumn] = s.MeanAri ? QString::number(*s.MeanAri, 'f', AriPlaces) : none;
        }
        for (int column = 0; column < ColumnCount; ++column) {
            // The items are made afresh on every fill; setItem gives each one to the table.
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == FileColumn)
                item->setToolTip(file.Path);
            else
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Ui_->Table->setItem(row, column, item);
        }
    }
    // The current row is restored after the refill when it still exists.
    if (current >= 0 && current < FileCount())
        Ui_->Table->setCurrentCell(current, 0);
    Ui_->RemoveButton->setEnabled(FileCount() > 0);
    Filling_ = false;
}

// Drawn at the screen's pixel ratio, so that the text is sharp on a 2x screen.
void TCompareWindow::ShowChart()
{
    if (!Comparison_) {
        Chart_ = QImage();
        Ui_->Chart->clear();
        return;
    }
    // The ratio is rounded up and is at least 1: a 1.5 screen renders at 2. The pixmap is tagged
    // with that ratio so it is shown at its logical size.
    const int ratio = std::max(1, static_cast<int>(std::ceil(devicePixelRatioF())));
    TCompareChartOptions options;
    options.ReferenceText = ComparisonReferenceText(*Comparison_, Session_.TruthName().toStdString());
    options.SsePanel = true;
    Chart_ = SvgImage(CompareChartSvg(*Comparison_, options), ratio);
    QPixmap pixmap = QPixmap::fromImage(Chart_);
    pixmap.setDevicePixelRatio(ratio);
    Ui_->Chart->setPixmap(pixmap);
}

std::optional<std::vector<uint8_t>> TCompareWindow::TruthLabels() const
{
    const TReference* truth = Session_.Truth();
    // The labels are copied, so a later change to the reference compares unequal to
    // MeasuredTruth_; with no reference both sides are nullopt.
    return truth ? std::optional(truth->Labels) : std::nullopt;
}

void TCompareWindow::ChooseRow(int row)
{
    // Rows out of range, such as -1 when the table is cleared, emit nothing.
    if (row >= 0 && row < FileCount())
        emit FileChosen(Files_[static_cast<std::size_t>(row)].Path);
}
