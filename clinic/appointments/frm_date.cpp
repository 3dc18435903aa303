/*
 * Runs the appointment book: a grid over tab_date that stores changes as they are made, with a
 * search frame, a row of buttons and a printed report of a period. The constructor only builds
 * widgets; open() then connects the database and fills the grid. Hours and days are typed in two
 * masked editors laid over the current cell, whose text commitEditorText() writes into the row. A
 * refused write comes back through storeFailed to storeRefused(), which names the wrong cell and
 * undoes it. Two flags, m_writingFromEditor and m_answering, keep these steps from setting each
 * other off again.
 */
#include "clinic/appointments/frm_date.h"

#include "button/orinloader.h"
#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/orinbuttonhost.h"
#include "clinic/reports/frm_help.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visitreport.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"
#include "platform/report/reportpreview.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace clinic {

namespace {

namespace dates = platform::dates;

const QString kTitle = u"تنبيه"_s;
const QString kNone = u"لا توجد اية مواعيد "_s;
const QString kBooked = u"هذا الموعد محجوز مسبقاً ، يرجى تغييره"_s;
const QString kInvalid = u"القيمة المدخلة غير صحيحة"_s;
// The character after the semicolon fills the places not yet typed. commitEditorText() strips it
// again, so a change of this character has to be made there too.
const QString kTimeMask = u"99:99;_"_s;
const QString kDateMask = u"99/99/9999;_"_s;

// Tells the book when a value was typed straight into a cell.
class TypedDelegate : public QStyledItemDelegate {
public:
    // The callback is kept for the delegate's whole life, so whatever it captures must live as
    // long as the grid's delegate.
    TypedDelegate(std::function<void(const QModelIndex &)> typed, QObject *parent)
        : QStyledItemDelegate(parent), m_typed(std::move(typed))
    {
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The base class writes the value first, so the callback already finds the new value in
        // the model.
        QStyledItemDelegate::setModelData(editor, model, index);
        m_typed(index);
    }

private:
    std::function<void(const QModelIndex &)> m_typed;
};

// The hour as typed, hh:mm, whatever the stored form.
class HourDelegate : public TypedDelegate {
public:
    using TypedDelegate::TypedDelegate;
    // Changes the painted text alone; the value in the model keeps its stored form.
    QString displayText(const QVariant &value, const QLocale &) const override { return appointments::hourText(value); }
};

// The period's rows as the report prints them: days as dates, hours as typed.
class PeriodFeed : public platform::report::RowFeed {
public:
    // Takes over rows that were already read, so the report can walk through them after the
    // database is closed. A failed read arrives as the error text, which error() hands to the
    // report.
    PeriodFeed(platform::report::RowSet rows, QString error) : m_rows(std::move(rows)), m_error(std::move(error)) { }
    QStringList columns() const override { return m_rows.columns(); }
    bool next() override { return m_rows.next(); }
    QVariant value(int column) const override { return m_rows.value(column); }
    QString error() const override { return m_error; }

private:
    platform::report::MemoryFeed m_rows;
    QString m_error;
};

// Returns a factory, not the rows. Path and dates are captured by value, and each call opens its
// own connection, reads the period anew and closes it, so the report depends neither on the grid's
// listing nor on the window's connection.
platform::report::FeedFactory periodFeed(const QString &path, QDate from, QDate to)
{
    return [path, from, to]() -> std::unique_ptr<platform::report::RowFeed> {
        platform::Database db;
        DbError e;
        platform::report::RowSet rows;
        if (db.open(path, &e)) {
            // The condition comes from the same function as the period listing on screen, so both
            // choose rows by one rule.
            const appointments::Listing period = appointments::betweenListing(from, to);
            const platform::RowSet read
                = db.query(u"SELECT \"id\", \"bean\", \"tim1\", \"dy\", \"dat\", \"names\" FROM \"tab_date\" WHERE "_s
                               + period.condition + u" ORDER BY \"dat\", \"tim1\""_s,
                           period.params, &e);
            rows.columns = read.columns();
            // Both names must stay in the SELECT list above, because indexOf() gives -1 for a
            // missing one and the rows are indexed with the result.
            const int hour = int(rows.columns.indexOf(u"tim1"_s));
            const int day = int(rows.columns.indexOf(u"dat"_s));
            for (int i = 0; i < read.count(); ++i) {
                QVariantList row = read.row(i);
                // A missing hour stays null instead of being turned into text.
                row[hour] = row.at(hour).isNull() ? QVariant() : QVariant(appointments::hourText(row.at(hour)));
                // A day that cannot be read as a stored date is passed on as it is.
                if (const auto d = dates::fromStored(row.at(day)))
                    row[day] = *d;
                rows.rows.append(row);
            }
        }
        db.close();
        // An error without a message gets a text of its own, so that the report can still tell it
        // from a successful read.
        return std::make_unique<PeriodFeed>(std::move(rows),
                                            e ? (e.message.isEmpty() ? u"database error"_s : e.message) : QString());
    };
}

} // namespace

