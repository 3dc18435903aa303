/*
 * Lets the user enter a visit's laboratory tests in a grid on Dat_T, with the catalogue in
 * Dat_List dropping down under the test cell. Typing or picking fills a pending row and gives it
 * the visit's key; a new row without text is dropped before it is stored or left. Printing stores
 * the pending row first, then reads the results through the file's path. The visit key is taken
 * once in the constructor, while the caption asks for the current visit again. The picker is
 * created after the toolbar and the grid, so callbacks set up before it must not use it at once.
 */
#include "clinic/lab/frm_tah.h"

#include "clinic/lab/labcelldelegate.h"
#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/frm_help.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/labrequests.h"
#include "clinic/store/visitreport.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/editconflicts.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/forms/services.h"
#include "platform/forms/toolcommands.h"
#include "platform/forms/twips.h"
#include "platform/report/reportpreview.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace clinic {

namespace tw = platform::twips;

namespace {

// The list stays this high; below the row unless its top would lie lower
// than kListBelowLimit from the window's top.
constexpr int kListHeightTwips = 2400;
constexpr int kListBelowLimitTwips = 4000;

} // namespace

// Both record sources are bound before the grid and the picker that use them. `db` is kept by
// reference and has to outlive the window; the default runner shows a dialog with exec().
Frm_Tah::Frm_Tah(platform::Services &services, platform::Database &db, CurrentVisitSource current, QWidget *owner)
    : QDialog(owner), m_services(services), m_db(db), m_current(std::move(current)),
      m_runDialog([](QDialog &dialog) { dialog.exec(); })
{
    setObjectName(u"Frm_Tah"_s);
    setLayoutDirection(Qt::RightToLeft);
    // A fixed border without minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // Without a visit source an empty CurrentVisit is used. The key read here is kept while the
    // window lives, so binding, clearing and printing stay with the visit that was current at
    // opening.
    const CurrentVisit visit = m_current ? m_current() : CurrentVisit{};
    m_visitKey = numericValue(visit.visitKey);

    Dat_T = new platform::RecordSource(this);
    Dat_T->setObjectName(u"Dat_T"_s);
    Dat_T->setDatabase(&m_db);
    lab::bindVisitTests(*Dat_T, m_visitKey);
    Dat_List = new platform::RecordSource(this);
    Dat_List->setObjectName(u"Dat_List"_s);
    Dat_List->setDatabase(&m_db);
    lab::bindCatalogue(*Dat_List);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildToolbar();
    column->addWidget(m_toolbar);

    // A failed read is reported and the window is built all the same.
    DbError e;
    if (!Dat_T->requery(&e))
        showDatabaseError(m_services, e, AfterError::GoesOn, this);
    DBGT = new platform::BoundGrid(Dat_T, this);
    DBGT->setObjectName(u"DBGT"_s);
    DBGT->setRowHeightTwips(325);
    DBGT->setDeletesRows(true);
    DBGT->setRefusalHandler([this](const DbError &error) {
        showRefusal(error);
        return platform::BoundGrid::CancelEdit;
    });
    platform::askAboutEditConflicts(*DBGT, m_services, u"Kalvaro"_s);
    // Only Result is given the column of Nor to be judged against; -1 turns the colouring off for
    // the others, which need the delegate for their text direction.
    for (const QString &name : {u"Test"_s, u"Result"_s, u"Nor"_s, u"Unit"_s})
        DBGT->setItemDelegateForColumn(
            DBGT->columnOf(name),
            new LabCellDelegate(DBGT->itemDelegate(), name == u"Result"_s ? DBGT->columnOf(u"Nor"_s) : -1, DBGT));
    // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not
    // on DBGT itself.
    DBGT->viewport()->installEventFilter(this);
    column->addWidget(DBGT, 1);
    shapeGrid();

    // A new row gets the visit's key as soon as anything is typed into it.
    connect(DBGT, &platform::BoundGrid::cellTextEdited, this,
            [this](const QModelIndex &index, const QString &) { giveRowTheVisitKey(index.row()); });
    // A new row that holds nothing but that key (the empty last row when the
    // window closes, a cell left with Esc) is no test, and is not stored.
    const auto storeTypedRowsOnly = [this] {
        // An existing row is left alone, even when its cells have been emptied; the check is for
        // rows being added.
        if (!Dat_T->isAdding())
            return;
        // One column with more than blanks keeps the row: a unit alone is enough, while spaces in
        // all four columns count as nothing typed.
        for (const QString &name : {u"Test"_s, u"Result"_s, u"Nor"_s, u"Unit"_s}) {
            if (!Dat_T->value(name).toString().trimmed().isEmpty())
                return;
        }
        Dat_T->cancelUpdate();
    };
    connect(DBGT, &platform::BoundGrid::aboutToStore, this, [this, storeTypedRowsOnly] {
        // The key goes in before the check. The check looks at the four text columns and not at
        // the key, so a row holding just the key is still cancelled.
        const QModelIndex cell = DBGT->currentIndex();
        if (cell.isValid())
            giveRowTheVisitKey(cell.row());
        storeTypedRowsOnly();
    });
    // Moving to another record is a second way out of a new row, so the same check is made there.
    connect(Dat_T, &platform::RecordSource::aboutToLeaveRow, this, storeTypedRowsOnly);
    connect(DBGT, &platform::BoundGrid::enterPressed, this, &Frm_Tah::placeDropDownButton);

    m_picker = new platform::CellPicker(DBGT, Dat_List, this);
    reportFailedReads(Dat_List, this,
                      [this](const DbError &error) { showDatabaseError(m_services, error, AfterError::GoesOn, this); });
    m_picker->addColumn(testColumn(), u"Test"_s);
    m_picker->setListEditable(true);
    m_picker->setListShaper([this](platform::BoundGrid *list) { shapeList(list); });
    m_picker->setPickHandler([this](int listRow, const QModelIndex &cell) { pickTest(listRow, cell); });
    m_picker->setPlacementArea([this] {
        // Below the row while its top stays within the limit, else above.
        const int top = m_toolbar->geometry().bottom() + 1;
        // The limit, the list's height and one row give the lowest edge the list may reach, capped
        // by the window. If they come to 267, 160 and 22 pixels, `below` is 449; in a window 400
        // high the 400 counts, and with `top` at 50 the area is 350 high.
        const int below = tw::toPixelsY(kListBelowLimitTwips, this) + tw::toPixelsY(kListHeightTwips, this)
            + DBGT->rowHeightPixels();
        return QRect(0, top, width(), std::min(height(), below) - top);
    });
    m_picker->button()->setObjectName(u"Com2"_s);
    // The first paint of a list just shown may lay Latin text out in the
    // window's direction; painting it once more puts it right.
    connect(m_picker, &platform::CellPicker::opened, this, [this] {
        if (m_picker->list())
            QTimer::singleShot(0, m_picker->list()->viewport(), qOverload<>(&QWidget::update));
    });
    // The button is placed by a click or Enter on a test cell, and leaves
    // with the test column.
    m_picker->setButtonFollowsCell(false);
    connect(DBGT->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &now) {
        if (now.column() != testColumn())
            m_picker->button()->hide();
    });

    // Kept behind the grid: Enter and Alt+S.
    m_command1 = new QPushButton(u"Command1"_s, this);
    // QDialog clicks its default button on an Enter that no child has used, but only while that
    // button is visible. Hence one pixel behind the grid and not hide(), which would also switch
    // off the shortcut of the button below.
    m_command1->setObjectName(u"Command1"_s);
    m_command1->setDefault(true);
    m_command1->setGeometry(0, 0, 1, 1);
    m_command1->lower();
    connect(m_command1, &QPushButton::clicked, this, &Frm_Tah::placeDropDownButton);
    m_setFocus = new QPushButton(u"&S"_s, this);
    m_setFocus->setObjectName(u"Cmd_SetF"_s);
    m_setFocus->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    m_setFocus->setGeometry(0, 0, 1, 1);
    m_setFocus->lower();
    connect(m_setFocus, &QPushButton::clicked, this, [this] { DBGT->setFocus(); });

    // The caption must be set before the width is measured from it. If 7900 twips are 527 pixels,
    // a caption of 500 gives a width of 660, one of 100 is raised to 527 and one of 1000 is cut to
    // 1054.
    updateCaption();
    // Wide enough for the caption with the patient's name, within the screen.
    const int captionWidth = fontMetrics().horizontalAdvance(windowTitle()) + 160;
    // A fixed size: the window manager then offers neither resizing nor a
    // maximise box.
    setFixedSize(std::clamp(captionWidth, tw::toPixelsX(7900), tw::toPixelsX(7900) * 2), tw::toPixelsY(6000));
}

