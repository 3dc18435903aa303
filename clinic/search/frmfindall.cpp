/*
 * Searches by patient name, by patient number or by period, one mode at a time, with the radio
 * buttons swapping the input boxes. In name mode each change of the text runs a type-ahead, whose
 * outcome stays in m_found and m_foundRowId for the floating names list and for OK. OK by name or
 * number moves the main window's own patient records and moves them back when nothing is found; OK
 * by period opens Frm_Find_Date on this dialog's parent. Database errors end in failed(), which
 * reports them and emits fatalError().
 */
#include "clinic/search/frmfindall.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/search/frm_find_date.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/sqldialect.h"
#include "platform/db/dates.h"
#include "platform/forms/bidi.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;
using namespace clinic::patientsearch;

namespace clinic {

namespace {

const QString kTitle = u"البحث"_s;
const QString kAnyCaption = u"البحث عن اي جزء مقتطع و متتال من الاسم"_s;
const QString kFirstCaption = u"البحث عن الاسم بدءاً من الحرف الاول ثم الثاني ثم ..."_s;
const QString kNumberCaption = u"البحث اعتماداً على رقم المريض "_s;
const QString kDatesCaption = u"البحث عن كل الزيارات الواقعة بين تاريخين"_s;
const QString kResultTitle = u"نتيجة البحث"_s;
const QString kWarningTitle = u"تنبيه"_s;

// The search's messages are right-aligned, without right-to-left reading.
Message searchMessage(const QString &text, const QString &title, Message::Icon icon)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.alignRight = true;
    m.rightToLeftReading = false;
    return m;
}

} // namespace

