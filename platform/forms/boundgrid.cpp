/*
 * Keeps a table view's cursor and a record source's current row in step, and sees cell edits
 * through to a stored, cancelled or kept row. A move by the user reaches currentChanged, which
 * moves the source through moveSourceTo; a move of the source comes back through followSource,
 * which places the cursor. m_syncing breaks the loop between the two, and m_userMoves tells the
 * user's moves from those the model causes. Refused stores and deletes meet in handleRefusal.
 * setSource has to come before shapeColumn, which does nothing without a source.
 */
#include "platform/forms/boundgrid.h"

#include "platform/db/recordsource.h"
#include "platform/forms/bidi.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace platform {

// Cell editors report every typed change and let Enter reach the grid's
// owner after the text has been committed.
class BoundGridDelegate : public QStyledItemDelegate {
public:
    explicit BoundGridDelegate(BoundGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) { }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = nullptr;
        const auto factory = m_grid->m_editors.constFind(index.column());
        if (factory != m_grid->m_editors.constEnd() && *factory)
            editor = (*factory)(parent, index);
        if (!editor) {
            auto *edit = new QLineEdit(parent);
            edit->setFrame(false);
            editor = edit;
        }
        m_grid->m_editor = editor;
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // A persistent index follows its cell when rows are inserted or removed while the
            // editor is open, so the signal names the right cell.
            const QPersistentModelIndex at(index);
            QObject::connect(edit, &QLineEdit::textEdited, m_grid,
                             [grid = m_grid, at](const QString &text) { emit grid->cellTextEdited(at, text); });
        }
        Q_UNUSED(option);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        bidi::keepLatinLeftToRight(option);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        const bool enter = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        // Enter is consumed whatever the base filter answered. On the new row storeNewRowAndMoveOn
        // commits the open editor itself before it stores.
        if (enter) {
            if (m_grid->m_enterStoresNewRow)
                m_grid->storeNewRowAndMoveOn();
            emit m_grid->enterPressed();
            return true;
        }
        return handled;
    }

private:
    BoundGrid *m_grid;
};

BoundGrid::BoundGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new BoundGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    applyEditTriggers();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BoundGrid::scrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &BoundGrid::scrolled);
}

BoundGrid::BoundGrid(RecordSource *source, QWidget *parent) : BoundGrid(parent)
{
    setSource(source);
}

// The source must not be null. The empty last row is switched on here, so a grid meant only for
// looking at calls setEditable(false) afterwards.
void BoundGrid::setSource(RecordSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    RecordSourceModel *model = source->model();
    model->setShowsNewRow(true);
    setModel(model);
    connect(m_source, &RecordSource::currentRowChanged, this, &BoundGrid::followSource);
    // A re-read after another connection's commit resets the model, which
    // clears the view's current cell while the source's row stays.
    connect(model, &QAbstractItemModel::modelReset, this, &BoundGrid::followSource);
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        if (!m_storesEachChange || m_syncing || (!m_source->isDirty() && !m_source->isAdding()))
            return;
        // A new row waits for a typed value and, where the owner gave a check, for its consent;
        // without a check the first typed value stores it.
        if (m_source->isAdding() && (!m_source->hasTypedValues() || (m_newRowReady && !m_newRowReady())))
            return;
        DbError e;
        if (!m_source->update(&e))
            handleRefusal(e);
    });
}

void BoundGrid::applyEditTriggers()
{
    // A double-click stays free for picking a row.
    setEditTriggers(m_editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked
                               : QAbstractItemView::NoEditTriggers);
}

void BoundGrid::setEditable(bool editable)
{
    m_editable = editable;
    applyEditTriggers();
    // A list to look at has no row for adding.
    if (m_source)
        m_source->model()->setShowsNewRow(editable);
}

void BoundGrid::shapeColumn(int column, int widthTwips, const QString &heading)
{
    if (!m_source || column < 0)
        return;
    m_source->model()->setHeading(column, heading);
    setColumnHidden(column, false);
    setColumnWidth(column, twips::toPixelsX(widthTwips, this));
}

void BoundGrid::shapeColumn(const QString &column, int widthTwips, const QString &heading)
{
    shapeColumn(columnOf(column), widthTwips, heading);
}

void BoundGrid::hideColumns(const QList<int> &columns)
{
    for (int c : columns)
        setColumnHidden(c, true);
}

int BoundGrid::columnOf(const QString &column) const
{
    return m_source ? int(m_source->columns().indexOf(column)) : -1;
}

void BoundGrid::setRowHeightTwips(int twips)
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(twips::toPixelsY(twips, this));
}

