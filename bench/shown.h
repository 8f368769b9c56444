// Widgets shown as a window stands on the screen and painted now, the same
// way on a measure's project side and on its plain side, and the plain side's
// table: the rows a plain program read, shown in a Qt table view.
// Header only: each benchmark program is one source file.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtGui/QWindow>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

#include <utility>
#include <vector>

namespace qelbench {

// Shown at `size` and painted once, as a window stands on the screen before
// the user works in it: its first exposure is not in the passes measured.
inline void showExposed(QWidget& widget, QSize size)
{
    widget.resize(size);
    widget.show();
    QWindow* window = widget.window()->windowHandle();
    for (int tries = 0; window && !window->isExposed() && tries < 1000; ++tries) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// The widget painted now into its window (with its children: rows, headers,
// scroll bars), as the next frame shows it. A grab would paint into a new
// picture, and on a machine where fresh memory is slow that picture's memory
// costs more than the paint.
inline void paintNow(QWidget& widget)
{
    widget.repaint();
}

// Rows of texts under named columns: the least model a plain program writes
// to show what it read.
class PlainRows : public QAbstractTableModel {
public:
    explicit PlainRows(QStringList columns) : m_columns(std::move(columns)) {}

    void setRows(std::vector<QStringList> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_rows[size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return m_columns.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_columns;
    std::vector<QStringList> m_rows;
};

// The plain side of a measure "to the first rows painted": the rows read
// shown in a table view of the project side's size and painted now, as the
// project side paints its grid.
struct PlainTable {
    PlainTable(const QStringList& columns, QSize size) : model(columns)
    {
        view.setModel(&model);
        showExposed(view, size);
    }
    void show(std::vector<QStringList> rows)
    {
        model.setRows(std::move(rows));
        view.scrollToTop();
        paintNow(view);
    }
    PlainRows model;
    QTableView view;
};

}  // namespace qelbench