FrmFindAll::FrmFindAll(platform::Services &services, platform::Database &db, const MainWindowRecords &main,
                       QWidget *parent)
    : QDialog(parent), m_services(services), m_db(db), m_main(main)
{
    setObjectName(u"FrmFindAll"_s);
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // What is searched for: a name or number, or the two ends of a period.
    m_find = new QLineEdit(this);
    m_find->setObjectName(u"TxtFind"_s);
    // Wide enough that the title reporting a found name has room.
    m_find->setMinimumWidth(platform::twips::toPixelsX(6000, this));
    m_com1 = new QToolButton(this);
    m_com1->setObjectName(u"Com1"_s);
    m_com1->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Without a focus policy the button leaves the caret in the text box when it is clicked.
    m_com1->setFocusPolicy(Qt::NoFocus);
    m_start = new QLineEdit(this);
    m_start->setObjectName(u"TxtS"_s);
    m_end = new QLineEdit(this);
    m_end->setObjectName(u"TxtE"_s);
    auto picker = [this](const QString &name, QLineEdit *box) {
        auto *p = new QDateEdit(this);
        p->setObjectName(name);
        p->setCalendarPopup(true);
        // A date reads left to right in the picker as in its box.
        p->setLayoutDirection(Qt::LeftToRight);
        p->setDisplayFormat(platform::dates::shortDateFormat());
        // The calendar closing, by a pick or not, writes the picker's date into its box.
        p->calendarWidget()->window()->installEventFilter(this);
        // The box travels with its picker as a property, so that eventFilter() can get from a
        // closing calendar to the text it has to fill.
        p->setProperty("box", QVariant::fromValue<QObject *>(box));
        return p;
    };
    m_pickStart = picker(u"DtpS"_s, m_start);
    m_pickEnd = picker(u"DtpE"_s, m_end);

    // The row holds the inputs of all three modes side by side; each mode hides those it does not
    // use.
    auto *findRow = new QHBoxLayout;
    findRow->setSpacing(0);
    findRow->addWidget(m_com1);
    findRow->addWidget(m_find, 1);
    findRow->addWidget(m_start, 1);
    findRow->addWidget(m_pickStart);
    findRow->addSpacing(12);
    findRow->addWidget(m_end, 1);
    findRow->addWidget(m_pickEnd);

    m_frame1 = new QGroupBox(u"خيارات البحث"_s, this);
    m_frame1->setObjectName(u"Frame1"_s);
    m_frame1->installEventFilter(this);
    m_opName = new QRadioButton(u"البحث حسب اسم المريض"_s, m_frame1);
    m_opName->setObjectName(u"OpName"_s);
    m_opNum = new QRadioButton(u"البحث حسب رقم المريض"_s, m_frame1);
    m_opNum->setObjectName(u"OpNum"_s);
    m_opDates = new QRadioButton(u"الـبـحـث بـيـن تـاريـخـين"_s, m_frame1);
    m_opDates->setObjectName(u"OpDates"_s);
    // A frame of its own, so that its two options exclude each other only.
    m_frame2 = new QWidget(m_frame1);
    m_frame2->setObjectName(u"Frame2"_s);
    m_opAny = new QRadioButton(u"البحث عن اي جزء من الاسم"_s, m_frame2);
    m_opAny->setObjectName(u"OpAny"_s);
    m_opFirst = new QRadioButton(u"البـحث مـن بدايــة الاســم"_s, m_frame2);
    m_opFirst->setObjectName(u"OpFirst"_s);
    auto *frame2Layout = new QVBoxLayout(m_frame2);
    frame2Layout->setContentsMargins(24, 0, 24, 0); // indented under OpName on either side
    frame2Layout->addWidget(m_opAny);
    frame2Layout->addWidget(m_opFirst);
    auto *frame1Layout = new QVBoxLayout(m_frame1);
    frame1Layout->addWidget(m_opName);
    frame1Layout->addWidget(m_frame2);
    frame1Layout->addWidget(m_opNum);
    frame1Layout->addWidget(m_opDates);

    m_okButton = new QPushButton(u"&موافق"_s, this);
    m_okButton->setObjectName(u"OKButton"_s);
    m_okButton->setDefault(true);
    auto *cancel = new QPushButton(u"إلغاء الأمر"_s, this);
    cancel->setObjectName(u"CancelButton"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);

    // The row sits in a widget of its own so that one minimum size can be set for the whole of it
    // below.
    auto *findBar = new QWidget(this);
    findBar->setObjectName(u"FindBar"_s);
    findRow->setContentsMargins(0, 0, 0, 0);
    findBar->setLayout(findRow);
    auto *column = new QVBoxLayout(this);
    column->addWidget(findBar);
    column->addWidget(m_frame1);
    column->addLayout(buttons);
    // The dialog follows its size hint and cannot be resized by hand, so the minimum size of the
    // bar also decides how narrow the dialog can get.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The names list floats over the dialog, outside the layout.
    m_adodc1 = new platform::RecordSource(this);
    m_adodc1->setObjectName(u"Adodc1"_s);
    m_adodc1->setDatabase(&m_db);
    m_adodc1->setTable(u"tab_person"_s, {}, {}, nameOrder());
    m_names = new QTableView(this);
    m_names->setObjectName(u"DataGrid1"_s);
    m_names->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_names->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_names->setSelectionMode(QAbstractItemView::SingleSelection);
    m_names->horizontalHeader()->setVisible(false);
    m_names->verticalHeader()->setVisible(false);
    // Keys go on to the text box while the list is open, so the user can keep typing and watch the
    // list follow.
    m_names->setFocusPolicy(Qt::NoFocus);
    // ";DROP TABLE x;--" or "Ali" keep their order among Arabic names.
    platform::bidi::keepLatinLeftToRight(m_names);
    m_names->setVisible(false);
    connect(m_names, &QTableView::doubleClicked, this, &FrmFindAll::pickName);

    // Name mode, any part, as the dialog is drawn; the options' own handlers run on a change only.
    m_opName->setChecked(true);
    m_opAny->setChecked(true);
    // The dialog keeps one width in every mode, so that nothing moves under
    // the mouse when the mode changes: the bar is as wide as its widest mode.
    m_find->setVisible(false);
    m_com1->setVisible(false);
    // Hidden widgets drop out of a layout's size hint, so this measures the period mode alone.
    // After the swap below the same call measures the name mode, and expandedTo() keeps the larger
    // width and the larger height of the two.
    const QSize dates = findBar->sizeHint();
    for (QWidget *w : dateBoxes())
        w->setVisible(false);
    m_find->setVisible(true);
    m_com1->setVisible(true);
    findBar->setMinimumSize(dates.expandedTo(findBar->sizeHint()));

    // These connections come after the first setChecked() calls, so none of the handlers runs
    // while the dialog is being built. A change of option emits toggled() twice, once for the
    // button going off and once for the one going on, hence the tests of on.
    connect(m_opName, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseName();
    });
    connect(m_opNum, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseNumber();
    });
    connect(m_opDates, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chooseDates();
    });
    connect(m_opAny, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setWindowTitle(kAnyCaption);
    });
    connect(m_opFirst, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setWindowTitle(kFirstCaption);
    });
    // textChanged also reports text set by the program, which pickName() needs: putting the picked
    // name into the box is what searches for it.
    connect(m_find, &QLineEdit::textChanged, this, &FrmFindAll::typeAhead);
    connect(m_com1, &QToolButton::clicked, this, &FrmFindAll::toggleNames);
    connect(m_okButton, &QPushButton::clicked, this, &FrmFindAll::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FrmFindAll::~FrmFindAll() = default;

// Null until a period search has listed something, and null again after that window is closed,
// because it deletes itself on closing and the QPointer then clears.
Frm_Find_Date *FrmFindAll::periodWindow() const
{
    return m_period;
}

// isHidden() tells whether the mode itself has hidden the box, so the focus goes to the name or
// number box, or in period mode to the start date.
void FrmFindAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_find->isHidden())
        m_find->setFocus();
    else if (!m_start->isHidden())
        m_start->setFocus();
}

