/*
 * Keeps one grid for all the phrase lists and refills it with the rows of tab_Public whose num_m
 * is the list asked for. The owner calls toggle() on a button click and goes on to showAt() only
 * when it returns true. m_list holds the loaded list's number: tagRow() writes it into edited
 * rows, and phrasePicked carries it to the owner. A row the store refuses gets kJunkList instead
 * and leaves the view at once.
 */
#include "clinic/records/sheet/phrasepopup.h"

#include "platform/db/database.h"
#include "platform/db/recordsource.h"

#include <QHeaderView>

#include <tuple>

using namespace Qt::StringLiterals;

namespace clinic::sheet {

namespace {

constexpr int kIdColumn = 0;
constexpr int kListNumberColumn = 1;
constexpr int kPhraseColumn = 2;

} // namespace

PhrasePopup::PhrasePopup(platform::Database &db, PurgeRule rule, QWidget *host, QObject *parent)
    : QObject(parent), m_db(db), m_rule(rule), m_host(host), m_source(new platform::RecordSource(this))
{
    m_source->setDatabase(&m_db);
    m_grid = new platform::BoundGrid(m_source, host);
    m_grid->setObjectName(u"DBG3"_s);
    m_grid->hide();
    m_grid->verticalHeader()->hide();
    // Del deletes the phrase; Enter or Down on a new phrase stores it.
    m_grid->setDeletesRows(true);
    m_grid->setEnterStoresNewRow(true);
    m_grid->setRefusalHandler([this](const platform::DbError &) {
        markRefusedRow();
        return platform::BoundGrid::CancelEdit;
    });
    connect(m_grid, &platform::BoundGrid::cellTextEdited, this, &PhrasePopup::tagRow);
    // tagRow() itself writes num_m, which is column 1, so the column test below keeps it from
    // being called again by its own change.
    connect(m_source->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // A single cell set through the grid; whole rows come from the store.
                if (from == to && from.column() == kPhraseColumn)
                    tagRow();
            });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_source->model()->isNewRow(index.row()))
            return;
        // The current row may hold an edit not stored yet, so its live value is sent; other rows
        // send their stored text.
        const QString phrase = m_source->storedValue(index.row(), u"list"_s).toString();
        if (index.row() == m_source->currentRow())
            emit phrasePicked(m_list, m_source->value(u"list"_s).toString());
        else
            emit phrasePicked(m_list, phrase);
    });
}

PhrasePopup::~PhrasePopup()
{
    // showAt() may have handed the grid to the window. If that parent deleted it first, m_grid is
    // null and this does nothing.
    delete m_grid.data();
}

bool PhrasePopup::toggle(int list)
{
    // Tidying only: what it could not delete goes with the next purge, and
    // a file that cannot be used fails the list's read just below.
    std::ignore = purgePhrases(m_db, m_rule);
    // Has to run before m_list and the table change, or a phrase typed in the old list could be
    // tagged with the new number.
    storePending();
    m_list = list;
    m_source->setTable(u"tab_Public"_s, u"\"num_m\" = ?"_s, {list});
    platform::DbError e;
    if (!m_source->requery(&e)) {
        hide();
        emit readFailed(e);
        return false;
    }
    // Hidden flags go by row number, so one set by markRefusedRow() could hide another phrase
    // after the reload.
    for (int row = 0; m_grid && row < m_source->model()->rowCount(); ++row)
        m_grid->setRowHidden(row, false);
    // With list 5 showing, a click for list 6 loads list 6 but only closes the grid; the next
    // click shows it.
    if (isShowing()) {
        hide();
        return false;
    }
    return true;
}

void PhrasePopup::showAt(const QRect &rect, int columnWidthTwips)
{
    if (!m_grid)
        return;
    QWidget *window = m_host->window();
    if (m_grid->parentWidget() != window)
        m_grid->setParent(window);
    m_grid->setColumnHidden(kIdColumn, true);
    m_grid->setColumnHidden(kListNumberColumn, true);
    m_grid->shapeColumn(kPhraseColumn, columnWidthTwips, u" "_s);
    m_grid->showSourceRow();
    m_grid->setGeometry(rect);
    m_grid->show();
    m_grid->raise();
}

void PhrasePopup::hide()
{
    if (m_grid)
        m_grid->hide();
}

bool PhrasePopup::isShowing() const
{
    return m_grid && m_grid->isVisible();
}

bool PhrasePopup::findContaining(const QString &text)
{
    if (m_source->table().isEmpty())
        return false;
    return m_source->findFirstWhere(u"\"list\" LIKE ? ESCAPE '\\'"_s,
                                    QVariantList{QString(u'%' + likeLiteral(text) + u'%')});
}

void PhrasePopup::storePending()
{
    if (m_grid && !m_source->table().isEmpty())
        m_grid->storePending();
}

void PhrasePopup::tagRow()
{
    if (m_list <= 0)
        return;
    if (!m_source->hasCurrentRow() && !m_source->isAdding()) {
        // Typing into the empty last row starts the new phrase.
        if (!m_grid || !m_source->model()->isNewRow(m_grid->currentIndex().row()) || !m_source->addNew())
            return;
    }
    if (m_source->value(u"num_m"_s).toInt() != m_list)
        m_source->setValue(u"num_m"_s, m_list);
}

void PhrasePopup::markRefusedRow()
{
    // Out of every list: the next purge deletes it.
    const int row = m_source->currentRow();
    m_source->setValue(u"num_m"_s, kJunkList);
    // The store may leave no current row; the number read before it is used then.
    if (m_source->update() && m_grid)
        m_grid->setRowHidden(m_source->currentRow() >= 0 ? m_source->currentRow() : row, true);
}

} // namespace clinic::sheet
