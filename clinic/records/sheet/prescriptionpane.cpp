#include "clinic/records/sheet/prescriptionpane.h"

#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/records/sheet/sheetgrid.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/forms/twips.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic::sheet {

namespace {

constexpr int kVisitColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFormColumn = 2;
constexpr int kRowHeightTwips = 325;
constexpr int kCatalogueWidthTwips = 6420;
constexpr int kCatalogueHeightTwips = 2400;

struct ColumnShape {
    int column;
    int widthTwips;
    QString heading;
};

const QList<ColumnShape> &prescriptionColumns()
{
    static const QList<ColumnShape> shapes{
        {1, 3000, u"اسم الدواء"_s},
        {2, 2500, u"الشكل الصيدلاني"_s},
        {3, 750, u"العدد"_s},
        {4, 4000, u"الملاحظات"_s},
    };
    return shapes;
}

bool within(const QWidget *widget, const QWidget *ancestor)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

QString withoutLeadingSpaces(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    return text.mid(i);
}

} // namespace

PrescriptionPane::PrescriptionPane(platform::Database &db, platform::RecordSource *datVisit,
                                   platform::RecordSource *datMedicine, QWidget *parent)
    : QWidget(parent), m_db(db), m_datVisit(datVisit), m_datMedicine(datMedicine),
      m_datCatalogue(new platform::RecordSource(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar2"_s);
    m_toolbar->setIconSize(QSize(20, 20));
    addTool(u"help"_s, u"تعليمات"_s, QStyle::SP_DialogHelpButton);
    addTool(u"add"_s, u"سطر جديد"_s, QStyle::SP_FileDialogNewFolder);
    addTool(u"del"_s, u"حذف السطر المحدد"_s, QStyle::SP_TrashIcon);
    addTool(u"next"_s, u"السطر التالي"_s, QStyle::SP_ArrowDown);
    addTool(u"prev"_s, u"السطر السابق"_s, QStyle::SP_ArrowUp);
    layout->addWidget(m_toolbar);

    m_datMedicine->model()->setShowsNewRow(true);
    m_grid = new SheetGrid(m_datMedicine, this);
    m_grid->setObjectName(u"Dbg_Midicine"_s);
    layout->addWidget(m_grid, 1);
    // Errors of the grid are not shown: the refused edit is cancelled alone.
    connect(m_grid, &SheetGrid::cellTextEdited, this, &PrescriptionPane::cellTextEdited);
    connect(m_grid, &SheetGrid::scrolled, this, &PrescriptionPane::closeCatalogue);
    // A click in a cell acts as the Enter key.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        if (m_enter->isDefault())
            m_enter->click();
    });
    connect(m_grid, &SheetGrid::enterPressed, this, [this] {
        if (m_enter->isDefault())
            m_enter->click();
    });

    m_catalogueButton = new QToolButton(m_grid->viewport());
    m_catalogueButton->setObjectName(u"ComDbg1"_s);
    m_catalogueButton->setArrowType(Qt::DownArrow);
    m_catalogueButton->setFocusPolicy(Qt::NoFocus);
    m_catalogueButton->hide();
    connect(m_catalogueButton, &QToolButton::clicked, this, &PrescriptionPane::toggleCatalogue);

    m_datCatalogue->setDatabase(&m_db);
    m_datCatalogue->model()->setShowsNewRow(true);
    m_catalogue = new SheetGrid(m_datCatalogue, this);
    m_catalogue->setObjectName(u"DBG1"_s);
    m_catalogue->verticalHeader()->hide();
    m_catalogue->hide();
    connect(m_catalogue, &QAbstractItemView::doubleClicked, this, &PrescriptionPane::pickFromCatalogue);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (m_catalogue && m_catalogue->isVisible() && within(old, m_catalogue) && !within(now, m_catalogue))
            closeCatalogue();
    });

    m_enter = new QPushButton(u"enter"_s, this);
    m_enter->setObjectName(u"CMd_Enter"_s);
    m_enter->setAutoDefault(false);
    m_enter->resize(40, 20);
    connect(m_enter, &QPushButton::clicked, this, &PrescriptionPane::placeCatalogueButton);
    m_focusGrid = new QPushButton(u"&enter1"_s, this);
    m_focusGrid->setObjectName(u"Cmd_Medisine"_s);
    m_focusGrid->setAutoDefault(false);
    m_focusGrid->resize(40, 20);
    connect(m_focusGrid, &QPushButton::clicked, this, [this] { m_grid->setFocus(); });
    lowerKeyboardButtons();
}