QList<QWidget *> FrmFindAll::dateBoxes() const
{
    return {m_start, m_end, m_pickStart, m_pickEnd};
}

void FrmFindAll::chooseName()
{
    m_frame2->setEnabled(true);
    m_find->setVisible(true);
    m_find->clear();
    m_com1->setVisible(true);
    for (QWidget *w : dateBoxes())
        w->setVisible(false);
    // Set last on purpose: clearing a filled box runs typeAhead(), which puts the plain title up
    // for an empty text and would otherwise replace this caption.
    setWindowTitle(kAnyCaption);
}

// Shares the text box with the name mode but has no names list, so an open list is closed and its
// button hidden. Clearing the box does reach typeAhead(), which returns at once because OpName is
// no longer checked.
void FrmFindAll::chooseNumber()
{
    m_frame2->setEnabled(false);
    hideNames();
    m_find->setVisible(true);
    m_find->clear();
    m_com1->setVisible(false);
    for (QWidget *w : dateBoxes())
        w->setVisible(false);
    setWindowTitle(kNumberCaption);
}

void FrmFindAll::chooseDates()
{
    m_frame2->setEnabled(false);
    hideNames();
    m_find->setVisible(false);
    m_com1->setVisible(false);
    for (QWidget *w : dateBoxes())
        w->setVisible(true);
    const QDate today = m_services.clock.today();
    // Each switch to this mode starts again from today at both ends. Setting a picker's date does
    // not fill its box, since that happens only when its calendar closes, so the texts are set
    // separately.
    m_pickStart->setDate(today);
    m_pickEnd->setDate(today);
    m_start->setText(platform::dates::shortDateText(today));
    m_end->setText(platform::dates::shortDateText(today));
    setWindowTitle(kDatesCaption);
    m_start->setFocus();
}

// Runs at every change of the text box but works in name mode only. An empty text resets the title
// and leaves the last outcome standing; okName() turns an empty text away before it looks at that
// outcome.
void FrmFindAll::typeAhead(const QString &text)
{
    if (!m_opName->isChecked())
        return;
    if (text.isEmpty()) {
        setWindowTitle(kTitle);
        return;
    }
    DbError e;
    const auto hit
        = firstNameInOrder(m_db, text, m_opAny->isChecked() ? NameMatch::AnyPart : NameMatch::FirstLetters, &e);
    // No hit can mean no match or a failed query, so the error is tested before the outcome is
    // stored.
    if (e) {
        failed(e);
        return;
    }
    // The two fields change together: a hit stores its row id, a miss stores false and -1, and
    // showFoundInList() takes a negative id as nothing to show.
    m_found = hit.has_value();
    m_foundRowId = hit ? hit->rowId : -1;
    if (hit) {
        setWindowTitle(u" الاسم : "_s + u"{ "_s + hit->name + u" }"_s + u" موجود "_s);
        showFoundInList();
    } else {
        setWindowTitle(u"عذراَ هذا الاسم :"_s + u"{ "_s + text + u" }"_s + u"  غير مدرج "_s);
        m_services.beep.beep();
    }
}

// The names are read once, at the first opening of the list; a model already set on the view marks
// that this has been done. False means that the failure has already been reported.
bool FrmFindAll::loadNames()
{
    if (m_names->model())
        return true;
    DbError e;
    if (!m_adodc1->requery(&e)) {
        failed(e);
        return false;
    }
    // The model is set only after a good read, so after a failed one the next opening reads again.
    // It also has to come before the connection below, because the view has no selection model
    // until it has a model.
    m_names->setModel(m_adodc1->model());
    const QStringList columns = m_adodc1->columns();
    for (int c = 0; c < columns.size(); ++c)
        m_names->setColumnHidden(c, columns.at(c).compare(u"names"_s, Qt::CaseInsensitive) != 0);
    // Keeps the record source on the row that is current in the view.
    connect(m_names->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The list is never edited, so a move has nothing to store.
                if (current.isValid())
                    std::ignore = m_adodc1->moveTo(current.row());
            });
    return true;
}

