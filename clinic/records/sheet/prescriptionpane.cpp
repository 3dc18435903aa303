#include "clinic/records/sheet/prescriptionpane.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/forms/standardicon.h"
#include "platform/forms/twips.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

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

} // namespace

PrescriptionPane::PrescriptionPane(platform::Database &db, PatientRecords &records, QWidget *parent)
    : QWidget(parent), m_db(db), m_records(records), m_datMedicine(records.prescription()),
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

    m_grid = new platform::BoundGrid(m_datMedicine, this);
    m_grid->setObjectName(u"Dbg_Midicine"_s);
    layout->addWidget(m_grid, 1);
    // Errors of the grid are not shown: the refused edit is cancelled alone.
    // A click in a cell acts as the Enter key.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] {
        if (m_enter->isDefault())
            m_enter->click();
    });
    connect(m_grid, &platform::BoundGrid::enterPressed, this, [this] {
        if (m_enter->isDefault())
            m_enter->click();
    });
    // A row gets its visit's key only when it is stored with a value.
    connect(m_grid, &platform::BoundGrid::aboutToStore, this, &PrescriptionPane::stampVisit);
    connect(m_datMedicine, &platform::RecordSource::aboutToLeaveRow, this, &PrescriptionPane::stampVisit);
    // The records read the medicines whenever the visit moves: the row being
    // typed is stored before, and the grid shaped after.
    connect(&m_records, &PatientRecords::prescriptionAboutToLoad, this, [this] {
        closeCatalogue();
        m_grid->storePending();
    });
    connect(&m_records, &PatientRecords::prescriptionLoaded, this, &PrescriptionPane::shapeGrid);

    m_datCatalogue->setDatabase(&m_db);
    m_datCatalogue->setTable(u"tab_medicine"_s, {}, {}, u"\"N_D\""_s);
    m_picker = new platform::CellPicker(m_grid, m_datCatalogue, this);
    reportFailedReads(m_datCatalogue, this, [this](const platform::DbError &e) { emit readFailed(e); });
    m_picker->button()->setObjectName(u"ComDbg1"_s);
    m_picker->list()->setObjectName(u"DBG1"_s);
    m_picker->addColumn(kNameColumn, u"N_D"_s);
    m_picker->addColumn(kFormColumn, u"ch_s"_s);
    m_picker->setListEditable(true);
    m_picker->setButtonFollowsCell(false); // placed by Enter and clicks, as CMd_Enter does
    m_picker->setListSizeTwips(kCatalogueWidthTwips, kCatalogueHeightTwips);
    // Above the row it is typed in, never over the tab's toolbar.
    m_picker->setPreferredSide(platform::CellPicker::Side::Above);
    m_picker->setPlacementArea([this] {
        QWidget *window = m_grid->window();
        QRect area = window->rect();
        area.setTop(m_toolbar->mapTo(window, QPoint(0, m_toolbar->height())).y());
        return area;
    });
    m_picker->setListShaper([](platform::BoundGrid *list) {
        list->setRowHeightTwips(kRowHeightTwips);
        list->setColumnHidden(0, true);
        list->shapeColumn(1, 3000, u"اســـم الدواء"_s);
        list->shapeColumn(2, 2850, u"الشـــكل الصيــدلانـي  "_s);
    });
    m_picker->setPickHandler([this](int listRow, const QModelIndex &cell) { pickFromCatalogue(listRow, cell); });
    m_picker->hideOnActionsOf(m_toolbar);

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

PrescriptionPane::~PrescriptionPane() = default;

QAction *PrescriptionPane::addTool(const QString &key, const QString &tip, int icon)
{
    QAction *action = m_toolbar->addAction(platform::standardIcon(QStyle::StandardPixmap(icon), this), tip);
    action->setObjectName(key);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, key] { toolbarCommand(key); });
    return action;
}

qint64 PrescriptionPane::visitKey() const
{
    return m_records.visits()->value(u"idkey"_s).toLongLong();
}

void PrescriptionPane::lowerKeyboardButtons()
{
    m_enter->lower();
    m_focusGrid->lower();
}

