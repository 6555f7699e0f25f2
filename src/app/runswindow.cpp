/*
 * Shows the session's summary in a sortable table, with its totals, its stability and the choice
 * of reference, and keeps all of them in step through the session's signals. The table sees a sort
 * proxy over a TRunsModel, so a row has to be mapped to the source before the model is asked for
 * its run. Choosing a row asks the session to pick that run. The session's ShownRunChanged then
 * comes back to select the row, and Selecting_ stops that round trip from picking the run again.
 * Three check boxes mirror the session's actions in both directions.
 */
#include "runswindow.h"

#include "exceptiondisplay.h"
#include "measureprogress.h"
#include "picture.h"
#include "runsmodel.h"
#include "ui_runswindow.h"
#include "windowplacement.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPixmap>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>

namespace {

const QString PlaceKey = QStringLiteral("RunsWindowPlace");

}  // namespace

TRunsWindow::TRunsWindow(TSession& session, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window),
      Session_(session),
      Ui_(std::make_unique<Ui::TRunsWindow>()),
      Model_(new TRunsModel(this)),
      Proxy_(new QSortFilterProxyModel(this))
{
    Ui_->setupUi(this);
    // The table sees the proxy, and sorting by SortRole orders the numeric columns by value rather
    // than by text.
    Proxy_->setSourceModel(Model_);
    Proxy_->setSortRole(TRunsModel::SortRole);
    Ui_->Table->setModel(Proxy_);
    // Column -1 asks for no sort, so the rows start in the model's order.
    Ui_->Table->sortByColumn(-1, Qt::AscendingOrder);
    Ui_->Table->verticalHeader()->hide();
    Ui_->Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Column 2 is SSE in both layouts, so it alone is sized to its contents.
    Ui_->Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);  // SSE
    Ui_->Progress->setMaximum(TMeasureProgress::Steps);
    Ui_->StabilityBar->setPixmap(QPixmap::fromImage(StabilityBarImage()));
    // A narrow window squeezes the bar rather than growing past the screen.
    Ui_->StabilityBar->setScaledContents(true);
    Ui_->StabilityBar->setMinimumWidth(1);
    // Capped at the image's own size, so the scaled pixmap is never stretched past it.
    Ui_->StabilityBar->setMaximumSize(Ui_->StabilityBar->pixmap().size());
    setFocusProxy(Ui_->Table);

    connect(Ui_->Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skips changes made by SelectShownRun, so that selecting the shown run does not
                // pick it again.
                if (!Selecting_)
                    RunHandler([this, current] { ShowRunOfRow(current); });
            });
    // A click on the current row too: a solution's row shows its first run again.
    connect(Ui_->Table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { RunHandler([this, index] { ShowRunOfRow(index); }); });
    connect(Ui_->PerSolution, &QCheckBox::toggled, this,
            [this](bool perSolution) { RunHandler([this, perSolution] { PerSolutionToggled(perSolution); }); });
    Bind(Ui_->MatchColors, Session_.MatchColorsAction());
    Bind(Ui_->ColorByStability, Session_.StabilityAction());
    Bind(Ui_->MarkMistakes, Session_.MistakesAction());
    connect(Ui_->TruthButton, &QPushButton::clicked, this, [this] { RunHandler([this] { TruthClick(); }); });
    // Only CompareBest is connected: its toggled(false) chooses the truth.
    connect(Ui_->CompareBest, &QRadioButton::toggled, this, [this](bool best) {
        RunHandler([this, best] { best ? Session_.ChooseBestRun() : Session_.ChooseTruth(); });
    });
    // Escape closes the window, and so does Ctrl+R, the key that opened it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_R)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::hide);

    connect(&Session_, &TSession::FiguresChanged, this, &TRunsWindow::ShowFigures);
    connect(&Session_, &TSession::Measured, this, [this] {
        // A new summary resets the model, which drops the selection, so the shown run is selected
        // again.
        Model_->SetSummary(Session_.Summary());
        SelectShownRun();
    });
    connect(&Session_, &TSession::MeasuringChanged, this, &TRunsWindow::ShowMeasuring);
    connect(&Session_, &TSession::ProgressChanged, Ui_->Progress, &QProgressBar::setValue);
    connect(&Session_, &TSession::StabilityChanged, this, [this] {
        ShowStability();
        KeepSelectedRowInView();
    });
    connect(&Session_, &TSession::ShownRunChanged, this, [this] {
        Ui_->Marked->setText(Session_.MarkedText());
        SelectShownRun();
    });
    ShowMeasuring(Session_.Measuring());
    ShowFigures();
}

