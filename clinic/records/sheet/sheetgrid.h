#pragma once

#include <QPointer>
#include <QTableView>

#include <functional>

namespace platform {
class RecordSource;
struct DbError;
} // namespace platform

namespace clinic::sheet {

// An editable grid over a record source, as the sheet's pop-ups and the
// prescription use it: the grid's current row is the source's current row
// (leaving a row stores it), columns are shaped in twips, and a row the
// store refuses is handed to the owner (refusalHandler) instead of a
// message; when the owner does nothing about it the edit is cancelled, so
// the other rows are never held up.
class SheetGrid : public QTableView {
    Q_OBJECT
public:
    explicit SheetGrid(platform::RecordSource *source, QWidget *parent = nullptr);

    platform::RecordSource *source() const { return m_source; }

    void shapeColumn(int column, int widthTwips, const QString &heading);
    void setRowHeightTwips(int twips);
    int rowHeightPixels() const;

    // Moves the source to a row of the grid, storing the row being left.
    // A refused store goes to the refusal handler, then is cancelled.
    bool moveSourceTo(int row);
    // Stores the row being edited (editor text included), with the same
    // refusal rule. True when nothing is left pending.
    bool storePending();
    // Hands the text of an open cell editor to the row.
    void commitEditor();
    int firstVisibleColumn() const;
    // Puts the grid's cursor on the source's current row, in a shown column.
    void showSourceRow();

    // What to do with a row the store refused; it may fix the row (and
    // store it) or leave it, in which case the edit is cancelled.
    std::function<void(const platform::DbError &)> refusalHandler;

signals:
    // The text of a cell editor changed by typing.
    void cellTextEdited(const QModelIndex &index, const QString &text);
    // Enter or Return pressed in the grid or in one of its cell editors.
    void enterPressed();
    void scrolled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void handleRefusal();
    void followSource();

    friend class CellDelegate;
    platform::RecordSource *m_source;
    QPointer<QWidget> m_editor;
    bool m_syncing = false;
    // The source follows the grid only where the user moved in the grid;
    // rows removed or read again move the grid, not the source.
    int m_userMoves = 0;
};

} // namespace clinic::sheet
