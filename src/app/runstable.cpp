/*
 * Home and End, with any modifiers, jump to the first or last row in the current column (column 0
 * when nothing is current). Other moves, and an empty table, go to QTableView.
 */
#include "runstable.h"

#include <algorithm>

TRunsTable::TRunsTable(QWidget* parent) : QTableView(parent)
{
}

QModelIndex TRunsTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action != MoveHome && action != MoveEnd) || !model() || model()->rowCount(rootIndex()) == 0)
        return QTableView::moveCursor(action, modifiers);
    const int row = action == MoveHome ? 0 : model()->rowCount(rootIndex()) - 1;
    return model()->index(row, std::max(0, currentIndex().column()), rootIndex());
}