void PrescriptionPane::loadPrescription()
{
    platform::DbError e;
    if (!m_records.loadPrescription(&e))
        emit readFailed(e);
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

void PrescriptionPane::purgePlaceholders(PatientRecords::Placeholders which)
{
    m_grid->storePending();
    // Tidying only: rows it could not delete go with the next purge, and a
    // file that cannot be used says so at the next store or read.
    const auto deleted = m_records.purgePrescriptionPlaceholders(which);
    if (!deleted || *deleted == 0)
        return;
    // Rows on screen may be gone: read again, staying on the row when it is left.
    const int column = m_grid->currentIndex().column();
    platform::DbError e;
    const bool read = m_records.rereadPrescription(&e);
    shapeGrid();
    if (!read) {
        emit readFailed(e);
        return;
    }
    if (column >= 0 && m_datMedicine->hasCurrentRow())
        m_grid->setCurrentIndex(m_grid->model()->index(m_datMedicine->currentRow(), column));
}

void PrescriptionPane::closeCatalogue()
{
    m_picker->hide();
}

void PrescriptionPane::toolbarCommand(const QString &key)
{
    purgePlaceholders(PatientRecords::Placeholders::DotsAndBlanks);
    platform::RecordSource *src = m_datMedicine;
    if (key == u"add"_s) {
        // purgePlaceholders stored the pending row first and handed a refusal
        // to the grid's owner; the same refusal here has nothing more to say.
        std::ignore = src->addNew();
        closeCatalogue();
        emit phraseListCloseRequested();
        m_grid->setFocus();
    } else if (key == u"del"_s) {
        platform::DbError e;
        if (src->hasCurrentRow()) {
            if (src->deleteCurrent(&e))
                std::ignore = src->moveNext(); // the edits went with the row
            else
                emit storeFailed(e);
        }
    } else if (key == u"next"_s) {
        // The grid's move stored the row or cancelled its refused edit: the
        // move back onto the last row has nothing to store.
        if (src->hasCurrentRow()) {
            m_grid->moveSourceTo(src->currentRow() + 1);
            if (src->isAfterLast())
                std::ignore = src->moveLast();
        }
    } else if (key == u"prev"_s) {
        if (src->hasCurrentRow()) {
            m_grid->moveSourceTo(src->currentRow() - 1);
            if (src->isBeforeFirst())
                std::ignore = src->moveFirst();
        }
    } else if (key == u"help"_s) {
        emit helpRequested();
    }
}

void PrescriptionPane::placeCatalogueButton()
{
    closeCatalogue();
    m_picker->showButton();
}

void PrescriptionPane::stampVisit()
{
    platform::RecordSource *src = m_datMedicine;
    const qint64 visit = m_records.prescriptionVisit();
    if (!src->isAdding() || src->value(u"id_m"_s).toLongLong() == visit)
        return;
    // A new row with nothing typed into it is not a medicine of the visit.
    bool typed = false;
    for (const QString &column : {u"N_D"_s, u"ch_s"_s, u"Adad"_s, u"Molahazat"_s}) {
        const QVariant v = src->value(column);
        if (!v.isNull() && !v.toString().isEmpty())
            typed = true;
    }
    if (typed)
        src->setValue(u"id_m"_s, visit);
    else if (src->isDirty())
        src->cancelUpdate();
}

void PrescriptionPane::pickFromCatalogue(int listRow, const QModelIndex &cell)
{
    if (cell.column() != kNameColumn && cell.column() != kFormColumn)
        return;
    auto *model = m_datCatalogue->model();
    const QString name = model->data(model->index(listRow, 1), Qt::EditRole).toString();
    const QString form = model->data(model->index(listRow, 2), Qt::EditRole).toString();
    auto *grid = m_datMedicine->model();
    const int row = cell.row();
    if (cell.column() == kNameColumn)
        grid->setData(grid->index(row, kNameColumn), name);
    grid->setData(grid->index(row, kFormColumn), form);
}

} // namespace clinic::sheet