Frm_Tah::~Frm_Tah() = default;

// The runner has to be callable, as it is invoked without a check. The dialogs passed to it are
// locals of the calling method, so it must be finished with them when it returns.
void Frm_Tah::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

// The position in Dat_T's column list also serves as the column number in the grid's model; the
// lookup gives -1 when there is no such column.
int Frm_Tah::keyColumn() const
{
    return int(Dat_T->columns().indexOf(u"id"_s));
}

int Frm_Tah::testColumn() const
{
    return int(Dat_T->columns().indexOf(u"Test"_s));
}

int Frm_Tah::resultColumn() const
{
    return int(Dat_T->columns().indexOf(u"Result"_s));
}

// Runs before the picker exists. The callbacks capture `this` and read m_picker when they are
// called, so they find the picker made later; capturing the pointer's value here would keep a
// null.
void Frm_Tah::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    platform::addToolCommands(
        m_toolbar,
        {
            {u"close"_s, u"اغلاق"_s, QStyle::SP_DialogCloseButton, [this] { close(); }},
            {u"Clear"_s, u"مسح"_s, QStyle::SP_DialogResetButton, [this] { askClearTests(); }},
            {u"Print"_s, u"طباعة"_s, QStyle::SP_FileDialogContentsView, [this] { PrintLabResults(); }},
            {u"help"_s, u"تعليمات"_s, QStyle::SP_DialogHelpButton, [this] { openHelp(); }},
        },
        [this] { m_picker->hide(); });
}

