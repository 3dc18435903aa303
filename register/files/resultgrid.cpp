/*
 * Sets up, fills and reads the grids that show search results. PreparationMsFlexGrid() fixes the
 * columns, appendResultRow() adds the data, and pickedFileId() gets the file's ID back from the
 * hidden last column. Preparation must come first, because the other two rely on its column count
 * and leave the grid's enabled state alone.
 */
#include "register/files/resultgrid.h"

#include "platform/forms/bidi.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace ruvelle {

void LatinLeftToRight::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills the option from the model first; the reading order can only be set on
    // an option that already holds the cell's text.
    QStyledItemDelegate::initStyleOption(option, index);
    platform::bidi::keepLatinLeftToRight(option);
}

void keepLatinLeftToRight(QAbstractItemView *view)
{
    // A view does not take ownership of its delegate, so the view is made its parent and deletes
    // it.
    view->setItemDelegate(new LatinLeftToRight(view));
}

void PreparationMsFlexGrid(QTableWidget *grid, const QList<GridColumn> &columns)
{
    grid->clearSelection();
    grid->setRowCount(0);
    grid->setColumnCount(int(columns.size()));
    QStringList headings;
    for (const GridColumn &c : columns)
        headings << c.heading;
    grid->setHorizontalHeaderLabels(headings);
    for (int i = 0; i < columns.size(); ++i) {
        grid->setColumnWidth(i, platform::twips::toPixelsX(columns.at(i).widthTwips, grid));
        if (auto *heading = grid->horizontalHeaderItem(i))
            heading->setTextAlignment(Qt::AlignCenter);
    }
    // The ID column only carries the key of the row.
    grid->setColumnHidden(int(columns.size()) - 1, true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    keepLatinLeftToRight(grid);
    grid->setEnabled(false);
}

void appendResultRow(QTableWidget *grid, int number, const QStringList &texts, qint64 id)
{
    const int row = grid->rowCount();
    grid->setRowCount(row + 1);
    QStringList cells{QString::number(number)};
    cells += texts;
    cells << QString::number(id);
    // The ID lands in the hidden column only when the texts number two fewer than the columns: a
    // grid of six takes the number, four texts and the ID. Cells beyond the last column are
    // dropped.
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, c, item);
    }
}

std::optional<qint64> pickedFileId(const QTableWidget *grid)
{
    const QList<QTableWidgetItem *> picked = grid->selectedItems();
    if (picked.isEmpty())
        return std::nullopt;
    // Rows are selected whole and one at a time, so the first selected cell is enough to find the
    // row.
    const QTableWidgetItem *key = grid->item(picked.first()->row(), grid->columnCount() - 1);
    bool ok = false;
    const qint64 id = key ? key->text().toLongLong(&ok) : 0;
    // A missing key cell leaves ok false, as does text that is not a number, so neither can pass
    // for an ID of 0.
    if (!ok)
        return std::nullopt;
    return id;
}

} // namespace ruvelle