PrescriptionPane::~PrescriptionPane()
{
    delete m_catalogue.data();
}

QAction *PrescriptionPane::addTool(const QString &key, const QString &tip, int icon)
{
    QAction *action = m_toolbar->addAction(style()->standardIcon(QStyle::StandardPixmap(icon)), tip);
    action->setObjectName(key);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, key] { toolbarCommand(key); });
    return action;
}

qint64 PrescriptionPane::visitKey() const
{
    return m_datVisit->value(u"idkey"_s).toLongLong();
}

void PrescriptionPane::lowerKeyboardButtons()
{
    m_enter->lower();
    m_focusGrid->lower();
}

void PrescriptionPane::loadPrescription()
{
    closeCatalogue();
    m_grid->storePending();
    m_datMedicine->setTable(u"Tab_Medicine_Per"_s, u"\"id_m\" = ?"_s, {visitKey()});
    if (!m_datMedicine->requery()) {
        m_datMedicine->cancelUpdate();
        m_datMedicine->requery();
    }
    shapeGrid();
}

void PrescriptionPane::shapeGrid()
{
    m_grid->setRowHeightTwips(kRowHeightTwips);
    m_grid->setColumnHidden(kVisitColumn, true);
    for (const ColumnShape &c : prescriptionColumns())
        m_grid->shapeColumn(c.column, c.widthTwips, c.heading);
    m_grid->showSourceRow();
}

void PrescriptionPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Behind the grid, where nothing of them shows.
    const QPoint at = m_grid->geometry().center();
    m_enter->move(at);
    m_focusGrid->move(at);
    lowerKeyboardButtons();
}

void PrescriptionPane::purgePlaceholders(bool withBlank)
{
    m_grid->storePending();
    QString sql = u"DELETE FROM \"Tab_Medicine_Per\" WHERE \"N_D\" = '.'"_s;
    if (withBlank)
        sql += u" OR \"N_D\" = ' '"_s;
    const auto deleted = m_db.exec(sql);
    if (!deleted || *deleted == 0 || m_datMedicine->table().isEmpty())
        return;
    // Rows on screen may be gone: read again, staying on the row when it is left.
    const qint64 id = m_datMedicine->currentRowId();
    const int column = m_grid->currentIndex().column();
    m_datMedicine->requery();
    shapeGrid();
    if (id >= 0 && !m_datMedicine->findFirstWhere(u"rowid = ?"_s, {id}))
        m_datMedicine->moveTo(m_datMedicine->rowCount());
    if (column >= 0 && m_datMedicine->hasCurrentRow())
        m_grid->setCurrentIndex(m_grid->model()->index(m_datMedicine->currentRow(), column));
}

void PrescriptionPane::closeCatalogue()
{
    if (m_catalogue)
        m_catalogue->hide();
    m_catalogueButton->hide();
}

void PrescriptionPane::toolbarCommand(const QString &key)
{
    m_catalogueButton->hide();
    purgePlaceholders(true);
    platform::RecordSource *src = m_datMedicine;
    if (key == u"add"_s) {
        src->addNew();
        closeCatalogue();
        emit phraseListCloseRequested();
        m_grid->setFocus();
    } else if (key == u"del"_s) {
        if (src->hasCurrentRow() && src->deleteCurrent())
            src->moveNext();
    } else if (key == u"next"_s) {
        if (src->hasCurrentRow()) {
            m_grid->moveSourceTo(src->currentRow() + 1);
            if (src->isAfterLast())
                src->moveLast();
        }
    } else if (key == u"prev"_s) {
        if (src->hasCurrentRow()) {
            m_grid->moveSourceTo(src->currentRow() - 1);
            if (src->isBeforeFirst())
                src->moveFirst();
        }
    } else if (key == u"help"_s) {
        emit helpRequested();
    }
}

void PrescriptionPane::placeCatalogueButton()
{
    closeCatalogue();
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || (cell.column() != kNameColumn && cell.column() != kFormColumn))
        return;
    const QRect rect = m_grid->visualRect(cell);
    const int side = rect.height();
    // At the cell's far end, level with the row.
    const int x = m_grid->isRightToLeft() ? rect.left() : rect.right() - side + 1;
    m_catalogueButton->setGeometry(x, rect.top(), side, side);
    m_catalogueButton->show();
    m_catalogueButton->raise();
}