// Hides the row id and the visit key, which the user does not type, and sets headings and widths.
// Called at construction and again after the tests are cleared and reread.
void Frm_Tah::shapeGrid()
{
    DBGT->hideColumns({int(Dat_T->columns().indexOf(platform::kRowIdColumn)), keyColumn()});
    // The headings are the column names.
    DBGT->shapeColumn(u"Test"_s, 2225, u"Test"_s);
    DBGT->shapeColumn(u"Result"_s, 1400, u"Result"_s);
    DBGT->shapeColumn(u"Nor"_s, 1850, u"Nor"_s);
    DBGT->shapeColumn(u"Unit"_s, 1850, u"Unit"_s);
}

void Frm_Tah::shapeList(platform::BoundGrid *list)
{
    list->setObjectName(u"DBGList"_s);
    // The shaper may meet a list it has already shaped; the test keeps it from adding another set
    // of delegates. The catalogue has no results, so these are created with -1.
    if (!list->itemDelegateForColumn(list->columnOf(u"Test"_s))) {
        for (const QString &name : {u"Test"_s, u"Nor"_s, u"Unit"_s})
            list->setItemDelegateForColumn(list->columnOf(name), new LabCellDelegate(list->itemDelegate(), -1, list));
    }
    list->hideColumns({list->columnOf(platform::kRowIdColumn)});
    list->shapeColumn(u"Test"_s, 2400, u"Test"_s);
    list->shapeColumn(u"Nor"_s, 2200, u"Normal"_s);
    list->shapeColumn(u"Unit"_s, 2200, u"Unit"_s);
    // A refused catalogue edit is cancelled; the list keeps its stored rows.
    list->setRefusalHandler([this](const DbError &error) {
        // A test name already in the catalogue gets its own message, other errors the general one;
        // both end in CancelEdit.
        if (lab::isDuplicateTest(error)) {
            Message m;
            m.text = u"هذه القيمة ادخلت سابقا ، سيتم حذف القيم المتكررة"_s;
            m.title = u"المصمم"_s;
            m.icon = Message::Icon::Exclamation;
            m_services.messages.show(m, this);
        } else {
            showRefusal(error);
        }
        return platform::BoundGrid::CancelEdit;
    });
}

