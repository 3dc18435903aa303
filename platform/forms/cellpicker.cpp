/*
 * Keeps a button and a pop-up list in step with the current cell of a grid. Grid signals and
 * filtered events move the button and open or close the list, while text typed in a served cell
 * becomes a search in the list's source. A pick runs the other way: the list row is stored if need
 * be, then the handler or copyIntoCell writes into the grid. Nothing remembers the cell the list
 * was opened for; placing and picking both ask the grid for its current index at that moment.
 */
#include "platform/forms/cellpicker.h"

#include "platform/db/database.h"
#include "platform/db/likeliteral.h"
#include "platform/db/namefold.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/twips.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// The widget itself counts as inside. A null on either side gives false, so focusChanged can pass
// the null widget it gets when the focus goes to no widget of the application.
bool within(const QWidget *widget, const QWidget *ancestor)
{
    for (; widget && ancestor; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

// Strips plain spaces alone, so a leading tab stays in the search. Text made of spaces becomes
// empty, and typeAhead then searches for a bare %.
QString withoutLeadingSpaces(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

// The list's rectangle beside a row: on the preferred side when it holds the
// whole list, or at least a few rows of it (shortened to the room there);
// else on the other side when that is roomier.
QRect besideRow(const QRect &row, int anchorX, bool rightToLeft, QSize size, const QRect &area,
                CellPicker::Side preferred, int minimumHeight)
{
    // QRect::bottom() is the last pixel row inside, so both differences are exact counts of free
    // rows. A row at 100 to 119 in an area from 0 to 399 has 100 above it and 280 below.
    const int roomAbove = row.top() - area.top();
    const int roomBelow = area.bottom() - row.bottom();
    const bool preferBelow = preferred == CellPicker::Side::Below;
    const int roomPreferred = preferBelow ? roomBelow : roomAbove;
    const int roomOther = preferBelow ? roomAbove : roomBelow;
    bool below = preferBelow;
    int room = roomPreferred;
    // Taking the smaller height lets a short list stay where it fits whole. For a list of 200 with
    // a minimum of 80, 120 free pixels keep the preferred side and cut the list to 120; 60 free
    // there and 300 opposite move it across at its full 200.
    if (roomPreferred < std::min(size.height(), minimumHeight) && roomOther > roomPreferred) {
        below = !preferBelow;
        room = roomOther;
    }
    // The room is negative when the row lies outside the area; the height then becomes 0.
    const int height = std::clamp(room, 0, size.height());
    QRect place(0, 0, size.width(), height);
    if (below)
        place.moveTop(row.bottom() + 1);
    else
        place.moveBottom(row.top() - 1);
    // Its start edge level with the cell's start edge.
    if (rightToLeft)
        place.moveRight(anchorX);
    else
        place.moveLeft(anchorX);
    if (place.right() > area.right())
        place.moveRight(area.right());
    // Comes after the right edge, so a list wider than the area lines up with its left edge and
    // runs over on the right.
    if (place.left() < area.left())
        place.moveLeft(area.left());
    return place;
}

} // namespace

CellPicker::CellPicker(BoundGrid *grid, RecordSource *listSource, QObject *parent)
    : QObject(parent ? parent : grid), m_grid(grid), m_listSource(listSource)
{
    // A child of the viewport, so that showButton can use visualRect coordinates unchanged.
    m_button = new QToolButton(grid->viewport());
    m_button->setArrowType(Qt::DownArrow);
    // A click on the button must not take the focus from the grid.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, &CellPicker::toggle);

    m_list = new BoundGrid(listSource, grid);
    m_list->verticalHeader()->hide();
    m_list->hide();
    setListEditable(false);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CellPicker::pick);

    connect(grid, &BoundGrid::scrolled, this, &CellPicker::hide);
    connect(grid, &BoundGrid::cellTextEdited, this,
            [this](const QModelIndex &index, const QString &text) { typeAhead(index.column(), text); });
    // Resizing a column moves a button that is showing but does not bring back a hidden one.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_button->isVisible())
            showButton();
    });
    // Clicking the cell that is already current changes no selection, so currentChanged stays
    // silent; this signal brings the button back after hide().
    connect(grid, &QAbstractItemView::clicked, this, [this] {
        if (m_follows)
            showButton();
    });
    grid->installEventFilter(this);
    // Connects to the selection model the grid has now, which is why the grid needs its source
    // before the picker is built.
    if (grid->selectionModel())
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (m_follows)
                showButton();
        });
    // The signal covers the whole application, so the slot has to sort out which moves concern
    // this picker.
    connect(qApp, &QApplication::focusChanged, this, &CellPicker::focusChanged);
}