// The table's model points into the session's summary: it lets go first.
TRunsWindow::~TRunsWindow()
{
    // Saved only while shown; a hidden window has already saved its place in hideEvent.
    if (isVisible())
        SaveWindowPlace(this, PlaceKey);
    Model_->SetSummary(nullptr);
}

void TRunsWindow::Bind(QCheckBox* box, QAction* action)
{
    // Added to this window so that the action's shortcut also works while this window is active.
    addAction(action);
    box->setChecked(action->isChecked());
    // Each direction sets the other's check state; Qt sends toggled only when the state really
    // changes, so the pair does not loop.
    connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
}

void TRunsWindow::ShowFigures()
{
    // Drops the model's pointer once the session has no summary, so nothing reads the old one.
    if (!Session_.Summary())
        Model_->SetSummary(nullptr);
    setWindowTitle(Session_.FileName().isEmpty() ? QStringLiteral("Runs")
                                                 : QStringLiteral("Runs of ") + Session_.FileName());
    ShowReference();
    ShowTotals();
    ShowStability();
    Ui_->Marked->setText(Session_.MarkedText());
}

void TRunsWindow::ShowReference()
{
    // Blocked so that setting the radio buttons here does not call ChooseBestRun or ChooseTruth.
    const QSignalBlocker best(Ui_->CompareBest);
    const QSignalBlocker truth(Ui_->CompareTruth);
    Ui_->CompareTruth->setEnabled(Session_.HasTruth());
    Ui_->CompareBest->setChecked(Session_.ReferenceChoice() != TSession::TReferenceChoice::Truth);
    Ui_->CompareTruth->setChecked(Session_.ReferenceChoice() == TSession::TReferenceChoice::Truth);
    Ui_->ReferenceNote->setText(Session_.ReferenceNote());
    Ui_->ReferenceNote->setVisible(!Session_.ReferenceNote().isEmpty());
}

void TRunsWindow::ShowMeasuring(bool measuring)
{
    // A new measuring starts its bar at 0 rather than where the last one ended.
    if (measuring)
        Ui_->Progress->setValue(0);
    Ui_->Measuring->setVisible(measuring);
    Ui_->Progress->setVisible(measuring);
}

void TRunsWindow::ShowTotals()
{
    if (!Session_.State().Loaded()) {
        Ui_->Totals->setText(QStringLiteral("No file loaded."));
        return;
    }
    if (!Session_.Failure().isEmpty()) {
        Ui_->Totals->setText(QStringLiteral("The runs could not be measured: ") + Session_.Failure());
        return;
    }
    if (!Session_.Summary()) {
        Ui_->Totals->clear();
        return;
    }
    const TSummary& s = *Session_.Summary();
    if (s.Rows.empty()) {
        Ui_->Totals->setText(QStringLiteral("0 runs."));  // no best run, no means
        return;
    }
    // With rows present, these optional figures are dereferenced. SuccessRate is a fraction, so
    // 0.25 shows as 25.0 %.
    Ui_->Totals->setText(QStringLiteral("%1 runs, %2 distinct solutions. Best SSE %3, found in %4 of them. "
                                        "Mean CI %5; CI = 0 in %6 % of the runs (against %7).")
                             .arg(s.Rows.size())
                             .arg(s.Groups)
                             .arg(*s.BestSse, 0, 'f', SsePlaces)
                             .arg(*s.BestFound)
                             .arg(*s.MeanCi, 0, 'f', 3)
                             .arg(100 * *s.SuccessRate, 0, 'f', 1)
                             .arg(Session_.ReferenceName()));
}