// Asks the visit source each time, so the caption follows changes to the name, number or date.
// m_visitKey is not touched.
void Frm_Tah::updateCaption()
{
    const CurrentVisit visit = m_current ? m_current() : CurrentVisit{};
    setWindowTitle(u"عينة التحاليل الطبية للمريض :  "_s + visit.patientName + u" ___ "_s + u"للزيارة رقم :  "_s
                   + visit.visitNumber + u" __ "_s + u"بتاريخ : "_s + visit.visitDate);
}

// Writes the key only where the cell does not hold a whole number: an empty cell is filled, a cell
// with 12 is left as it is. That makes it harmless to call on every keystroke, on a pick and again
// before storing.
void Frm_Tah::giveRowTheVisitKey(int row)
{
    const QModelIndex key = DBGT->model()->index(row, keyColumn());
    bool isNumber = false;
    key.data(Qt::EditRole).toString().toLongLong(&isNumber);
    if (!isNumber)
        DBGT->model()->setData(key, m_visitKey);
}

// Copies test, range and unit from the catalogue row into the row of `cell`. Columns are found by
// name, because the catalogue and the grid need not number them alike.
void Frm_Tah::pickTest(int listRow, const QModelIndex &cell)
{
    // The result the row has stays; the rest comes from the catalogue.
    QAbstractItemModel *model = DBGT->model();
    const int row = cell.row();
    giveRowTheVisitKey(row);
    for (const QString &name : {u"Test"_s, u"Nor"_s, u"Unit"_s})
        model->setData(model->index(row, DBGT->columnOf(name)), Dat_List->storedValue(listRow, name));
}

// Hides first, so that an open list or a button on an earlier cell is gone before the button is
// placed anew. Outside the test column it just hides.
void Frm_Tah::placeDropDownButton()
{
    m_picker->hide();
    if (DBGT->currentIndex().column() == testColumn())
        m_picker->showButton();
}

void Frm_Tah::askClearTests()
{
    Message m;
    m.text = u"هل بالتأكيد تريد حذف عينة التحاليل هذه\nفي حال نقرت نعم لن يمكنك التراجع ابداً"_s;
    m.title = u"تحذير"_s;
    m.buttons = Message::Buttons::OkCancel;
    m.icon = Message::Icon::Question;
    m.rightToLeftReading = false;
    // Any answer but Ok, closing the message included, leaves the tests as they are.
    if (m_services.messages.show(m, this) != Message::Answer::Ok)
        return;
    // A row being typed goes with the others.
    Dat_T->cancelUpdate();
    DbError e;
    // The reread is tried only after the deletion succeeded, so `e` describes whichever step
    // failed.
    if (!lab::clearVisitTests(m_db, m_visitKey, &e) || !Dat_T->requery(&e)) {
        showDatabaseError(m_services, e, AfterError::GoesOn, this);
        return;
    }
    shapeGrid();
}