// When the window has already destroyed the list, the QPointer is null and the delete does
// nothing.
CellPicker::~CellPicker()
{
    // The list may live on the window, past the grid.
    delete m_list.data();
}

void CellPicker::addColumn(int gridColumn, const QString &listColumn)
{
    // If a grid column is added twice, listColumnFor finds the first entry.
    m_columns.append({gridColumn, listColumn});
}

bool CellPicker::serves(int gridColumn) const
{
    // A column added with an empty list column name counts as not served.
    return !listColumnFor(gridColumn).isEmpty();
}

QString CellPicker::listColumnFor(int gridColumn) const
{
    for (const Served &s : m_columns) {
        if (s.gridColumn == gridColumn)
            return s.listColumn;
    }
    return {};
}

void CellPicker::setListSizeTwips(int widthTwips, int heightTwips)
{
    m_widthTwips = widthTwips;
    m_heightTwips = heightTwips;
}

void CellPicker::setButtonFollowsCell(bool follows)
{
    m_follows = follows;
}

void CellPicker::setListEditable(bool editable)
{
    m_list->setEditable(editable);
    m_list->setDeletesRows(editable);
}

void CellPicker::showButton()
{
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || !serves(cell.column()) || m_grid->isColumnHidden(cell.column())) {
        m_button->hide();
        return;
    }
    const QRect rect = m_grid->visualRect(cell);
    // The button is a square as high as the row. In a left-to-right cell spanning 0 to 99 with
    // height 20, x is 99 - 20 + 1 = 80, so it covers 80 to 99.
    const int side = rect.height();
    // At the cell's far end, level with the row.
    const int x = m_grid->isRightToLeft() ? rect.left() : rect.right() - side + 1;
    m_button->setGeometry(x, rect.top(), side, side);
    m_button->show();
    m_button->raise();
}

bool CellPicker::isOpen() const
{
    return m_list && m_list->isVisible();
}

void CellPicker::toggle()
{
    if (isOpen())
        hideList();
    else
        open();
}

void CellPicker::open()
{
    if (!m_list)
        return;
    m_list->storePending();
    // Nothing to show when the list cannot be read; the source said why
    // (errorOccurred). A refused row still being typed is dropped alone.
    if (!m_listSource->requery()) {
        // With no row being edited there is nothing to drop, so the failed read is final.
        // Otherwise the edit is cancelled and the read tried once more.
        if (!m_listSource->isDirty() && !m_listSource->isAdding())
            return;
        m_listSource->cancelUpdate();
        if (!m_listSource->requery())
            return;
    }
    QWidget *window = m_grid->window();
    // The list starts as the grid's child, where it would be clipped to the grid. Under the window
    // it can reach past it, and place() needs this parent because it computes in window
    // coordinates.
    if (m_list->parentWidget() != window)
        m_list->setParent(window);
    // Runs before place(), which takes the header's visibility and height into account.
    if (m_shaper)
        m_shaper(m_list);
    place();
    m_list->showSourceRow();
    m_list->show();
    m_list->raise();
    // The user goes on typing in the grid.
    m_grid->setFocus();
    emit opened();
}

void CellPicker::place()
{
    QWidget *window = m_list->parentWidget();
    const QSize size(twips::toPixelsX(m_widthTwips, window), twips::toPixelsY(m_heightTwips, window));
    const QModelIndex cell = m_grid->currentIndex();
    // Without a current cell there is no row to sit beside, so the list gets its size and keeps
    // its position.
    if (!cell.isValid()) {
        m_list->resize(size);
        return;
    }
    const QRect rect = m_grid->visualRect(cell);
    const bool rtl = m_grid->isRightToLeft();
    // visualRect is in viewport coordinates, but the list's geometry is relative to the window.
    const QPoint topLeft = m_grid->viewport()->mapTo(window, rect.topLeft());
    const QRect row(topLeft, rect.size());
    const QRect area = m_area ? m_area() : window->rect();
    const int header = m_list->horizontalHeader()->isHidden() ? 0 : m_list->horizontalHeader()->sizeHint().height();
    // Header, three rows and both frame edges: with a header of 24, rows of 20 and a frame of 1
    // this is 24 + 60 + 2 = 86 pixels.
    const int minimum = header + 3 * m_list->rowHeightPixels() + 2 * m_list->frameWidth();
    m_list->setGeometry(besideRow(row, rtl ? row.right() : row.left(), rtl, size, area, m_side, minimum));
}