int BoundGrid::rowHeightPixels() const
{
    return verticalHeader()->defaultSectionSize();
}

int BoundGrid::firstVisibleColumn() const
{
    if (!model())
        return 0;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isColumnHidden(c))
            return c;
    }
    return 0;
}

void BoundGrid::setColumnEditor(int column, EditorFactory factory)
{
    m_editors.insert(column, std::move(factory));
}

QWidget *BoundGrid::openEditor() const
{
    return state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

void BoundGrid::handleRefusal(const DbError &error)
{
    if (error.kind == DbError::Kind::EditConflict && m_conflictHandler) {
        // The conflict handler may store again itself; an error it returns goes round once more,
        // and the recursion ends when it returns none.
        const DbError failed = m_conflictHandler();
        if (failed)
            handleRefusal(failed);
        return;
    }
    emit storeFailed(error);
    if (error.kind == DbError::Kind::EditConflict) {
        // The answer is ignored: a conflicting edit stays pending even on CancelEdit.
        if (m_refusalHandler)
            (void)m_refusalHandler(error);
        return;
    }
    AfterRefusal after = CancelEdit;
    if (m_refusalHandler)
        after = m_refusalHandler(error);
    // Without a handler the edit is cancelled. The pending state is asked for again because the
    // handler may already have stored or cancelled the row.
    if (after == CancelEdit && (m_source->isDirty() || m_source->isAdding()))
        m_source->cancelUpdate();
}

// Leaving row 3 for row 7 with a refused store ends in one of two ways. If the edit is still
// pending after the handler, the cursor returns to row 3 and the answer is false; otherwise the
// move to 7 is tried again.
bool BoundGrid::moveSourceTo(int row)
{
    if (m_source->moveTo(row))
        return true;
    handleRefusal(m_source->lastError());
    if (m_source->isDirty() || m_source->isAdding()) {
        // The owner kept the refused row: the cursor goes back to it.
        const bool syncing = m_syncing;
        // followSource does nothing while m_syncing is set, as it is when currentChanged calls,
        // and clears the flag when it ends, so the caller's value is put back.
        m_syncing = false;
        followSource();
        m_syncing = syncing;
        return false;
    }
    return m_source->moveTo(row);
}

bool BoundGrid::storePending()
{
    if (!m_source)
        return true;
    commitEditor();
    emit aboutToStore();
    // Asked only now, because the commit may have changed the row and a listener of aboutToStore
    // may have completed or cancelled it.
    if (!m_source->isDirty() && !m_source->isAdding())
        return true;
    if (m_source->isAdding() && !m_source->hasTypedValues()) {
        m_source->cancelUpdate();
        return true;
    }
    DbError e;
    if (m_source->update(&e))
        return true;
    handleRefusal(e);
    // True also when the refused edit was cancelled: the answer says that nothing is pending, not
    // that the row was stored.
    return !m_source->isDirty() && !m_source->isAdding();
}

void BoundGrid::commitEditor()
{
    // An open editor holds text the row has not received yet.
    if (m_editor && state() == QAbstractItemView::EditingState) {
        QWidget *editor = m_editor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool BoundGrid::storeNewRowAndMoveOn()
{
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !m_source->model()->isNewRow(at.row()))
        return false;
    commitEditor();
    if (!m_source->isAdding() || !m_source->hasTypedValues())
        return false;
    if (!storePending())
        return false;
    if (m_source->isAdding())
        return false;
    // The stored row keeps its place; a fresh empty row follows it.
    ++m_userMoves;
    // The raised m_userMoves lets currentChanged take the source along. With five rows after the
    // store, at indexes 0 to 4, the cursor goes to the empty row at 5.
    setCurrentIndex(model()->index(m_source->rowCount(), at.column()));
    --m_userMoves;
    return true;
}

bool BoundGrid::deleteCurrentRow()
{
    const QModelIndex index = currentIndex();
    if (!m_source || !index.isValid() || m_source->model()->isNewRow(index.row()))
        return false;
    selectionModel()->clearSelection();
    selectionModel()->select(index, QItemSelectionModel::Select);
    return deleteSelectedRows();
}

bool BoundGrid::deleteSelectedRows()
{
    if (!m_source || m_source->isReadOnly())
        return false;
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        rows << i.row();
    if (rows.isEmpty() && currentIndex().isValid())
        rows << currentIndex().row();
    // From the bottom up, so that a delete does not shift the rows still to come: cells in rows 2,
    // 5 and 5 give 5, then 2. Sorting also puts duplicates side by side, which unique needs.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= m_source->rowCount(); });
    if (rows.isEmpty())
        return false;
    commitEditor();
    // The row being typed goes with the Del: it is not stored first.
    if (m_source->isAdding() || m_source->isDirty())
        m_source->cancelUpdate();
    int deleted = 0;
    for (int row : rows) {
        DbError e;
        // The first refusal ends the loop, but rows already deleted stay deleted: if row 5 goes
        // and row 2 is refused, rowsDeleted is still emitted and the answer is true.
        if (!m_source->moveTo(row) || !m_source->deleteCurrent(&e)) {
            if (!e.isError())
                e = m_source->lastError();
            handleRefusal(e);
            break;
        }
        ++deleted;
    }
    if (deleted == 0)
        return false;
    // The row that followed the last one deleted becomes current.
    if (!m_source->hasCurrentRow() && !m_source->isAdding() && !m_source->moveNext())
        handleRefusal(m_source->lastError());
    emit rowsDeleted();
    return true;
}

bool BoundGrid::claimsDeleteKey(const QObject *focus)
{
    // The focus may be a cell editor inside the grid, so its parents are searched up to the
    // window. The nearest grid decides; a null focus gives false.
    for (auto *w = qobject_cast<const QWidget *>(focus); w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<const BoundGrid *>(w))
            return grid->deletesRows();
        if (w->isWindow())
            break;
    }
    return false;
}

bool BoundGrid::event(QEvent *event)
{
    // Del deletes the grid's row, whatever shortcut the window gives the key.
    if (event->type() == QEvent::ShortcutOverride && m_deletesRows && state() != QAbstractItemView::EditingState) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt send Del as an ordinary key press, which
            // keyPressEvent turns into a delete.
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void BoundGrid::keyPressEvent(QKeyEvent *event)
{
    const bool editing = state() == QAbstractItemView::EditingState;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_enterStoresNewRow)
            storeNewRowAndMoveOn();
        emit enterPressed();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !editing && m_deletesRows) {
        deleteSelectedRows();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && m_source && currentIndex().isValid()
        && m_source->model()->isNewRow(currentIndex().row())) {
        // Down on the new row stores it and opens the next empty one.
        storeNewRowAndMoveOn();
        event->accept();
        return;
    }
    // A counter, not a flag, since calls nest: an editor closed during a key press raises it to 2
    // and back to 1, and the rest of the key press still counts as the user's.
    ++m_userMoves;
    QTableView::keyPressEvent(event);
    --m_userMoves;
}

