#pragma once

#include "summary.h"

#include <QAbstractTableModel>

#include <optional>

// The summary as a table: one row per run ("Run", "Clusters", "SSE", "Group", "CI", "ARI"), or
// one row per solution ("Group", "Runs", "SSE", "CI", "ARI", "First run"), largest group first.
// SortRole gives every cell as a number, so that a sort orders numbers as numbers.
// Decimal places the window shows an SSE and an ARI with.
inline constexpr int SsePlaces = 3;
inline constexpr int AriPlaces = 6;

// The columns of a row per run, and of a row per solution.
enum class TRunColumn { Run, Clusters, Sse, Group, Ci, Ari, Count };
enum class TSolutionColumn { Group, Runs, Sse, Ci, Ari, FirstRun, Count };

class TRunsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int SortRole = Qt::UserRole;

    explicit TRunsModel(QObject* parent = nullptr);

    void SetSummary(const TSummary* summary);
    void SetPerSolution(bool perSolution);
    bool PerSolution() const { return PerSolution_; }

    // The run a row shows: the run itself, or the group's first run; empty for no such row.
    [[nodiscard]] std::optional<TRun> RunOfRow(int row) const;
    // The row that shows run, or -1.
    int RowOfRun(TRun run) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TGroupRow {
        int Group = 0;
        int Runs = 0;
        TRun FirstRun;
    };

    QVariant RunCell(int row, TRunColumn column, bool number) const;
    QVariant GroupCell(int row, TSolutionColumn column, bool number) const;

    const TSummary* Summary_ = nullptr;
    bool PerSolution_ = false;
    std::vector<TGroupRow> Groups_;  // largest first
    std::vector<int> RowOfGroup_;    // group (1-based) -> row
};