// The order matters: buildGrid() creates the caption and the grid that the layout takes next, and
// the button bar must exist under its object name before buildButtons(), which looks it up by that
// name.
Frm_Date::Frm_Date(platform::Services &services) : QWidget(nullptr), m_services(services)
{
    setObjectName(u"Frm_Date"_s);
    setWindowTitle(u"برنامج المواعيد"_s);
    setLayoutDirection(Qt::RightToLeft);
    // Qt deletes the book once a close is accepted, so it has to be created with new and not used
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    Dat_Date = new platform::RecordSource(this);
    Dat_Date->setObjectName(u"Dat_Date"_s);
    Dat2 = new platform::RecordSource(this);
    Dat2->setObjectName(u"Dat2"_s);
    Dat3 = new platform::RecordSource(this);
    Dat3->setObjectName(u"Dat3"_s);
    for (platform::RecordSource *source : {Dat_Date, Dat2, Dat3})
        source->setDatabase(&m_db);

    auto *layout = new QVBoxLayout(this);
    const int margin = platform::twips::toPixelsX(100, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    buildGrid();
    layout->addWidget(m_gridCaption);
    layout->addWidget(m_grid, 1);
    buildSearchFrame();
    layout->addWidget(m_frame);
    auto *bar = new QWidget(this);
    bar->setObjectName(u"ButtonBar"_s);
    layout->addWidget(bar);
    buildButtons();
}

Frm_Date::~Frm_Date() = default;

void Frm_Date::buildGrid()
{
    m_gridCaption = new QLabel(u"بـرنـامـج المــــواعيــــد"_s, this);
    m_gridCaption->setObjectName(u"DBGrid1Caption"_s);
    m_gridCaption->setAlignment(Qt::AlignCenter);

    m_grid = new platform::BoundGrid(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setWindowTitle(m_gridCaption->text());
    // A day or hour typed straight into its cell that is none is named at
    // once, after the cell closed, and undone.
    const auto checkTyped = [this](const QModelIndex &index) {
        // Runs from the event loop, after the cell editor is gone. The persistent index follows
        // the cell if rows shift meanwhile, and the row must still be current because
        // columnWithInvalidValue() looks at the current row alone.
        QTimer::singleShot(0, this, [this, cell = QPersistentModelIndex(index)] {
            if (cell.isValid() && cell.row() == currentRow() && columnWithInvalidValue() == cell.column())
                answerRefusal(kInvalid, cell.column());
        });
    };
    m_grid->setItemDelegateForColumn(ColTime, new HourDelegate(checkTyped, m_grid));
    m_grid->setItemDelegateForColumn(ColDate,
                                     new TypedDelegate(
                                         [this, checkTyped](const QModelIndex &index) {
                                             // The weekday is filled before the check; if the day
                                             // proves wrong, cancelCellEdit() takes both back.
                                             fillWeekday(index.row());
                                             checkTyped(index);
                                         },
                                         m_grid));
    // Each change is written at once; a refused one stays typed for the
    // answer below. Del deletes the booking.
    m_grid->setStoresEachChange(true);
    m_grid->setDeletesRows(true);
    m_grid->setRefusalHandler([](const DbError &) { return platform::BoundGrid::KeepEdit; });
    // A click does the same as Enter: it brings up the helper of the cell just chosen.
    connect(m_grid, &QAbstractItemView::clicked, this, [this] { enterAction(); });
    // Answered once the click or key that closed the cell is done with, so
    // that the column it made current decides (as the old grid did).
    // One answer for the refusals of one change (the weekday filled beside a
    // refused date is refused with it).
    connect(m_grid, &platform::BoundGrid::storeFailed, this, [this](const DbError &error) {
        // The first refusal queues one answer and later ones are dropped until it runs. While an
        // answer is on screen or cells are being put back, further refusals belong to the change
        // already dealt with.
        if (m_refusalQueued || m_answering)
            return;
        m_refusalQueued = true;
        QTimer::singleShot(0, this, [this, error] {
            m_refusalQueued = false;
            storeRefused(error);
        });
    });
    // The editors lie at a fixed place in the viewport and would stand over the wrong cell after
    // scrolling, so they are stored and hidden.
    connect(m_grid, &platform::BoundGrid::scrolled, this, [this] { hideHelpers(false); });
    connect(m_grid, &platform::BoundGrid::enterPressed, this, &Frm_Date::enterAction);

    // The editors are children of the viewport, so the rectangles that visualRect() returns can be
    // used as their geometry without conversion.
    auto editor = [this](const QString &name, const QString &mask) {
        auto *e = new QLineEdit(m_grid->viewport());
        e->setObjectName(name);
        e->setInputMask(mask);
        e->setLayoutDirection(Qt::LeftToRight);
        e->hide();
        return e;
    };
    m_td = editor(u"TD"_s, kTimeMask);
    m_tdd = editor(u"TDD"_s, kDateMask);
    // What the user finishes typing is stored, not every hour or day formed
    // on the way (typing 1745 over 15:15 passes through 17:15).
    m_td->installEventFilter(this);
    m_tdd->installEventFilter(this);
    m_grid->setNewRowReady([this] { return newRowReady(); });
}

// Gives the name and the statement column a drop-down list each, fed from Dat2 and Dat3. open()
// calls this after the grid has its source; until then m_names and m_beans may be null, which
// hideHelpers() and enterAction() allow for.
void Frm_Date::buildPickers()
{
    struct Shape {
        Column column;
        QString listColumn;
        QString button;
        QString list;
        int widthTwips;
        QString heading;
        int headingTwips;
    };
    const Shape names{ColNames, u"names"_s, u"Com"_s, u"DBG2"_s, 2550, u" الاســـم"_s, 2000};
    const Shape beans{ColBean, u"Bean"_s, u"Com1"_s, u"DBG3"_s, 4750, u" البيـــان"_s, 4120};
    for (const auto &[shape, source, picker] : {std::tuple{names, Dat2, &m_names}, std::tuple{beans, Dat3, &m_beans}}) {
        auto *p = new platform::CellPicker(m_grid, source, this);
        p->addColumn(shape.column, shape.listColumn);
        p->setListSizeTwips(shape.widthTwips, 2400);
        // The shape is captured by value, as the shaper may run long after this function has
        // returned.
        p->setListShaper([shape](platform::BoundGrid *list) {
            list->shapeColumn(shape.listColumn, shape.headingTwips, shape.heading);
            list->setRowHeightTwips(325);
        });
        // Shown by the Enter action only, as the book's other helpers.
        p->setButtonFollowsCell(false);
        // Both lists are edited in place; a name already in the list is
        // refused by its key and the edit cancelled without a word.
        p->setListEditable(true);
        p->button()->setObjectName(shape.button);
        p->list()->setObjectName(shape.list);
        *picker = p;
    }
}

// The text boxes hold the period that counts: checkPeriod() reads them, while the calendar pickers
// merely write into them. A date typed by hand does not move its picker.
void Frm_Date::buildSearchFrame()
{
    m_frame = new QGroupBox(u"خيارات البحث"_s, this);
    m_frame->setObjectName(u"Frame1"_s);
    auto *grid = new QGridLayout(m_frame);

    auto dateBox = [this](const QString &name) {
        auto *e = new QLineEdit(m_frame);
        e->setObjectName(name);
        return e;
    };
    auto picker = [this](const QString &name, QLineEdit *box) {
        auto *p = new QDateEdit(m_frame);
        p->setObjectName(name);
        // Digits and slashes read left to right, as the date box beside it
        // shows them (its own text box does not follow the picker by itself).
        p->setLayoutDirection(Qt::LeftToRight);
        if (auto *text = p->findChild<QLineEdit *>())
            text->setLayoutDirection(Qt::LeftToRight);
        p->setCalendarPopup(true);
        p->setDisplayFormat(dates::shortDateFormat());
        // Closing the calendar writes its day into the box.
        connect(p, &QDateEdit::userDateChanged, this, [box](QDate date) { box->setText(dates::shortDateText(date)); });
        return p;
    };
    m_dateS = dateBox(u"TDateS"_s);
    m_dateE = dateBox(u"TdateE"_s);
    m_dtpS = picker(u"DtpS"_s, m_dateS);
    m_dtpE = picker(u"DtpE"_s, m_dateE);
    m_find = new QLineEdit(m_frame);
    m_find->setObjectName(u"TxtFind"_s);
    m_byDate = new QRadioButton(u"حسب التاريخ"_s, m_frame);
    m_byDate->setObjectName(u"Option1"_s);
    m_byName = new QRadioButton(u"حسب الاسم"_s, m_frame);
    m_byName->setObjectName(u"Option2"_s);
    connect(m_byDate, &QRadioButton::clicked, this, &Frm_Date::chooseByDate);
    connect(m_byName, &QRadioButton::clicked, this, &Frm_Date::chooseByName);
    m_count = new QLabel(m_frame);
    m_count->setObjectName(u"Label1"_s);

    auto *from = new QLabel(u"من تاريخ"_s, m_frame);
    auto *to = new QLabel(u"الى تاريخ"_s, m_frame);
    grid->addWidget(m_byDate, 0, 0);
    grid->addWidget(from, 0, 1);
    grid->addWidget(m_dateS, 0, 2);
    grid->addWidget(m_dtpS, 0, 3);
    grid->addWidget(to, 0, 4);
    grid->addWidget(m_dateE, 0, 5);
    grid->addWidget(m_dtpE, 0, 6);
    grid->addWidget(m_byName, 1, 0);
    grid->addWidget(m_find, 1, 1, 1, 3);
    grid->addWidget(m_count, 1, 4, 1, 3);
    // The empty last column takes the spare width, so the fields stay together when the window
    // grows.
    grid->setColumnStretch(7, 1);
}

// Adds one button to the bar, of the library's kind or a plain one, with the same name, tip and
// action. The bar must already have its QHBoxLayout, as the cast below relies on it.
QWidget *Frm_Date::button(const QString &name, const QString &caption, const QString &tip, std::function<void()> action)
{
    auto *bar = findChild<QWidget *>(u"ButtonBar"_s);
    // Without the button library (one message says why) the book still works,
    // with plain buttons.
    QWidget *w = nullptr;
    if (!m_orinMissing) {
        w = createOrinButton(m_services, caption, bar);
        // After the first failed creation the remaining buttons no longer try the library and
        // become plain at once.
        m_orinMissing = !w;
    }
    OrinControl *control = w ? orin::controlOf(w) : nullptr;
    if (control) {
        control->connectEvent(OrinButtonEvent::Click, this, [action](const QVariantList &) { action(); });
    } else {
        // A widget without a usable control is discarded and replaced; when none was created, w is
        // null and the delete does nothing.
        delete w;
        auto *b = new QPushButton(caption, bar);
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        w = b;
    }
    w->setObjectName(name);
    w->setToolTip(tip);
    static_cast<QHBoxLayout *>(bar->layout())->addWidget(w);
    return w;
}

void Frm_Date::buildButtons()
{
    auto *bar = findChild<QWidget *>(u"ButtonBar"_s);
    // The layout comes first because button() adds each new button to it; the stretch added last
    // pushes them together at the leading side.
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    button(u"orinButton1"_s, u"تعليمات"_s, u"تعليمات"_s, [this] { openHelp(); });
    button(u"Command2"_s, u"بحث"_s, u"بحث"_s, [this] { search(); });
    button(u"Command4"_s, u"اليوم"_s, u"مواعيد اليوم"_s, [this] { showToday(); });
    button(u"Command5"_s, u"الكل"_s, u"جميع المواعيد"_s, [this] { showAll(); });
    button(u"Command6"_s, u"معاينة"_s, u"معاينة تقرير الطباعة"_s, [this] { PreviewAppointments(); });
    button(u"orinButton2"_s, u"حذف"_s, u"حذف السطر المحدد في الشبكة"_s, [this] { deleteAppointment(); });
    button(u"Command3"_s, u"اغلاق"_s, u"اغلاق"_s, [this] { close(); });
    row->addStretch(1);

    // The hidden default button: the window's Enter action.
    m_default = new QPushButton(bar);
    m_default->setObjectName(u"Command1"_s);
    m_default->hide();
    connect(m_default, &QPushButton::clicked, this, &Frm_Date::enterAction);
}

// Connects the database, fills the grid and sets the search frame to its starting state. On any
// failed step the user is told and false is returned, with the later steps left undone.
bool Frm_Date::open()
{
    DbError e;
    if (!m_db.open(databaseLocation(m_services), &e)) {
        showDatabaseError(m_services, e, AfterError::WindowCloses, this);
        return false;
    }
    const auto all = appointments::countAppointments(m_db, &e);
    if (!all) {
        failed(e);
        return false;
    }
    updateCount(*all);
    Dat_Date->setTable(u"tab_date"_s);
    if (!Dat_Date->requery(&e)) {
        failed(e);
        return false;
    }
    // The grid gets its source after a successful read, and is formatted after that, since
    // headings and widths apply to the columns the source brings.
    m_grid->setSource(Dat_Date);
    updateCount(*all);
    FormatAppointmentGrid();
    buildPickers();

    Dat2->setTable(u"tab_Names_date"_s, {}, {}, u"\"names\""_s);
    Dat3->setTable(u"tab_Bean"_s);
    // The first reads are answered here; the failure handlers are attached afterwards and serve
    // the later reads.
    if (!Dat2->requery(&e) || !Dat3->requery(&e)) {
        failed(e);
        return false;
    }
    // From here on the lists are read again only when a picker opens.
    for (platform::RecordSource *list : {Dat2, Dat3})
        reportFailedReads(list, this, [this](const DbError &error) { failed(error); });

    m_byDate->setChecked(true);
    // setChecked() emits no clicked, so the boxes of the date mode are shown by an explicit call.
    chooseByDate();
    const QDate today = m_services.clock.today();
    {
        // Setting a picker's date would otherwise write that day into its box. The start box gets
        // today and the end box stays empty, so a search by date needs an end to be typed or
        // picked.
        const QSignalBlocker s(m_dtpS), t(m_dtpE);
        m_dtpS->setDate(today);
        m_dtpE->setDate(today);
    }
    m_dateS->setText(dates::shortDateText(today));
    m_dateE->clear();
    return true;
}

// Applied again after every new listing. The key column is hidden but stays in the source, where
// deleteAppointment() needs it to recognise a stored row.
void Frm_Date::FormatAppointmentGrid()
{
    platform::RecordSourceModel *model = Dat_Date->model();
    m_grid->setWindowTitle(u"بـرنـامـج المــــواعيــــد"_s);
    m_grid->setColumnHidden(ColId, true);
    struct Shape {
        Column column;
        QString caption;
        int twips;
    };
    const QList<Shape> shapes{{ColBean, u"الـبيـــان"_s, 5000},
                              {ColTime, u" الســاعـة"_s, 900},
                              {ColDay, u"اليــوم"_s, 900},
                              {ColDate, u"التــاريخ"_s, 1500},
                              {ColNames, u"الاســم"_s, 2800}};
    for (const Shape &s : shapes) {
        model->setHeading(s.column, s.caption);
        m_grid->setColumnHidden(s.column, false);
        m_grid->setColumnWidth(s.column, platform::twips::toPixelsX(s.twips, m_grid));
    }
    const int line = m_grid->horizontalHeader()->fontMetrics().height();
    // One and a half text lines plus six pixels: a font 16 pixels high gives 24 + 6 = 30.
    m_grid->horizontalHeader()->setFixedHeight(line * 3 / 2 + 6);
    // The header's own minimum could be larger than the wanted row height and would then win. At
    // 96 dots per inch 325 twips are about 21.7 pixels.
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setDefaultSectionSize(platform::twips::toPixelsY(325, m_grid));
}

void Frm_Date::updateCount(qint64 rows)
{
    m_count->setText(u"عدد سجلات المواعيد"_s + u" : "_s + QString::number(rows) + u" سجل "_s);
}

// The common path of the today, all, period and name views: set condition and order, read, then
// renew count and format. After a failed read the count keeps its old figure. Callers test
// Dat_Date for emptiness afterwards to choose their own message.
void Frm_Date::list(const appointments::Listing &listing)
{
    Dat_Date->setTable(u"tab_date"_s, listing.condition, listing.params, listing.orderBy);
    DbError e;
    if (!Dat_Date->requery(&e)) {
        failed(e);
        return;
    }
    updateCount(Dat_Date->rowCount());
    FormatAppointmentGrid();
}

// Reads the period from the two text boxes. from and to are written only when true is returned;
// otherwise the user was told and the focus stands on a box to correct. Equal dates are accepted
// as a single day.
bool Frm_Date::checkPeriod(QDate *from, QDate *to)
{
    // Returns false so that a failed check can report and leave in one statement.
    auto stop = [this](const QString &text, QLineEdit *focus) {
        Message m;
        m.text = text;
        m.title = kTitle;
        m.icon = Message::Icon::Stop;
        m_services.messages.show(m, this);
        focus->setFocus();
        return false;
    };
    const QString start = m_dateS->text().trimmed();
    const QString end = m_dateE->text().trimmed();
    // With both boxes empty the focus goes to the end box, since that one is tested first.
    if (start.isEmpty() || end.isEmpty())
        return stop(u"لم تقم بإدخال المجال التاريخي"_s, end.isEmpty() ? m_dateE : m_dateS);
    const auto s = dates::parseDate(start);
    if (!s)
        return stop(u"التاريخ الافتتاحي غير صحيح"_s, m_dateS);
    const auto e = dates::parseDate(end);
    if (!e)
        return stop(u"التاريخ الختامي غير صحيح"_s, m_dateE);
    if (*s > *e)
        return stop(u"يجب ان يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s, m_dateS);
    *from = *s;
    *to = *e;
    return true;
}

void Frm_Date::chooseByDate()
{
    m_find->hide();
    m_dateS->show();
    m_dateE->show();
}

void Frm_Date::chooseByName()
{
    m_find->show();
    m_dateS->hide();
    m_dateE->hide();
    m_find->setFocus();
}

void Frm_Date::showToday()
{
    // Typed text is stored and the editors are hidden before the grid is filled with other rows;
    // their remembered cells would not survive that. The same holds for showAll().
    hideHelpers(false);
    const QDate today = m_services.clock.today();
    // Today is a period that starts and ends on the same day.
    list(appointments::betweenListing(today, today));
    if (Dat_Date->isEmpty())
        m_services.messages.inform(kNone, kTitle, Message::Icon::Information, this);
}

void Frm_Date::showAll()
{
    hideHelpers(false);
    list(appointments::allListing());
    if (Dat_Date->isEmpty())
        m_services.messages.inform(kNone, kTitle, Message::Icon::Information, this);
}

// Follows the chosen mode. By date, checkPeriod() reports missing or wrong dates; by name, an
// empty box just receives the focus and the listing stays as it is.
void Frm_Date::search()
{
    hideHelpers(true);
    if (m_byDate->isChecked()) {
        ShowAppointmentsBetween();
        return;
    }
    if (m_find->text().isEmpty()) {
        m_find->setFocus();
        return;
    }
    ShowAppointmentsByName();
}

void Frm_Date::ShowAppointmentsBetween()
{
    QDate from, to;
    if (!checkPeriod(&from, &to))
        return;
    list(appointments::betweenListing(from, to));
    if (Dat_Date->isEmpty())
        m_services.messages.inform(kNone, kTitle, Message::Icon::Information, this);
}

void Frm_Date::ShowAppointmentsByName()
{
    list(appointments::nameListing(m_find->text()));
    if (Dat_Date->isEmpty())
        m_services.messages.inform(u"لا توجد اية مواعيد محجوزة لهذا المريض"_s, u"نتيجة البحث"_s,
                                   Message::Icon::Exclamation, this);
}

// Shows the report for the period in the date boxes. That is why the name mode is turned away: a
// name listing has no period to print.
void Frm_Date::PreviewAppointments()
{
    hideHelpers(true);
    if (m_byName->isChecked()) {
        m_services.messages.inform(u"الطباعة محددة ضمن المجال التاريخي  المحدد في خانتي التاريخ"_s, kTitle,
                                   Message::Icon::Exclamation, this);
        return;
    }
    QDate from, to;
    if (!checkPeriod(&from, &to))
        return;
    // The grid may be showing another listing than the period, so an empty grid is merely
    // mentioned and the preview, which reads the period itself, still opens.
    if (Dat_Date->isEmpty())
        m_services.messages.inform(kNone, kTitle, Message::Icon::Information, this);

    const QString path = databaseLocation(m_services);
    std::optional<QString> heading;
    {
        // This connection lives just for the block and is gone before the preview starts reading
        // through its own.
        platform::Database db;
        DbError e;
        // A heading that cannot be read leaves the designed one.
        if (db.open(path, &e))
            heading = readPrintHeading(db, &e);
    }
    platform::report::ReportPreview preview(
        DataRepDate(), periodFeed(path, from, to),
        platform::report::PrintContext{m_services.clock.now(), QLocale(), dates::shortDateFormat(), {}},
        m_services.files, m_services.messages, this);
    preview.setObjectName(u"DataRepDate"_s);
    preview.setModal(true);
    setHeadingText(preview.layout(), heading);
    // The fill-in reads the date boxes at the time it is called, so the period is printed as the
    // user wrote it.
    preview.setFillIn(appointmentFillIn(m_services.settings, [this] {
        return AppointmentPeriod{m_dateS->text(), m_dateE->text()};
    }));
    // Whoever sets m_runPreview gets the preview in place of exec(). The preview is a local
    // object, so the function must be finished with it when it returns.
    if (m_runPreview)
        m_runPreview(preview);
    else
        preview.exec();
}

// Gives -1 when no cell is current, which equals none of the real columns, so callers can compare
// without a separate test.
int Frm_Date::currentColumn() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : -1;
}

int Frm_Date::currentRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

// Reads the edit role, that is the value itself and not the text a delegate paints.
QString Frm_Date::cellText(int row, int column) const
{
    return Dat_Date->model()->index(row, column).data(Qt::EditRole).toString();
}

void Frm_Date::setCell(int row, int column, const QVariant &value)
{
    Dat_Date->model()->setData(Dat_Date->model()->index(row, column), value);
}

// Deletes the current row after a question. The row is looked up after the answer, and one that
// was never stored is refused with a message, as there is nothing in the table to delete.
void Frm_Date::deleteAppointment()
{
    if (Dat_Date->isEmpty() && !Dat_Date->isAdding())
        return;
    Message ask;
    ask.text = u"هل بالتأكيد تريد حذف هذا الموعد المحدد"_s + u"\n"_s + u"في حال نقرت نعم لن يمكنك التراجع"_s;
    ask.title = kTitle;
    ask.buttons = Message::Buttons::OkCancel;
    ask.icon = Message::Icon::Question;
    if (m_services.messages.show(ask, this) != Message::Answer::Ok)
        return;
    const int row = currentRow();
    // A stored row has a valid position, is not the grid's empty new row and already carries a
    // key.
    const bool stored = row >= 0 && !Dat_Date->model()->isNewRow(row) && !Dat_Date->storedValue(row, u"id"_s).isNull();
    if (!stored) {
        Message m;
        m.text = u"هذا السجل غير مخزن بعد"_s;
        m.title = kTitle;
        m.icon = Message::Icon::Stop;
        m.alignRight = false;
        m_services.messages.show(m, this);
        return;
    }
    // Without a current cell the column is -1; the maximum makes it the statement column, so that
    // a visible cell can be made current afterwards.
    const int column = std::max(int(ColBean), currentColumn());
    hideHelpers(false);
    // A new row still being added is given up, so that moving to the row to delete does not try to
    // store it first.
    if (Dat_Date->isAdding())
        Dat_Date->cancelUpdate();
    DbError e;
    if (!Dat_Date->moveTo(row) || !Dat_Date->deleteCurrent(&e)) {
        // When the move fails, the delete is not tried and e stays empty, so the source's own last
        // error is reported instead.
        failed(e.isError() ? e : Dat_Date->lastError());
        return;
    }
    if (Dat_Date->isEmpty()) {
        m_grid->setCurrentIndex(Dat_Date->model()->index(0, column));
        return;
    }
    // The following row moves up into the gap. Of five rows, deleting row 2 leaves row 2 current;
    // deleting row 4, the last, leaves four rows, and 4 < 4 fails, so row 0 becomes current.
    const int next = row < Dat_Date->rowCount() ? row : 0;
    // Nothing is pending after the delete, so the move has nothing to store.
    std::ignore = Dat_Date->moveTo(next);
    m_grid->setCurrentIndex(Dat_Date->model()->index(next, column));
}

void Frm_Date::openHelp()
{
    Hlp = true;
    help::HelpRequest request;
    request.appointments = Hlp;
    FRm_Help::showOwned(m_services, request, this);
}

// Puts away the lists and the masked editors before the grid changes under them. With
// keepDateEditor the day editor is left alone, neither stored nor hidden, as searching and
// previewing ask for.
void Frm_Date::hideHelpers(bool keepDateEditor)
{
    for (platform::CellPicker *picker : {m_names, m_beans}) {
        if (picker)
            picker->hide();
    }
    hideEditor(m_td);
    if (!keepDateEditor)
        hideEditor(m_tdd);
}

void Frm_Date::hideEditor(QLineEdit *editor)
{
    // The text must be stored first, because commitEditorText() ignores an editor that is not
    // visible.
    commitEditorText(editor);
    // A focused editor that hides hands the focus on as Tab would, and the
    // grid would take that as a move to the next cell.
    if (editor->hasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    editor->hide();
}

// Stores an editor's text when it loses the focus or when a key that ends the entry is pressed.
// The event is passed on either way, so the key still has its usual effect.
bool Frm_Date::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(watched);
    if (editor && (editor == m_td || editor == m_tdd)) {
        if (event->type() == QEvent::FocusOut) {
            // A message box or a menu taking the focus is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // With these two reasons the user is still in the cell; storing now could raise a
            // message about a half-typed hour.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                commitEditorText(editor);
        } else if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down: commitEditorText(editor); break;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shows the helper that belongs to the current column and puts away the rest. Hiding an editor
// stores its text, so moving from the hour to the day by click writes the hour first.
void Frm_Date::enterAction()
{
    const int column = currentColumn();
    for (platform::CellPicker *picker : {m_names, m_beans}) {
        if (picker) {
            picker->hideList();
            picker->showButton(); // on its own column only
        }
    }
    if (column == ColTime)
        placeEditor(m_td, column);
    else
        hideEditor(m_td);
    if (column == ColDate)
        placeEditor(m_tdd, column);
    else
        hideEditor(m_tdd);
}

void Frm_Date::placeEditor(QLineEdit *editor, int column)
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid() || index.column() != column)
        return;
    // The cell is remembered because the current cell may have moved on by the time the text is
    // stored; commitEditorText() writes to this one.
    cellOf(editor) = index;
    showEditorValue(editor, index.data(Qt::EditRole));
    // One pixel is left free on each side, which keeps the cell's border in sight.
    editor->setGeometry(m_grid->visualRect(index).adjusted(1, 1, -1, -1));
    editor->show();
    editor->raise();
    editor->setFocus();
    // From the first position typed digits replace the old value in the mask from its beginning.
    editor->setCursorPosition(0);
}

// Brings a cell's value into the form of the editor's mask: the first five characters of the
// canonical hour, or the day as dd/MM/yyyy. A day may be in stored form or still as typed, so both
// readings are tried. A value that fits neither leaves the editor blank.
void Frm_Date::showEditorValue(QLineEdit *editor, const QVariant &cell)
{
    QString shown;
    if (editor == m_td) {
        if (const auto hour = appointments::canonicalHour(cell))
            shown = hour->left(5);
    } else if (const auto day = dates::fromStored(cell)) {
        shown = day->toString(u"dd/MM/yyyy"_s);
    } else if (const auto typed = dates::parseDate(cell.toString())) {
        shown = typed->toString(u"dd/MM/yyyy"_s);
    }
    // The flag keeps commitEditorText() from taking this text for something the user typed.
    m_writingFromEditor = true;
    editor->setText(shown);
    m_writingFromEditor = false;
}

// Writes an editor's text into the cell it was placed on. Nothing happens while a value is being
// written or a refusal answered, when the editor is hidden, or when its cell no longer exists.
// Text that is no hour or day is reported, and the editor returns to the cell's value without
// touching the row.
void Frm_Date::commitEditorText(QLineEdit *editor)
{
    const QPersistentModelIndex at = cellOf(editor);
    if (m_writingFromEditor || m_answering || !editor->isVisible() || !at.isValid())
        return;
    const bool hour = editor == m_td;
    const int row = at.row();
    const int column = at.column();
    // The mask's prompts are no digits: "9_:00" is the hour 9:00.
    QString typed = editor->text();
    typed.remove(u'_');
    typed.remove(u' ');
    // With just separators left, such as ":" or "//", the entry is blank. So emptying the editor
    // does not empty the cell.
    if (QString(typed).remove(hour ? u':' : u'/').isEmpty())
        return; // nothing typed
    const QVariant cell = at.data(Qt::EditRole);
    std::optional<QString> value;
    if (hour) {
        if (const auto canonical = appointments::canonicalHour(typed))
            value = canonical->left(5);
    } else if (const auto day = dates::parseDate(typed)) {
        value = day->toString(u"dd/MM/yyyy"_s);
    }
    if (!value) {
        // Said at once, and the editor shows the cell's value again.
        m_answering = true;
        // The message takes the focus from the editor, which would start this function again;
        // m_answering, set just before, stops that.
        Message m;
        m.text = kInvalid;
        m.title = kTitle;
        m.icon = Message::Icon::Exclamation;
        m_services.messages.show(m, this);
        showEditorValue(editor, cell);
        // The user types another hour or day straight away.
        if (editor->isVisible()) {
            editor->setFocus();
            editor->setCursorPosition(0);
        }
        m_answering = false;
        return;
    }
    // Compared in canonical form, so that a different spelling of the same hour or day does not
    // cause a write and a possible refusal.
    const bool same = hour ? appointments::canonicalHour(cell) == appointments::canonicalHour(*value)
                           : appointments::canonicalDay(cell) == appointments::canonicalDay(*value);
    if (same)
        return;
    // The flag covers the day and its weekday together, so that no commit starts between the two.
    m_writingFromEditor = true;
    setCell(row, column, *value);
    if (!hour) {
        if (const auto day = dates::parseDate(*value))
            setCell(row, ColDay, appointments::WeekdayName(*day));
    }
    m_writingFromEditor = false;
}

bool Frm_Date::newRowReady() const
{
    // A new appointment joins the book once it has its day and hour (the
    // key a double booking is refused on); until then it waits for the row
    // to be left, so that a refused day or hour leaves no half row behind.
    const auto filled = [this](int column) {
        return !Dat_Date->value(Dat_Date->columns().value(column)).toString().trimmed().isEmpty();
    };
    // Asks only whether something is there, not whether it is valid; a wrong value is left to the
    // store and its refusal.
    return filled(ColDate) && filled(ColTime);
}

// For a day typed straight into the cell; commitEditorText() fills the weekday itself. A text that
// is no date leaves the weekday unchanged.
void Frm_Date::fillWeekday(int row)
{
    if (row < 0 || currentColumn() != ColDate)
        return;
    const auto day = dates::parseDate(cellText(row, ColDate));
    if (!day)
        return;
    setCell(row, ColDay, appointments::WeekdayName(*day));
}

// Decides what a refused write means. Errors of other kinds are reported as they are. Next comes a
// cell whose own value is wrong, and last a day and hour that are already taken, which is answered
// only while one of those two cells is current.
void Frm_Date::storeRefused(const DbError &error)
{
    if (m_answering)
        return;
    const int column = currentColumn();
    const appointments::Refusal refusal = appointments::classifyRefusal(error);
    if (refusal == appointments::Refusal::Other) {
        failed(error);
        return;
    }
    // A value that no row can hold is named and undone in its own cell,
    // whichever cell is current: kept pending, it would be refused again at
    // every change (and the current cell, cancelled instead, holds nothing
    // wrong).
    if (const int invalid = columnWithInvalidValue(); invalid >= 0) {
        answerRefusal(kInvalid, invalid);
        return;
    }
    if (refusal == appointments::Refusal::InvalidValue || (column != ColDate && column != ColTime))
        return; // stays pending until the row is put right
    // A taken day and hour: the changed half of the key goes back.
    if (const int changed = changedKeyColumn(column); changed >= 0)
        answerRefusal(kBooked, changed);
}

// Looks for a pending day or hour that cannot be read as one, the day first, and gives its column
// or -1. Empty values do not count as wrong, and a row without changes is not examined.
int Frm_Date::columnWithInvalidValue() const
{
    if (!Dat_Date->isDirty())
        return -1;
    const auto pending = [this](int column) { return Dat_Date->value(Dat_Date->columns().value(column)); };
    const auto empty = [](const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); };
    if (const QVariant day = pending(ColDate); !empty(day) && !appointments::canonicalDay(day))
        return ColDate;
    if (const QVariant hour = pending(ColTime); !empty(hour) && !appointments::canonicalHour(hour))
        return ColTime;
    return -1;
}

// Finds which half of the key the user changed, the current column being asked first. Moving a
// booking from 10:00 to a taken 11:00 on the same day changes the hour alone, so the hour is given
// back even when the day cell is current. -1 means neither differs from what is stored.
int Frm_Date::changedKeyColumn(int preferred) const
{
    const int row = currentRow();
    if (row < 0)
        return -1;
    const auto changed = [this, row](int column) {
        const QString name = Dat_Date->columns().value(column);
        // A row being added has nothing stored, so any readable day or hour in it counts as
        // changed.
        const QVariant stored = Dat_Date->isAdding() ? QVariant() : Dat_Date->storedValue(row, name);
        const QVariant pending = Dat_Date->value(name);
        return column == ColTime ? appointments::canonicalHour(pending) != appointments::canonicalHour(stored)
                                 : appointments::canonicalDay(pending) != appointments::canonicalDay(stored);
    };
    const int other = preferred == ColDate ? int(ColTime) : int(ColDate);
    if (changed(preferred))
        return preferred;
    return changed(other) ? other : -1;
}

// The flag stays set during both the message and the undoing. Refusals raised while cells are put
// back are thus not queued, and an editor losing the focus to the message is not stored.
void Frm_Date::answerRefusal(const QString &text, int column)
{
    m_answering = true;
    Message m;
    m.text = text;
    m.title = kTitle;
    m.icon = Message::Icon::Exclamation;
    m_services.messages.show(m, this);
    cancelCellEdit(column);
    m_answering = false;
}

// Puts a cell of the current row back to its stored value, or to empty in a row being added. An
// editor standing on that row shows the restored value as well.
void Frm_Date::cancelCellEdit(int column)
{
    const int row = currentRow();
    if (row < 0)
        return;
    auto storedAt = [this, row](int c) {
        return Dat_Date->isAdding() ? QVariant() : Dat_Date->storedValue(row, Dat_Date->columns().value(c));
    };
    // Read before the first write below, since putting cells back may store the row.
    const QVariant stored = storedAt(column);
    // The weekday filled from a refused date goes with it; the row is
    // stored again only once both are back (refusals on the way are the
    // ones being answered).
    m_writingFromEditor = true;
    // The weekday goes back before the day, so that once the day is written the row is whole
    // again.
    if (column == ColDate)
        setCell(row, ColDay, storedAt(ColDay));
    setCell(row, column, stored);
    m_writingFromEditor = false;
    QLineEdit *editor = column == ColTime ? m_td : column == ColDate ? m_tdd : nullptr;
    if (editor && editor->isVisible() && cellOf(editor).isValid() && cellOf(editor).row() == row) {
        showEditorValue(editor, stored);
        // The user types another hour or day straight away.
        editor->setFocus();
        editor->setCursorPosition(0);
    }
}

void Frm_Date::failed(const DbError &error)
{
    showDatabaseError(m_services, error, AfterError::GoesOn, this);
}

void Frm_Date::closeEvent(QCloseEvent *event)
{
    // What was typed into the current row is stored before the book goes;
    // a new row nothing was typed into leaves nothing.
    for (QLineEdit *editor : {m_td, m_tdd})
        commitEditorText(editor);
    // Given up before the test below, which would otherwise try to store an empty booking because
    // isAdding() is still true.
    if (Dat_Date->isAdding() && !Dat_Date->hasTypedValues())
        Dat_Date->cancelUpdate();
    if (Dat_Date->isDirty() || Dat_Date->isAdding()) {
        DbError e;
        if (!Dat_Date->update(&e)) {
            const appointments::Refusal refusal = appointments::classifyRefusal(e);
            Message m;
            m.text = refusal == appointments::Refusal::Booked ? kBooked : kInvalid;
            m.title = kTitle;
            m.icon = Message::Icon::Exclamation;
            m_services.messages.show(m, this);
            // Closing again leaves the refused row behind.
            Dat_Date->cancelUpdate();
            // The window stays open so that the user sees what was refused. The pending change is
            // already dropped, so the next close finds nothing to store.
            event->ignore();
            return;
        }
    }
    // Cleared only when the close goes through; openHelp() had set it.
    Hlp = false;
    QWidget::closeEvent(event);
}

void Frm_Date::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grid->verticalHeader()->setDefaultSectionSize(platform::twips::toPixelsY(325, m_grid));
    for (QLineEdit *editor : {m_td, m_tdd}) {
        // The editors do not move with the grid's cells by themselves, so a visible one is laid
        // over the current cell again, after the row height was set.
        if (editor->isVisible())
            editor->setGeometry(m_grid->visualRect(m_grid->currentIndex()).adjusted(1, 1, -1, -1));
    }
    if (m_dateS->isVisible())
        m_dateS->setFocus();
}

} // namespace clinic
