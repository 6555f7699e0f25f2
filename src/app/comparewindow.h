#pragma once

#include "comparison.h"
#include "viewerstate.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TSession;
namespace Ui {
class TCompareWindow;
}

// Files of the same points side by side: the main window's file and those added to it (Add...,
// or dropped on the window), each file's figures against one reference (the session's truth
// when the runs are compared with one, else the best run of all the files) in a table and in the chart
// tremalux-render --compare draws. Measured on a worker thread whenever the files or the
// reference change. Choosing a file's row opens it in the main window.
class TCompareWindow : public QWidget {
    Q_OBJECT

public:
    enum TColumn {
        FileColumn,
        RunsColumn,
        SolutionsColumn,
        BestSseColumn,
        OverallBestColumn,
        MeanCiColumn,
        SuccessColumn,
        MeanAriColumn,
        ColumnCount
    };

    TCompareWindow(QWidget* mainWindow, const TSession& session);
    ~TCompareWindow() override;

    // The main window's file: it heads the list, which starts again with it when the files so
    // far hold other points.
    void SetOpenFile(const QString& path, const TViewerState& state);
    // Reads and adds the file, as Add... and a drop do; the reason it was refused (it cannot be
    // read, holds other points, or is in the list already), or empty when it was added.
    QString AddFile(const QString& path);
    void RemoveFile(int row);
    int FileCount() const { return static_cast<int>(Files_.size()); }
    QString FileAt(int row) const { return Files_[static_cast<std::size_t>(row)].Path; }

    // The figures once measured; null while measuring or with no files.
    const TComparison* Comparison() const { return Comparison_ ? &*Comparison_ : nullptr; }
    bool Measuring() const { return Worker_.joinable(); }
    // The chart as drawn for the window, at the screen's pixel ratio.
    QImage ChartImage() const { return Chart_; }

signals:
    // A file's row was chosen: the main window shows it.
    void FileChosen(const QString& path);
    void Measured();
    // Sent by the worker; only numbers cross, the figures are read once it has been joined.
    void WorkProgressed(uint64_t generation, int value, QPrivateSignal);
    void WorkDone(uint64_t generation, QPrivateSignal);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct TFile {
        QString Path;
        std::string Label;
        std::shared_ptr<const TViewerState> State;
    };
    struct TJob {
        std::atomic<bool> Cancel = false;
        std::vector<TFile> Files;  // kept alive for the worker
        TComparison Comparison;
        std::string Failure;
    };

    void AddClick();
    void RemoveClick();
    // Adds each file that can join and measures again; the refusals, each with its reason, are
    // shown in the window and returned.
    QStringList AddFiles(const QStringList& paths);
    QString AddOne(const QString& path);
    // Why state cannot join the list, or empty.
    QString Refusal(const QString& path, const TViewerState& state) const;
    void Remeasure();
    void Stop();
    void Finished(uint64_t generation);
    void ShowTable();
    void ShowChart();
    void ShowReference();
    void ChooseRow(int row);
    // The session's truth, when the runs are compared with one.
    std::optional<std::vector<uint8_t>> TruthLabels() const;

    std::unique_ptr<Ui::TCompareWindow> Ui_;
    const TSession& Session_;
    std::optional<std::vector<uint8_t>> MeasuredTruth_;  // the truth the figures are against
    std::vector<TFile> Files_;
    std::optional<TComparison> Comparison_;
    QString Failure_;
    QImage Chart_;
    std::shared_ptr<TJob> Job_;
    std::thread Worker_;
    uint64_t Generation_ = 0;
    bool Filling_ = false;  // the table is being filled: its selection is not the user's
};