void BoundGrid::mousePressEvent(QMouseEvent *event)
{
    ++m_userMoves;
    QTableView::mousePressEvent(event);
    --m_userMoves;
}

void BoundGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    ++m_userMoves;
    QTableView::closeEditor(editor, hint);
    --m_userMoves;
    // Esc on a new row nobody stored a value into leaves nothing.
    if (hint == QAbstractItemDelegate::RevertModelCache && m_source && m_source->isAdding() && !m_source->isDirty()) {
        // The cursor stays on the empty row, the source after the last row.
        m_syncing = true;
        // With m_syncing set, followSource ignores the row changes this causes and leaves the
        // cursor where it is.
        m_source->cancelUpdate();
        if (!m_source->moveTo(m_source->rowCount()))
            handleRefusal(m_source->lastError());
        m_syncing = false;
    }
}

void BoundGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A change of column within a row leaves the source alone, so it does not store the pending
    // edit.
    if (!m_source || m_syncing || m_userMoves == 0 || !current.isValid() || current.row() == previous.row())
        return;
    // An equal row number alone does not count: the source must also stand on a row or be adding
    // one.
    const bool onSourceRow
        = current.row() == m_source->currentRow() && (m_source->hasCurrentRow() || m_source->isAdding());
    if (onSourceRow)
        return;
    m_syncing = true;
    moveSourceTo(current.row());
    m_syncing = false;
}

void BoundGrid::showSourceRow()
{
    followSource();
}

void BoundGrid::followSource()
{
    if (m_syncing || !m_source || !selectionModel())
        return;
    const bool onRow = m_source->hasCurrentRow() || m_source->isAdding();
    m_syncing = true;
    if (!onRow) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else if (currentIndex().row() != m_source->currentRow() || isColumnHidden(currentIndex().column())) {
        // The cursor keeps its column: at column 2, a source moving from row 3 to row 8 puts it at
        // row 8, column 2. A hidden column gives way to the first visible one.
        int column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
        if (isColumnHidden(column))
            column = firstVisibleColumn();
        setCurrentIndex(model()->index(m_source->currentRow(), column));
    }
    m_syncing = false;
}

} // namespace platform
