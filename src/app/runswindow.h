#pragma once

#include "session.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QModelIndex;
class QSortFilterProxyModel;
class TRunsModel;
namespace Ui {
class TRunsWindow;
}

// Which runs found the same solution, which is best and how far each is from the reference: a
// view of the session's figures, measured while the window is shown (or while a switch needs
// them). Selecting a row shows its run in the main window, and stepping there selects the row.
// The window keeps its place across shows and starts.
class TRunsWindow : public QWidget {
    Q_OBJECT

public:
    TRunsWindow(TSession& session, QWidget* mainWindow);
    ~TRunsWindow() override;

    TSession& Session() const { return Session_; }
    // The session's, for the windows' users and tests.
    const TSummary* Summary() const { return Session_.Summary(); }
    bool Measuring() const { return Session_.Measuring(); }
    void SetMeasureFunction(TSession::TMeasureFunction measure) { Session_.SetMeasureFunction(std::move(measure)); }
    // The runs (0-based) of the table's rows in the table's order, or of its selected rows only;
    // empty while the window is hidden.
    std::vector<int32_t> TableRuns(bool selectedOnly) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The check box shows the action's state and switches it.
    void Bind(QCheckBox* box, QAction* action);
    void ShowFile();
    void ShowFigures();
    void ShowMeasuring(bool measuring);
    void ShowTotals();
    void ShowReference();
    // Selects the row of the run the main window shows, without showing it again.
    void SelectShownRun();
    // Shows the run of the table's row in the main window, unless it is shown already.
    void ShowRunOfRow(const QModelIndex& index);
    void PerSolutionToggled(bool perSolution);
    // The colour bar and the count of unstable points, while points are coloured by stability.
    void ShowStability();
    void KeepSelectedRowInView();
    void TruthClick();

    TSession& Session_;
    std::unique_ptr<Ui::TRunsWindow> Ui_;
    TRunsModel* Model_;
    QSortFilterProxyModel* Proxy_;
    const TSummary* Shown_ = nullptr;  // the summary the table shows
    bool Selecting_ = false;
    bool Placed_ = false;
};
