#pragma once

#include "mistakes.h"
#include "summary.h"
#include "viewerstate.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class QSortFilterProxyModel;
class TRunsModel;
namespace Ui {
class TRunsWindow;
}

// Which runs found the same solution, which is best and how far each is from the reference: the
// summary of the loaded file, measured on a worker thread after every load. Selecting a row
// shows its run in the main window, and stepping there selects the row.
class TRunsWindow : public QWidget {
    Q_OBJECT

public:
    explicit TRunsWindow(QWidget* mainWindow);
    ~TRunsWindow() override;

    // A new file (or none): the old work stops and, while the window is shown, the new starts.
    void SetFile(const TViewerState& state, const QString& fileName);
    void ClearFile();
    // Selects the row of run (0-based) without showing it again.
    void SelectRun(int32_t run);

    // The reference's cluster numbers, one per point, when colours are to be matched to it.
    const std::vector<uint8_t>* MatchingReference() const;
    const TSummary* Summary() const { return Summary_ ? &*Summary_ : nullptr; }
    // Mark Mistakes: the box, and the reference's clusters to mark against once they are known.
    // Turned on before the file is measured, it has the file measured even while the window is
    // hidden: the marks need the reference.
    bool MarkingMistakes() const;
    void SetMarkingMistakes(bool on);
    const TMistakeReference* MistakeReference() const;
    // The line that says what the drawing marks for run (0-based); none without mistakes.
    void ShowMarked(int32_t run, const TMistakes* mistakes);
    bool Measuring() const { return Worker_.joinable() && !Summary_; }

signals:
    void RunSelected(int32_t run);
    void MatchingChanged();
    // Mark Mistakes was turned on or off.
    void MarkingChanged(bool on);
    // The measures of the current file are in.
    void Measured();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Measure();
    void Cancel();
    void Finished(uint64_t job, std::shared_ptr<TSummary> summary);
    void ShowTotals();
    void RowChosen();
    void TruthClick();
    void UpdateReference();
    bool UseTruth() const;

    std::unique_ptr<Ui::TRunsWindow> Ui_;
    TRunsModel* Model_;
    QSortFilterProxyModel* Proxy_;
    TViewerState State_;  // the rows shared with the main window's state
    QString FileName_;
    std::optional<TReference> Truth_;
    std::optional<TSummary> Summary_;
    std::vector<uint8_t> Reference_;
    std::optional<TMistakeReference> MistakeReference_;
    std::thread Worker_;
    std::shared_ptr<std::atomic<bool>> CancelFlag_;
    uint64_t Job_ = 0;
    bool Selecting_ = false;
};