void TRunsWindow::ShowStability()
{
    // The bar and its line follow the switch even when there is nothing to count.
    const bool on = Session_.StabilityAction()->isChecked();
    Ui_->StabilityBar->setVisible(on);
    Ui_->UnstablePoints->setVisible(on);
    const TSummary* summary = Session_.Summary();
    if (!summary || summary->PointStability.empty()) {
        Ui_->UnstablePoints->clear();
        return;
    }
    const int32_t unstable = summary->UnstablePoints;
    // Example: 1 gives "1 point below" and 3 gives "3 points below", each followed by
    // UnstableBelow.
    Ui_->UnstablePoints->setText(QStringLiteral("%1 %2 below %3")
                                     .arg(unstable)
                                     .arg(unstable == 1 ? QStringLiteral("point") : QStringLiteral("points"))
                                     .arg(UnstableBelow));
}

// The bar and its line take room from the table: the selected row stays where it can be seen.
void TRunsWindow::KeepSelectedRowInView()
{
    if (!isVisible() || !Ui_->Table->currentIndex().isValid())
        return;
    // Lays the window out now, so the table already has its new height when it scrolls.
    layout()->activate();
    Ui_->Table->scrollTo(Ui_->Table->currentIndex());
}

void TRunsWindow::SelectShownRun()
{
    const std::optional<TRun> run = Session_.ShownRun();
    if (!run)
        return;
    const int row = Model_->RowOfRun(*run);
    // A run with no summary, or one past its rows, leaves the selection as it is.
    if (row < 0)
        return;
    const QModelIndex index = Proxy_->mapFromSource(Model_->index(row, 0));
    if (Ui_->Table->currentIndex().row() == index.row())
        return;
    Selecting_ = true;
    // Within a selection of several rows (the runs being played), the selection stays.
    QItemSelectionModel* selection = Ui_->Table->selectionModel();
    // keep holds only when the shown row is one of two or more selected rows; then only the
    // current index moves.
    const bool keep = selection->isRowSelected(index.row(), {}) && selection->selectedRows().size() > 1;
    selection->setCurrentIndex(index, keep ? QItemSelectionModel::NoUpdate
                                           : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Ui_->Table->scrollTo(index);
    Selecting_ = false;
}

std::vector<int32_t> TRunsWindow::TableRuns(bool selectedOnly) const
{
    std::vector<int32_t> runs;
    // A hidden window gives no runs, so callers fall back to the file's order.
    if (!isVisible())
        return runs;
    const QItemSelectionModel* selection = Ui_->Table->selectionModel();
    // Proxy rows are walked in view order and each is mapped to its source row; in the table of
    // groups a row gives its group's first run.
    for (int row = 0; row < Proxy_->rowCount(); ++row) {
        if (selectedOnly && !selection->isRowSelected(row, {}))
            continue;
        if (const std::optional<TRun> run = Model_->RunOfRow(Proxy_->mapToSource(Proxy_->index(row, 0)).row()))
            runs.push_back(run->Index());
    }
    return runs;
}

void TRunsWindow::ShowRunOfRow(const QModelIndex& index)
{
    const std::optional<TRun> run = Model_->RunOfRow(Proxy_->mapToSource(index).row());
    if (run)
        Session_.PickRun(*run);
}

void TRunsWindow::TruthClick()
{
    // Until a file is loaded, the button does nothing.
    if (!Session_.State().Loaded())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Truth"), QString(),
                                                      QStringLiteral("Labels (*.txt);;All files (*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    // encodeName turns the path into the file system's 8-bit encoding for the std::string loader;
    // an empty string back means the load succeeded.
    const std::string error = Session_.LoadTruth(QFile::encodeName(path).toStdString(), QFileInfo(path).fileName());
    if (!error.empty()) {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle,
                        QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromStdString(error),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void TRunsWindow::PerSolutionToggled(bool perSolution)
{
    Model_->SetPerSolution(perSolution);
    // The rows have changed, so the shown run is found again, in its group's row when the table
    // shows groups.
    SelectShownRun();
}

void TRunsWindow::showEvent(QShowEvent* event)
{
    // The saved place is restored only on the first show; later shows keep wherever the window
    // was.
    if (!Placed_) {
        Placed_ = true;
        RestoreWindowPlace(this, PlaceKey);
        // Where it was, or where the window manager puts it; then inside the screen.
        KeepOnScreen(this);
    }
    QWidget::showEvent(event);
    Session_.SetFiguresShown(true);
    Ui_->Table->setFocus();
}

// Hiding the window stops the work unless the drawing waits for it; it starts again when the
// window comes back.
void TRunsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    SaveWindowPlace(this, PlaceKey);
    Session_.SetFiguresShown(false);
}