void CellPicker::hideOnActionsOf(QWidget *widget)
{
    const auto actions = widget->actions();
    for (QAction *action : actions)
        connect(action, &QAction::triggered, this, &CellPicker::hide);
}

// Leaves the button in place so that the list can be opened again from the same cell.
void CellPicker::hideList()
{
    if (m_list)
        m_list->hide();
}

void CellPicker::hide()
{
    hideList();
    m_button->hide();
}

// Does nothing while the list is closed, so ordinary typing in the grid runs no search. Column and
// text must be folded alike to match; escaping comes last, just before the wildcard is added.
bool CellPicker::typeAhead(int gridColumn, const QString &text)
{
    const QString column = listColumnFor(gridColumn);
    if (column.isEmpty() || !isOpen())
        return false;
    // A list whose column has a folded copy (names) finds the text however
    // its letters were written; any other list, as typed.
    if (m_listSource->hasFoldedCopy(column))
        return m_listSource->findFirstWhere(
            quoted(foldedColumn(column)) + u" LIKE ? ESCAPE '\\'"_s,
            QVariantList{QString(likeLiteral(withoutLeadingSpaces(foldForMatch(text))) + u'%')});
    // The text is bound as a parameter, and the one wildcard is the % added at the end. Typing 50%
    // gives the pattern 50\%%, which finds values starting with 50%.
    return m_listSource->findFirstWhere(quoted(column) + u" LIKE ? ESCAPE '\\'"_s,
                                        QVariantList{QString(likeLiteral(withoutLeadingSpaces(text)) + u'%')});
}

void CellPicker::copyIntoCell(int listRow, const QModelIndex &cell)
{
    const QString column = listColumnFor(cell.column());
    if (column.isEmpty())
        return;
    // The column's position in the source serves as its model column, so hiding columns in the
    // list does not shift it.
    const int listColumn = int(m_listSource->columns().indexOf(column));
    auto *model = m_listSource->model();
    m_grid->model()->setData(cell, model->data(model->index(listRow, listColumn), Qt::EditRole));
}

void CellPicker::pick(const QModelIndex &listIndex)
{
    if (!listIndex.isValid())
        return;
    int listRow = listIndex.row();
    if (m_listSource->model()->isNewRow(listRow)) {
        // A row just typed into the list's empty row is stored, then picked
        // as any other; the empty row itself gives nothing.
        if (!m_listSource->isAdding() || !m_listSource->isDirty())
            return;
        m_list->storePending();
        // The clicked index belonged to the empty row, so the row number is taken afresh from the
        // source after storing.
        listRow = m_listSource->currentRow();
        if (!m_listSource->hasCurrentRow() || m_listSource->model()->isNewRow(listRow))
            return; // refused
    } else {
        // A row being edited in the list gives what it shows.
        m_list->storePending();
    }
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid())
        return;
    // Ends the grid's own edit before the pick is written; an editor left open could later put its
    // typed text over the picked value.
    m_grid->commitEditor();
    // A handler replaces the default copy entirely, so it must write whatever the pick should
    // change.
    if (m_pick)
        m_pick(listRow, cell);
    else
        copyIntoCell(listRow, cell);
    emit picked(listRow);
}

void CellPicker::focusChanged(QWidget *old, QWidget *now)
{
    if (!isOpen())
        return;
    const bool fromList = within(old, m_list);
    const bool toList = within(now, m_list);
    const bool fromGrid = within(old, m_grid);
    const bool toGrid = within(now, m_grid);
    // Leaving the list closes it even when the focus goes back to the grid or to no widget.
    // Leaving the grid closes it only for another control: moving into the list, into a cell
    // editor or to no widget keeps it open.
    if ((fromList && !toList) || (fromGrid && now && !toGrid && !toList))
        hide();
}

bool CellPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid)
        return QObject::eventFilter(watched, event);
    // A list left behind by a moved or hidden grid would point at nothing.
    if (event->type() == QEvent::Hide || event->type() == QEvent::Resize)
        hide();
    // With a cell editor open, the picker takes neither key.
    if (event->type() == QEvent::KeyPress && !m_grid->openEditor()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt+Down, as on a combo box (F4 is a command of the clinic's window).
        const bool opener = key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier;
        if (opener && m_grid->currentIndex().isValid() && serves(m_grid->currentIndex().column())) {
            // The button may be hidden, after hide() or when it does not follow the cell, so it is
            // placed before the list is toggled.
            showButton();
            toggle();
            return true;
        }
        // With the list closed, Esc passes on to the grid.
        if (key->key() == Qt::Key_Escape && isOpen()) {
            hideList();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