// Does nothing while the list has never been opened, so typing alone does not load the names. The
// row is looked up by its id and not by its name, so among patients of the same name it is the one
// the type-ahead found.
void FrmFindAll::showFoundInList()
{
    if (!m_names->model() || m_foundRowId < 0)
        return;
    DbError e;
    // False without an error means that the list does not hold the row, for example a patient
    // added after it was read if the search runs on the rows held; the list then stays where it
    // is.
    if (!m_adodc1->findFirstWhere(u"\"_rid\" = ?"_s, {m_foundRowId}, &e)) {
        if (e)
            failed(e);
        return;
    }
    const QStringList columns = m_adodc1->columns();
    int nameColumn = 0;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).compare(u"names"_s, Qt::CaseInsensitive) == 0)
            nameColumn = c;
    // The current cell must lie in the visible name column. Placing it at the top leaves the names
    // that follow it in order below.
    const QModelIndex index = m_names->model()->index(m_adodc1->currentRow(), nameColumn);
    m_names->setCurrentIndex(index);
    m_names->scrollTo(index, QAbstractItemView::PositionAtTop);
}

// Loading comes before placing, because placeNames() sets the width of a column that exists only
// with the model. The list is raised because it overlaps its sibling widgets, and the found name
// is scrolled to once the list has its final size.
void FrmFindAll::toggleNames()
{
    if (m_names->isVisible()) {
        hideNames();
        return;
    }
    if (!loadNames())
        return;
    placeNames();
    m_names->setVisible(true);
    m_names->raise();
    showFoundInList();
    m_find->setFocus();
}

void FrmFindAll::placeNames()
{
    // As wide as the text box, its right edge under the button's, 410 twips from the top.
    const int width = m_find->width();
    const int right = m_com1->mapTo(this, QPoint(m_com1->width(), 0)).x();
    // Never over the text box, whose height follows the font.
    const int top
        = std::max(platform::twips::toPixelsY(410, this), m_find->mapTo(this, QPoint(0, m_find->height())).y());
    // With a dialog 300 pixels high and the list starting at 35, the height is 300 - 35 - 4 = 261.
    // In a low dialog the 1200 twips, 80 pixels at 96 dpi, are the least it gets.
    const int height = std::max(platform::twips::toPixelsY(1200, this), this->height() - top - 4);
    m_names->setGeometry(right - width, top, width, height);
    const QStringList columns = m_adodc1->columns();
    // The name column takes the list's width less 575 twips, about 38 pixels at 96 dpi, and never
    // a negative width.
    for (int c = 0; c < columns.size(); ++c)
        if (!m_names->isColumnHidden(c))
            m_names->setColumnWidth(c, std::max(0, width - platform::twips::toPixelsX(575, this)));
}

void FrmFindAll::hideNames()
{
    m_names->setVisible(false);
}

// The view shows the record source's model directly, so its row number is valid there too. Setting
// the text runs typeAhead(), which stores the outcome for OK; the dialog itself stays open.
void FrmFindAll::pickName(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString name = m_adodc1->storedValue(index.row(), u"names"_s).toString();
    hideNames();
    m_find->setText(name);
    m_find->setFocus();
}

void FrmFindAll::mousePressEvent(QMouseEvent *event)
{
    hideNames();
    QDialog::mousePressEvent(event);
}

// Watches two kinds of object: the options frame, where a press closes the names list, and the
// pop-up windows of the two calendars, whose hiding copies the picker's date into its box.
bool FrmFindAll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame1 && event->type() == QEvent::MouseButtonPress)
        hideNames();
    if (event->type() == QEvent::Hide) {
        for (QDateEdit *p : {m_pickStart, m_pickEnd}) {
            if (watched == p->calendarWidget()->window())
                qobject_cast<QLineEdit *>(p->property("box").value<QObject *>())
                    ->setText(platform::dates::shortDateText(p->date()));
        }
    }
    // The event is passed on, so the frame and the calendars still handle it themselves.
    return QDialog::eventFilter(watched, event);
}

// The three options share one parent and exclude each other, so when neither name nor number is
// checked it is the period.
void FrmFindAll::ok()
{
    hideNames();
    if (m_opName->isChecked())
        okName();
    else if (m_opNum->isChecked())
        okNumber();
    else
        okDates();
}

