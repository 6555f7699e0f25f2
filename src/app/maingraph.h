#pragma once

#include "binfile.h"
#include "canvas.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QWidget>

#include <memory>
#include <optional>

class TGraphImage;
class TOpenProgress;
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
    bool LoadBinFile(const QString& fileName);
    // Draws the clustering index; true when nothing is loaded.
    bool ShowClustering(int32_t index);

    const TViewerState& State() const { return State_; }
    TGraphImage* Graph() const;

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
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The file the user picks in the open dialog; the dialog is gone when this returns.
    std::optional<QString> ChooseFile();
    void FormClose();
    TMarks Marks() const;

    std::unique_ptr<Ui::TMainGraph> Ui_;
    TViewerState State_;
    TCanvas Canvas_;
    std::unique_ptr<TOpenProgress> OpenProgress_;
    bool Placed_ = false;
};