// Checks the current row's result, stores what is pending, then loads the preview from the file.
// Each failure on the way returns before the preview is shown.
void Frm_Tah::PrintLabResults()
{
    // The cell is noted before the editor is closed. Committing comes before the result is read,
    // so a value still being typed counts in the check below.
    const QModelIndex cell = DBGT->currentIndex();
    DBGT->commitEditor();
    const int row = cell.isValid() ? cell.row() : -1;
    const QString result
        = row >= 0 ? DBGT->model()->index(row, resultColumn()).data(Qt::EditRole).toString() : QString();
    if (result.isEmpty()) {
        Message m;
        m.text = u"لا يمكن عرض التقرير دون نتائج التحاليل"_s;
        m.title = u"ملاحظة"_s;
        m.icon = Message::Icon::Exclamation;
        m.rightToLeftReading = false;
        m_services.messages.show(m, this);
        return;
    }
    // What was typed is printed too.
    if (!DBGT->storePending())
        return;
    const QString path = databaseLocation(m_services);
    // The heading is read over a short-lived connection of its own, which leaves scope before the
    // preview is built. If opening or reading fails, `e` is set and the error is shown below.
    std::optional<QString> heading;
    DbError e;
    {
        platform::Database db;
        if (db.open(path, &e))
            heading = readPrintHeading(db, &e);
    }
    platform::report::ReportPreview preview(
        DataRep2(), labResultsFeed(path, m_visitKey),
        platform::report::PrintContext{m_services.clock.now(), QLocale(), platform::dates::shortDateFormat(), {}},
        m_services.files, m_services.messages, this);
    preview.setObjectName(u"DataRep2"_s);
    // The error from reading the heading takes precedence over the preview's own load error.
    const QString error = e ? e.message : preview.loadError();
    if (!error.isEmpty()) {
        showError(error);
        return;
    }
    // Heading and visit details are added once loading has succeeded and before the runner shows
    // the preview.
    setHeadingText(preview.layout(), heading);
    preview.setFillIn(currentVisitFillIn(ClinicReport::DataRep2, m_services.settings, m_current));
    preview.setModal(true);
    m_runDialog(preview);
}

// Hlp is passed on as the request's laboratory mark and stays true after the help is closed;
// done() clears it.
void Frm_Tah::openHelp()
{
    Hlp = true;
    help::HelpRequest request;
    request.laboratory = Hlp;
    FRm_Help help(m_services, request, this);
    help.setModal(true);
    m_runDialog(help);
}

void Frm_Tah::showRefusal(const DbError &error)
{
    // The edit is cancelled so that the other rows go on; the user sees why.
    showError(u"لم يحفظ السطر الأخير:\n"_s + error.message);
}

void Frm_Tah::showError(const QString &text)
{
    Message m;
    m.text = text;
    m.title = u"رسالة خطأ"_s;
    m.icon = Message::Icon::Stop;
    m_services.messages.show(m, this);
}

// Activation is when the user may be coming back from another window, so the caption is refreshed
// then. The event still goes on to QDialog.
bool Frm_Tah::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        updateCaption();
    return QDialog::event(event);
}

void Frm_Tah::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without a window manager the window is never made active.
    updateCaption();
    // The zero timer puts the repaint off until control is back in the event loop, after this show
    // event.
    QTimer::singleShot(0, DBGT->viewport(), qOverload<>(&QWidget::update));
}

void Frm_Tah::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A resize may come before the picker is made. The list is 500 twips narrower than the grid
    // but at least 2000: a grid of 7900 gives 7400, one of 2300 gives 2000 and not 1800.
    if (m_picker)
        m_picker->setListSizeTwips(std::max(2000, tw::fromPixelsX(DBGT->width(), this) - 500), kListHeightTwips);
}

// QDialog leads closing by the toolbar, the title bar or Esc through here, so the pending row is
// stored in this one place. It has to happen before QDialog::done() hides the window.
void Frm_Tah::done(int result)
{
    m_picker->hide();
    // What is typed is in the table when the window closes.
    DBGT->storePending();
    Hlp = false;
    QDialog::done(result);
}

// QDialog would take Esc as reject(), so the key is accepted here while the catalogue is open, and
// the focus returns to the grid.
void Frm_Tah::keyPressEvent(QKeyEvent *event)
{
    // Esc closes an open catalogue first, the window only after.
    if (event->key() == Qt::Key_Escape && m_picker->isOpen()) {
        m_picker->hide();
        DBGT->setFocus();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Acts on the release because the press has by then made the clicked cell current. The event is
// passed on, so the grid still handles it.
bool Frm_Tah::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the grid acts as Enter.
    if (watched == DBGT->viewport() && event->type() == QEvent::MouseButtonRelease)
        placeDropDownButton();
    return QDialog::eventFilter(watched, event);
}

} // namespace clinic