// Whether the name exists was settled by typeAhead() in m_found; the search here is what moves the
// main window to the patient, using the same text and the same kind of match.
void FrmFindAll::okName()
{
    // Read before any search, because this box shows the current patient and the search moves that
    // patient.
    const QString remembered = m_main.txtname->text().trimmed();
    const QString text = m_find->text();
    if (text.isEmpty()) {
        m_services.beep.beep();
        m_find->setFocus();
        return;
    }
    const Condition c = nameCondition(text, m_opAny->isChecked() ? NameMatch::AnyPart : NameMatch::FirstLetters,
                                      m_db.dialect().engine());
    // A search that cannot read is the window's database failure, not "not listed".
    DbError e;
    // False alone only means no match and lets the code go on to the m_found test; e is read after
    // the call has had its chance to fill it.
    if (!m_main.DatPerson->findFirstWhere(c.sql, c.params, &e) && e)
        return failed(e);
    if (!m_found) {
        // Brings the main window back to the patient it showed before, and only then tells the
        // user that the name is not listed.
        if (!m_main.DatPerson->findFirstWhere(u"\"names\" = ?"_s, {remembered}, &e) && e)
            return failed(e);
        m_services.messages.show(
            searchMessage(u"الاسم المطلوب البحث عنه غير مدرج "_s, kResultTitle, Message::Icon::None), this);
        return;
    }
    accept();
}

// Has no type-ahead to rely on, so the result of findFirst() itself decides. A text that
// typedNumber() cannot read gets a beep and leaves the main window where it was.
void FrmFindAll::okNumber()
{
    const auto number = typedNumber(m_find->text());
    if (!number) {
        m_services.beep.beep();
        m_find->setFocus();
        return;
    }
    const QVariant remembered = m_main.TxtNum->text();
    DbError e;
    if (!m_main.DatPerson->findFirst(u"id"_s, *number, &e)) {
        // A failed first search ends here without a second one. After a plain miss the remembered
        // number is searched for to go back, and only an error in that search counts as a failure.
        if (e || (!m_main.DatPerson->findFirst(u"id"_s, remembered, &e) && e))
            return failed(e);
        m_services.messages.show(searchMessage(u"رقم المريض المطلوب غير مدرج"_s, kResultTitle, Message::Icon::None),
                                 this);
        return;
    }
    accept();
}

// checkPeriod() reports one fault at a time; its message is shown and the focus goes to the box
// that has to be corrected. For a start after the end that is the start box.
void FrmFindAll::okDates()
{
    const Period p = checkPeriod(m_start->text(), m_end->text());
    auto warn = [this](const QString &text, Message::Icon icon, QLineEdit *box) {
        m_services.messages.show(searchMessage(text, kWarningTitle, icon), this);
        box->setFocus();
    };
    switch (p.fault) {
    case PeriodFault::StartEmpty: return warn(u"ادخل التاريخ الافتتاحي"_s, Message::Icon::Information, m_start);
    case PeriodFault::EndEmpty: return warn(u"ادخل التاريخ الختامي"_s, Message::Icon::Information, m_end);
    case PeriodFault::StartNotADate: return warn(u"القيمة الافتتاحية غير صحيحة"_s, Message::Icon::Stop, m_start);
    case PeriodFault::EndNotADate: return warn(u"القيمة الختامية غير صحيحة"_s, Message::Icon::Stop, m_end);
    case PeriodFault::StartAfterEnd:
        return warn(u"يجب أن يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s, Message::Icon::Information,
                    m_start);
    case PeriodFault::None: break;
    }
    // The list belongs to the main window: it stays when this dialog closes.
    auto *window = new Frm_Find_Date(m_services, m_db, m_main, parentWidget());
    window->setAttribute(Qt::WA_DeleteOnClose);
    DbError e;
    const auto count = window->load(p.start, p.end, &e);
    // The window has not been shown yet, so it is deleted directly here and for an empty period;
    // deletion on closing would not come about. This dialog stays open in both cases, ready for
    // other dates.
    if (!count) {
        delete window;
        failed(e);
        return;
    }
    if (*count == 0) {
        delete window;
        m_services.messages.show(
            searchMessage(u"لا توجد اية زيارات بين هذين التاريخين"_s, kResultTitle, Message::Icon::Information), this);
        return;
    }
    window->setWindowTitle(u"نتيجة البحث : "_s + u" { "_s + QString::number(*count) + u" / "_s + u"سجل"_s + u" } "_s);
    // Needs the columns that load() has just read.
    window->MsFlG();
    m_period = window;
    // This modal dialog closes before the list appears, so that the two are not open together. The
    // list hangs on the parent and is reached through the local pointer from here on.
    accept();
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

// Reports first and emits afterwards, so the user has seen the message before the receiver of
// fatalError() acts. Callers stop what they were doing once this returns.
void FrmFindAll::failed(const DbError &error)
{
    showDatabaseError(m_services, error, AfterError::ProgramEnds, this);
    emit fatalError();
}

} // namespace clinic
