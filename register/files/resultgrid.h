#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractItemView;
class QTableWidget;

namespace ruvelle {

// A column of a search result grid: its heading and width in twips.
struct GridColumn {
    QString heading;
    int widthTwips;
};

// Cells whose first strong letter is not Arabic (numbers, dates, Latin
// names) read from left to right, so that "9216 bytes", a date-time or
// "50%_discount" keeps its order in a right to left grid or list.
class LatinLeftToRight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
void keepLatinLeftToRight(QAbstractItemView *view);

// Empties the grid down to its heading row, writes the headings and widths,
// centres every column and disables the grid. The last column holds the
// file's ID and is hidden.
void PreparationMsFlexGrid(QTableWidget *grid, const QList<GridColumn> &columns);

// Appends a row: its running number, the texts, then the ID.
void appendResultRow(QTableWidget *grid, int number, const QStringList &texts, qint64 id);

// The ID of the row the user picked (clicked or moved to with the keys)
// since the last search; nullopt when no data row is picked.
std::optional<qint64> pickedFileId(const QTableWidget *grid);

} // namespace ruvelle
