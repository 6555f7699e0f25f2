#pragma once

#include <QTableView>

// The runs window's table. A table of runs is a list to its users: Home and End (with or without
// Ctrl) go to the first and the last row, in the column the cursor is in, as Page Up and Page
// Down move by a page of rows.
class TRunsTable : public QTableView {
    Q_OBJECT

public:
    explicit TRunsTable(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};
