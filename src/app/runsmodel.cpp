/*
 * Shows a summary either as a table of runs or as a table of groups, switched by SetPerSolution;
 * both setters reset the whole model. SetSummary builds one TGroupRow per group from the summary's
 * rows, and also an inverse map from group to row that RowOfRun uses. data answers DisplayRole
 * with formatted text and SortRole with the raw number, so a sort proxy orders cells by value. The
 * summary is held by pointer without being owned, so it must stay alive until it is replaced, if
 * only with null.
 */
#include "runsmodel.h"

#include <algorithm>

namespace {

// The headers, in the order of TRunColumn and of TSolutionColumn.
const QStringList RunColumns{QStringLiteral("Run"),   QStringLiteral("Clusters"), QStringLiteral("SSE"),
                             QStringLiteral("Group"), QStringLiteral("CI"),       QStringLiteral("ARI")};
const QStringList GroupColumns{QStringLiteral("Group"), QStringLiteral("Runs"), QStringLiteral("SSE"),
                               QStringLiteral("CI"),    QStringLiteral("ARI"),  QStringLiteral("First run")};
// columnCount gives TRunColumn::Count for both layouts, which holds only while the two enums have
// the same size.
static_assert(static_cast<int>(TRunColumn::Count) == static_cast<int>(TSolutionColumn::Count),
              "both tables have the same number of columns");

// A cell's value for sorting (number) or its text for showing.
QVariant Cell(bool number, double value, const QString& text)
{
    return number ? QVariant(value) : QVariant(text);
}

QVariant Whole(bool number, int value)
{
    return Cell(number, value, QString::number(value));
}

QVariant Sse(bool number, double value)
{
    return Cell(number, value, QString::number(value, 'f', SsePlaces));
}

QVariant Ari(bool number, double value)
{
    return Cell(number, value, QString::number(value, 'f', AriPlaces));
}

}  // namespace

TRunsModel::TRunsModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TRunsModel::SetSummary(const TSummary* summary)
{
    beginResetModel();
    Summary_ = summary;
    Groups_.clear();
    RowOfGroup_.clear();
    if (Summary_) {
        Groups_.resize(static_cast<std::size_t>(Summary_->Groups));
        for (std::size_t g = 0; g < Groups_.size(); ++g)
            Groups_[g].Group = static_cast<int>(g) + 1;
        // Going from the last row to the first leaves FirstRun at each group's earliest run,
        // because every earlier row overwrites it. Example: groups [2, 1, 2] give group 2 two
        // runs, first run 0. Group numbers are 1-based, hence the -1.
        for (auto it = Summary_->Rows.rbegin(); it != Summary_->Rows.rend(); ++it) {
            TGroupRow& group = Groups_[static_cast<std::size_t>(it->Group - 1)];
            ++group.Runs;
            group.FirstRun = it->Run;
        }
        // stable_sort keeps groups with equal run counts in group-number order: counts 2, 3, 2 for
        // groups 1, 2, 3 give the rows 2, 1, 3.
        std::stable_sort(Groups_.begin(), Groups_.end(),
                         [](const TGroupRow& a, const TGroupRow& b) { return a.Runs > b.Runs; });
        // Sized Groups + 1 so that the 1-based group number indexes it directly.
        RowOfGroup_.assign(Groups_.size() + 1, -1);
        for (std::size_t row = 0; row < Groups_.size(); ++row)
            RowOfGroup_[static_cast<std::size_t>(Groups_[row].Group)] = static_cast<int>(row);
    }
    endResetModel();
}

void TRunsModel::SetPerSolution(bool perSolution)
{
    beginResetModel();
    PerSolution_ = perSolution;
    endResetModel();
}

std::optional<TRun> TRunsModel::RunOfRow(int row) const
{
    if (!Summary_ || row < 0 || row >= rowCount())
        return std::nullopt;
    // row is a source-model row: in the table of runs it is the run's index; in the table of
    // groups it is the group's earliest run.
    return PerSolution_ ? Groups_[static_cast<std::size_t>(row)].FirstRun : TRun::AtIndex(row);
}

int TRunsModel::RowOfRun(TRun run) const
{
    if (!Summary_ || run.Index() < 0 || run.Index() >= static_cast<int32_t>(Summary_->Rows.size()))
        return -1;
    const std::size_t index = static_cast<std::size_t>(run.Index());
    // In the table of groups, every run of a group gives that group's row.
    return PerSolution_ ? RowOfGroup_[static_cast<std::size_t>(Summary_->Rows[index].Group)] : run.Index();
}

int TRunsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !Summary_)
        return 0;
    // A valid parent gets no rows, which keeps the model a flat table.
    return static_cast<int>(PerSolution_ ? Groups_.size() : Summary_->Rows.size());
}

int TRunsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(TRunColumn::Count);
}

QVariant TRunsModel::RunCell(int row, TRunColumn column, bool number) const
{
    const TClusteringFigures& run = Summary_->Rows[static_cast<std::size_t>(row)];
    switch (column) {
    case TRunColumn::Run:
        return Whole(number, run.Run.Number());
    case TRunColumn::Clusters:
        return Whole(number, run.Clusters);
    case TRunColumn::Sse:
        return Sse(number, run.Sse);
    case TRunColumn::Group:
        return Whole(number, run.Group);
    case TRunColumn::Ci:
        return Whole(number, run.Ci);
    case TRunColumn::Ari:
        return Ari(number, run.Ari);
    case TRunColumn::Count:
        break;
    }
    return {};
}

QVariant TRunsModel::GroupCell(int row, TSolutionColumn column, bool number) const
{
    const TGroupRow& group = Groups_[static_cast<std::size_t>(row)];
    const TClusteringFigures& first = Summary_->Rows[static_cast<std::size_t>(group.FirstRun.Index())];
    switch (column) {
    case TSolutionColumn::Group:
        return Whole(number, group.Group);
    case TSolutionColumn::Runs:
        return Whole(number, group.Runs);
    case TSolutionColumn::Sse:
        return Sse(number, first.Sse);
    case TSolutionColumn::Ci:
        return Whole(number, first.Ci);
    case TSolutionColumn::Ari:
        return Ari(number, first.Ari);
    case TSolutionColumn::FirstRun:
        return Whole(number, first.Run.Number());
    case TSolutionColumn::Count:
        break;
    }
    return {};
}

QVariant TRunsModel::data(const QModelIndex& index, int role) const
{
    if (!Summary_ || !index.isValid())
        return {};
    // Alignment is answered before the role filter, so every cell is right-aligned.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    // SortRole gives the raw number; DisplayRole gives the text, with SsePlaces or AriPlaces
    // decimals for SSE and ARI.
    const bool number = role == SortRole;
    return PerSolution_ ? GroupCell(index.row(), static_cast<TSolutionColumn>(index.column()), number)
                        : RunCell(index.row(), static_cast<TRunColumn>(index.column()), number);
}

QVariant TRunsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // QStringList::value gives an empty string for a section out of range.
    return (PerSolution_ ? GroupColumns : RunColumns).value(section);
}