void PrescriptionPane::toggleCatalogue()
{
    m_catalogue->storePending();
    m_datCatalogue->setTable(u"tab_medicine"_s, {}, {}, u"\"N_D\""_s);
    if (!m_datCatalogue->requery()) {
        m_datCatalogue->cancelUpdate();
        m_datCatalogue->requery();
    }
    if (m_catalogue->isVisible()) {
        m_catalogue->hide();
        return;
    }
    QWidget *window = this->window();
    if (m_catalogue->parentWidget() != window)
        m_catalogue->setParent(window);
    const QModelIndex cell = m_grid->currentIndex();
    using namespace platform::twips;
    const int width = toPixelsX(kCatalogueWidthTwips, window);
    const int height = toPixelsY(kCatalogueHeightTwips, window);
    if (cell.isValid() && (cell.column() == kNameColumn || cell.column() == kFormColumn)) {
        const QRect rect = m_grid->visualRect(cell);
        const QPoint start = m_grid->viewport()->mapTo(
            window, m_grid->isRightToLeft() ? rect.topRight() + QPoint(1, 0) : rect.topLeft());
        QRect place(m_grid->isRightToLeft() ? start.x() - width : start.x(), start.y() - height, width, height);
        // With no room above the row it opens below it, never over it.
        if (place.top() < 0)
            place.moveTop(start.y() + rect.height());
        if (place.left() < 0)
            place.moveLeft(0);
        if (place.right() >= window->width())
            place.moveRight(window->width() - 1);
        m_catalogue->setGeometry(place);
    } else {
        m_catalogue->resize(width, height);
    }
    m_catalogue->setRowHeightTwips(kRowHeightTwips);
    m_catalogue->setColumnHidden(0, true);
    m_catalogue->shapeColumn(1, 3000, u"اســـم الدواء"_s);
    m_catalogue->shapeColumn(2, 2850, u"الشـــكل الصيــدلانـي  "_s);
    m_catalogue->showSourceRow();
    m_catalogue->show();
    m_catalogue->raise();
    m_focusGrid->click(); // as Alt+E: the doctor keeps typing in the prescription
}

bool PrescriptionPane::ensureRow(int row)
{
    platform::RecordSource *src = m_datMedicine;
    if (src->model()->isNewRow(row))
        return src->isAdding() || src->addNew();
    if (row == src->currentRow() && src->hasCurrentRow())
        return true;
    return m_grid->moveSourceTo(row);
}

void PrescriptionPane::cellTextEdited(const QModelIndex &index, const QString &text)
{
    // A typed row belongs to the visit on screen.
    if (ensureRow(index.row()) && m_datMedicine->value(u"id_m"_s).toLongLong() != visitKey())
        m_datMedicine->setValue(u"id_m"_s, visitKey());
    if (!m_catalogue || !m_catalogue->isVisible())
        return;
    QString column;
    if (index.column() == kNameColumn)
        column = u"N_D"_s;
    else if (index.column() == kFormColumn)
        column = u"ch_s"_s;
    else
        return;
    m_datCatalogue->findFirstWhere(platform::quoted(column) + u" LIKE ? ESCAPE '\\'"_s,
                                   QVariantList{QString(likeLiteral(withoutLeadingSpaces(text)) + u'%')});
}

void PrescriptionPane::pickFromCatalogue(const QModelIndex &index)
{
    if (m_datCatalogue->model()->isNewRow(index.row()))
        return;
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || (cell.column() != kNameColumn && cell.column() != kFormColumn))
        return;
    auto *model = m_datCatalogue->model();
    const QString name = model->data(model->index(index.row(), 1), Qt::EditRole).toString();
    const QString form = model->data(model->index(index.row(), 2), Qt::EditRole).toString();
    auto *grid = m_datMedicine->model();
    const int row = cell.row();
    if (cell.column() == kNameColumn)
        grid->setData(grid->index(row, kNameColumn), name);
    grid->setData(grid->index(row, kFormColumn), form);
    if (m_datMedicine->hasCurrentRow() || m_datMedicine->isAdding())
        m_datMedicine->setValue(u"id_m"_s, visitKey());
}

} // namespace clinic::sheet
