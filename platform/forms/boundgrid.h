#pragma once

#include "platform/db/dberror.h"

#include <QHash>
#include <QPointer>
#include <QTableView>

#include <functional>

namespace platform {

class RecordSource;

// The one editable grid of the suite, bound to a record source.
//
// - The grid's current row is the source's current row: moving to another
//   row stores the row being left (setStoresEachChange(true) stores every
//   cell at once instead, as the small list windows do).
// - The model ends in an empty row; typing into it starts a new row, which
//   joins the table when stored. A new row nobody typed a value into, or
//   one left with Esc, leaves nothing behind. Down on the new row stores it
//   and moves to the fresh empty row; so does Enter with
//   setEnterStoresNewRow(true).
// - Columns are shaped in twips; columns not shaped stay as they are (hide
//   the key columns with hideColumns or setColumnHidden).
// - A store the table refuses goes to the owner's refusal handler, which
//   may fix the row (and store it), show its message and keep the typed
//   values, or do nothing; unless it answers KeepEdit the row's edit is
//   cancelled silently, so the other rows are never held up.
// - Del deletes the selected rows (never the empty last row) where the
//   owner allows it (setDeletesRows). It then wins over any window
//   shortcut on Del while the grid has the focus and no cell is edited.
//
// A typical window:
//     auto *grid = new platform::BoundGrid(source, this);
//     grid->hideColumns({0});
//     grid->shapeColumn(1, 3000, u"اسم الدواء"_s);
//     grid->setRowHeightTwips(325);
//     grid->setRefusalHandler([](const platform::DbError &) { return platform::BoundGrid::CancelEdit; });
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    explicit BoundGrid(QWidget *parent = nullptr);
    explicit BoundGrid(RecordSource *source, QWidget *parent = nullptr);

    // Binds the grid to the source and shows the empty last row.
    void setSource(RecordSource *source);
    RecordSource *source() const { return m_source; }

    // --- Shape ---
    // Shows a column widthTwips wide under the heading.
    void shapeColumn(int column, int widthTwips, const QString &heading);
    void shapeColumn(const QString &column, int widthTwips, const QString &heading);
    void hideColumns(const QList<int> &columns);
    // The index of a column of the source by name, -1 when it has none.
    int columnOf(const QString &column) const;
    void setRowHeightTwips(int twips);
    int rowHeightPixels() const;
    int firstVisibleColumn() const;

    // --- Editing ---
    // False: the grid is a list to look at (no cell opens an editor, no
    // empty row for adding).
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void setStoresEachChange(bool each) { m_storesEachChange = each; }
    // With setStoresEachChange: a new row is stored at a change only once
    // this says it is complete enough (until then it waits for the row to be
    // left, as without each-change storing).
    void setNewRowReady(std::function<bool()> ready) { m_newRowReady = std::move(ready); }
    void setEnterStoresNewRow(bool stores) { m_enterStoresNewRow = stores; }
    void setDeletesRows(bool deletes) { m_deletesRows = deletes; }
    bool deletesRows() const { return m_deletesRows; }

    // A custom editor over the cells of one column (a masked hour or date
    // box, a combo box...). The factory makes the editor; the grid fills it
    // from the cell and writes it back through its user property (text,
    // date, ...), and Enter, Esc and cellTextEdited work as for the plain
    // editor. A QLineEdit factory may set an input mask or a validator.
    // (setItemDelegateForColumn still works for a delegate of one's own,
    // without cellTextEdited and the Enter handling of the grid's editor.)
    using EditorFactory = std::function<QWidget *(QWidget *parent, const QModelIndex &index)>;
    void setColumnEditor(int column, EditorFactory factory);
    // The editor open on a cell, if any.
    QWidget *openEditor() const;

    // --- Storing ---
    // Moves the source to a row of the grid, storing the row being left.
    // A refused store goes to the refusal handler first.
    bool moveSourceTo(int row);
    // Stores the row being edited (open editor included), with the same
    // refusal rule. True when nothing is left pending.
    bool storePending();
    // Hands the text of an open cell editor to the row.
    void commitEditor();
    // Puts the grid's cursor on the source's current row, in a shown column.
    void showSourceRow();

    enum AfterRefusal { CancelEdit, KeepEdit };
    using RefusalHandler = std::function<AfterRefusal(const DbError &error)>;
    void setRefusalHandler(RefusalHandler handler) { m_refusalHandler = std::move(handler); }
    // A store refused because another workstation changed a field edited
    // here too goes to this handler instead (askAboutEditConflicts); without
    // one, the refusal handler is told, and the edit is kept whatever it
    // answers: it is never dropped unasked.
    // It answers the error of a store it asked for, if one failed.
    using ConflictHandler = std::function<DbError()>;
    void setConflictHandler(ConflictHandler handler) { m_conflictHandler = std::move(handler); }

    // Deletes the selected rows, or the row of the current cell (never the
    // empty last row). False when nothing was deleted or the table refused.
    bool deleteSelectedRows();
    // Deletes the row of the current cell.
    bool deleteCurrentRow();

    // True when Del pressed in this widget belongs to a BoundGrid that
    // deletes rows (windows with their own Del shortcut let it pass).
    static bool claimsDeleteKey(const QObject *focus);

signals:
    // The text of a cell editor changed by typing.
    void cellTextEdited(const QModelIndex &index, const QString &text);
    // Enter or Return pressed in the grid or in one of its cell editors
    // (after the editor's text reached the row).
    void enterPressed();
    // The grid scrolled either way.
    void scrolled();
    // Just before the grid stores a row (storePending): the owner may
    // complete the row (a key column) or cancel it.
    void aboutToStore();
    // A store or delete the table refused, whatever the handler did.
    void storeFailed(const platform::DbError &error);
    void rowsDeleted();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class BoundGridDelegate;
    void handleRefusal(const DbError &error);
    void followSource();
    bool storeNewRowAndMoveOn();
    void applyEditTriggers();

    RecordSource *m_source = nullptr;
    QPointer<QWidget> m_editor;
    QHash<int, EditorFactory> m_editors;
    RefusalHandler m_refusalHandler;
    ConflictHandler m_conflictHandler;
    std::function<bool()> m_newRowReady;
    bool m_editable = true;
    bool m_storesEachChange = false;
    bool m_enterStoresNewRow = false;
    bool m_deletesRows = false;
    bool m_syncing = false;
    // The source follows the grid only where the user moved in the grid;
    // rows removed or read again move the grid, not the source.
    int m_userMoves = 0;
};

} // namespace platform
