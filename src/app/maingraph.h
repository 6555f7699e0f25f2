#pragma once

#include "binfile.h"
#include "canvas.h"
#include "frame.h"
#include "palette.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class TCompareWindow;
class TGraphImage;
class TOpenProgress;
class TRunsWindow;
class TSession;
namespace Ui {
class TMainGraph;
}

// The main window: the viewer state, the drawing, and the controls that open files, step
// through the clusterings and switch the kinds of marks.
class TMainGraph : public QWidget, public TLoadHost {
    Q_OBJECT

public:
    explicit TMainGraph(QWidget* parent = nullptr);
    ~TMainGraph() override;

    void OpenClick();
    void LeftButClick();
    void RightButClick();
    void ShowPointsClick();

    // Loads fileName (a path as the file dialog gives it); true when the load failed.
    [[nodiscard]] bool LoadBinFile(const QString& fileName);
    // Draws the clustering index; true when nothing is loaded.
    [[nodiscard]] bool ShowClustering(int32_t index);

    const TViewerState& State() const { return State_; }
    TGraphImage* Graph() const;
    TRunsWindow* RunsWindow() const { return Runs_.get(); }
    // Compare Files... in the drawing's menu: the open file beside others of the same points, in
    // a window of its own; choosing a file there opens it here (the session keeps its truth, as
    // it does for any file of as many points).
    void CompareClick();
    QAction* CompareAction() const { return CompareAction_; }
    TCompareWindow* CompareWindow() const { return Compare_.get(); }

    TSession* Session() const { return Session_.get(); }

    // Beyond the buttons: the runs window (Ctrl+R), saving (Ctrl+S) and copying (Ctrl+C) the
    // picture, from the drawing's context menu and from the keys.
    void RunsClick();
    void SavePictureClick();
    void CopyPictureClick();
    QAction* RunsAction() const { return RunsAction_; }
    QAction* SaveAction() const { return SaveAction_; }
    QAction* CopyAction() const { return CopyAction_; }
    // The session's switches, the same actions as the runs window's: Match Colors, Color by
    // Stability (Ctrl+T) and Mark Mistakes (Ctrl+M). Switched on here, the last two show the runs
    // window.
    QAction* MatchColorsAction() const { return MatchColorsAction_; }
    QAction* StabilityAction() const { return StabilityAction_; }
    QAction* MistakesAction() const { return MistakesAction_; }

    // Playing (Space, or Play / Pause in the drawing's menu) steps forward as Next does at the
    // chosen speed until the last clustering, and stops there; a play started on the last
    // clustering begins at the first. Stepping by hand, choosing a run or opening a file pauses it.
    void PlayClick();
    void Pause();
    bool Playing() const;
    // Steps a second; the choice (one of PlaySpeeds) is kept in the settings.
    int PlaySpeed() const;
    void SetPlaySpeed(int stepsPerSecond);
    QAction* PlayAction() const { return PlayAction_; }
    QMenu* SpeedMenu() const { return SpeedMenu_; }
    // Every clustering of the loaded file as one looping GIF, drawn as the drawing shows it,
    // with progress and a way to stop; written whole or not at all.
    // Its frames take the chosen speed's time; while the runs window is shown they follow the
    // table's order, and with several rows selected the user chooses all runs or those.
    void SaveAnimationClick();
    QAction* SaveAnimationAction() const { return SaveAnimationAction_; }
    // The runs Play and Save Animation As go through: while the runs window is shown, its table's
    // rows in its order (only the selected rows when selectedOnly and several are selected);
    // else every clustering in the file's order.
    std::vector<int32_t> RunSequence(bool selectedOnly) const;
    // Caption (Ctrl+K), checkable, off by default: the run's figures from the session's summary
    // in a band over the foot of the field, and beneath the field in saved and copied pictures
    // and animations.
    QAction* CaptionAction() const { return CaptionAction_; }
    // The caption's lines for clustering index; none while the switch is off.
    std::vector<std::string> CaptionFor(int32_t index) const;
    // The cluster palette (kept in the settings) and the scale of saved and copied pictures.
    QMenu* PaletteMenu() const { return PaletteMenu_; }
    QMenu* ScaleMenu() const { return ScaleMenu_; }
    void SetPalette(TPaletteKind kind);
    int PictureScale() const;
    // The open file as one self-contained web page, with the reference and the switches as shown.
    void SaveWebPageClick();
    QAction* SaveWebPageAction() const { return SaveWebPageAction_; }
    // Shows run (0-based) as stepping to it would.
    void ShowRun(int32_t run);
    // Opens fileName as Open does once the dialog has given it: the file given on the command
    // line and a file dropped on the window come this way.
    void OpenFile(const QString& fileName);

    void CreateProgress() override;
    void SetProgressCaption(const std::string& caption) override;
    void SetProgressMaximum(int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void CloseProgress() override;
    void ShowMessage(const std::string& text) override;
    void ClearGraph() override;

signals:
    // A load has put up its progress window.
    void ProgressCreated(TOpenProgress* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Draws the current clustering (ShowClustering) when a file is loaded.
    void ShowCurrent();
    // The file the user picks in the open dialog; the dialog is gone when this returns.
    [[nodiscard]] std::optional<QString> ChooseFile();
    void FormClose();
    TMarks Marks() const;
    void AddActions();
    void AddSwitches();
    void AddPlayActions();
    void AddTalkActions();
    void ShowCaption();
    bool AnimateSelectedRuns();
    void PlayStep();
    // A step or an open by the user: playing stops first.
    void StepByHand(void (TMainGraph::*handler)());
    // What the drawing is asked to show: the marks of the boxes, and what the session's switches
    // ask for.
    TFrameRequest FrameRequest() const;

    std::unique_ptr<Ui::TMainGraph> Ui_;
    TViewerState State_;
    TCanvas Canvas_;
    std::unique_ptr<TOpenProgress> OpenProgress_;
    std::unique_ptr<TSession> Session_;  // outlives the runs window, its view
    std::unique_ptr<TRunsWindow> Runs_;
    std::unique_ptr<TCompareWindow> Compare_;
    QString FileName_;  // the file loaded, as the dialog gave it
    QAction* RunsAction_;
    QAction* MistakesAction_;
    QAction* SaveAction_;
    QAction* CopyAction_;
    QAction* MatchColorsAction_;
    QAction* StabilityAction_;
    QAction* PlayAction_;
    QAction* SaveAnimationAction_;
    QAction* CompareAction_;
    QAction* SaveWebPageAction_;
    QAction* CaptionAction_ = nullptr;
    QMenu* PaletteMenu_ = nullptr;
    QActionGroup* Palettes_ = nullptr;
    QMenu* ScaleMenu_ = nullptr;
    QActionGroup* Scales_ = nullptr;
    QLabel* CaptionBand_ = nullptr;
    std::vector<int32_t> PlayRuns_;  // what Play goes through, taken when it starts
    QMenu* SpeedMenu_;
    QActionGroup* Speeds_;
    QTimer* PlayTimer_;
    bool Placed_ = false;
};
