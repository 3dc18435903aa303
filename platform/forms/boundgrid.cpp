#include "platform/forms/boundgrid.h"

#include "platform/db/recordsource.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace platform {

BoundGrid::BoundGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void BoundGrid::setSource(RecordSource *source)
{
    m_source = source;
    RecordSourceModel *model = source->model();
    model->setShowsNewRow(true);
    setModel(model);
    // Each change goes to the table at once, as the grid of a bound form does.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        DbError e;
        if (m_source->isDirty() || m_source->isAdding()) {
            if (!m_source->update(&e))
                emit storeFailed(e);
        }
    });
}

bool BoundGrid::deleteCurrentRow()
{
    const QModelIndex index = currentIndex();
    if (!m_source || !index.isValid() || m_source->model()->isNewRow(index.row()))
        return false;
    if (m_source->isAdding())
        m_source->cancelUpdate();
    if (!m_source->moveTo(index.row()))
        return false;
    DbError e;
    if (!m_source->deleteCurrent(&e)) {
        emit storeFailed(e);
        return false;
    }
    return true;
}

bool BoundGrid::event(QEvent *event)
{
    // Del deletes the grid's row, whatever shortcut the window gives the key.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void BoundGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        deleteCurrentRow();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace platform
