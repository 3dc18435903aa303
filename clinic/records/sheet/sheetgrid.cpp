/*
 * Keeps a table view's current row and a record source's current row in step while cells are
 * edited. Moves made by key, mouse or a closing editor reach currentChanged, which moves the
 * source; the source's own moves come back through followSource, which places the grid's cursor.
 * m_syncing is set during either kind of move so that one does not answer the other, and
 * m_userMoves separates the user's moves from those the model causes. Failed moves and stores pass
 * through handleRefusal, which cancels what the owner's handler leaves pending.
 */
#include "clinic/records/sheet/sheetgrid.h"

#include "platform/db/recordsource.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace clinic::sheet {

// Cell editors report every typed change and let Enter reach the grid's
// owner after the text has been committed.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(SheetGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        m_grid->m_editor = edit;
        // The persistent index stays on its cell if rows are inserted or removed while the editor
        // is open.
        const QPersistentModelIndex at(index);
        // textEdited reports typing alone, so filling the editor with the stored value emits
        // nothing.
        QObject::connect(edit, &QLineEdit::textEdited, m_grid,
                         [grid = m_grid, at](const QString &text) { emit grid->cellTextEdited(at, text); });
        Q_UNUSED(option);
        return edit;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const bool enter = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        if (enter) {
            emit m_grid->enterPressed();
            // Consuming the key keeps it from travelling on to the grid, whose keyPressEvent would
            // emit enterPressed a second time.
            return true;
        }
        return handled;
    }

private:
    SheetGrid *m_grid;
};

SheetGrid::SheetGrid(platform::RecordSource *source, QWidget *parent) : QTableView(parent), m_source(source)
{
    setModel(source->model());
    // A view does not own its delegate; this one is deleted with the grid because the grid is its
    // parent.
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double-click stays free for picking a row.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_source, &platform::RecordSource::currentRowChanged, this, &SheetGrid::followSource);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SheetGrid::scrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &SheetGrid::scrolled);
}

void SheetGrid::shapeColumn(int column, int widthTwips, const QString &heading)
{
    // The heading is kept by the source's model, while width and visibility belong to this view.
    m_source->model()->setHeading(column, heading);
    setColumnHidden(column, false);
    setColumnWidth(column, platform::twips::toPixelsX(widthTwips, this));
}

void SheetGrid::setRowHeightTwips(int twips)
{
    // The minimum comes down first, since a header bounds its default section size by it and low
    // rows would come out taller.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(platform::twips::toPixelsY(twips, this));
}

int SheetGrid::rowHeightPixels() const
{
    return verticalHeader()->defaultSectionSize();
}

void SheetGrid::handleRefusal()
{
    // Copied before the handler runs, because the handler may use the source again. If it stores
    // the row itself, the test below finds nothing to cancel.
    const platform::DbError error = m_source->lastError();
    if (refusalHandler)
        refusalHandler(error);
    if (m_source->isDirty() || m_source->isAdding())
        m_source->cancelUpdate();
}

bool SheetGrid::moveSourceTo(int row)
{
    if (m_source->moveTo(row))
        return true;
    handleRefusal();
    // The row that blocked the first attempt has been stored or cancelled by now, so the move is
    // tried once more and that result stands.
    return m_source->moveTo(row);
}

bool SheetGrid::storePending()
{
    // The editor's text goes in first; until then isDirty cannot reflect it.
    commitEditor();
    if (!m_source->isDirty() && !m_source->isAdding())
        return true;
    // A new row that nothing was entered in is dropped instead of stored, and this counts as
    // success.
    if (m_source->isAdding() && !m_source->isDirty()) {
        m_source->cancelUpdate();
        return true;
    }
    if (m_source->update())
        return true;
    handleRefusal();
    // True can also mean that the edit was cancelled, not that it was stored.
    return !m_source->isDirty() && !m_source->isAdding();
}

void SheetGrid::commitEditor()
{
    // An open editor holds text the row has not received yet.
    if (m_editor && state() == QAbstractItemView::EditingState) {
        QWidget *editor = m_editor;
        // Closing with NoHint does not write the text back, so the commit has to come before it.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int SheetGrid::firstVisibleColumn() const
{
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c))
            return c;
    }
    // Column 0 is also the answer when all columns are hidden.
    return 0;
}

void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    // A counter instead of a flag: closeEditor may run inside this event, and its decrement must
    // not end the outer move.
    ++m_userMoves;
    QTableView::keyPressEvent(event);
    --m_userMoves;
}

void SheetGrid::mousePressEvent(QMouseEvent *event)
{
    ++m_userMoves;
    QTableView::mousePressEvent(event);
    --m_userMoves;
}

void SheetGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The hint may move the cursor to a neighbouring cell, as Tab does, which counts as the user's
    // move.
    ++m_userMoves;
    QTableView::closeEditor(editor, hint);
    --m_userMoves;
}

void SheetGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A step from column 1 to column 2 of the same row ends here, so it stores nothing.
    if (m_syncing || m_userMoves == 0 || !current.isValid() || current.row() == previous.row())
        return;
    const bool onSourceRow = current.row() == m_source->currentRow()
        && (m_source->hasCurrentRow() || m_source->isAdding());
    if (onSourceRow)
        return;
    m_syncing = true;
    moveSourceTo(current.row());
    m_syncing = false;
}

void SheetGrid::showSourceRow()
{
    followSource();
}

void SheetGrid::followSource()
{
    if (m_syncing)
        return;
    const bool onRow = m_source->hasCurrentRow() || m_source->isAdding();
    m_syncing = true;
    if (!onRow) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else if (currentIndex().row() != m_source->currentRow() || isColumnHidden(currentIndex().column())) {
        // The column is kept where possible: from row 2, column 3, a source on row 5 leads to row
        // 5, column 3, or to the first shown column if 3 is hidden.
        int column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
        if (isColumnHidden(column))
            column = firstVisibleColumn();
        setCurrentIndex(model()->index(m_source->currentRow(), column));
    }
    m_syncing = false;
}

} // namespace clinic::sheet
