/*
 * Runs the clinic's accounts dialog: one tab each for income over a period, payments and patients'
 * entries, all reading one database. The constructor only builds widgets and connections;
 * openLedger must then open the database and fill the record sources. A search or a recompute
 * turns a filter into a new query for the grid and a separate query for the totals, while m_search
 * keeps the kind and period of the last search for the recompute plans. A failed query ends in
 * failed, which reports the first error and closes the window.
 */
#include "clinic/accounts/frm_calc.h"

#include "button/orinloader.h"
#include "clinic/accounts/calculatorlauncher.h"
#include "clinic/accounts/datepickers.h"
#include "clinic/accounts/frm_date_calc.h"
#include "clinic/accounts/frmfindcalc.h"
#include "clinic/accounts/incomechart.h"
#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/orinbuttonhost.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/dates.h"
#include "platform/db/money.h"
#include "platform/db/recordsource.h"
#include "platform/forms/editconflicts.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using clinic::accounts::EntryFilter;
using clinic::accounts::PaymentFilter;
using platform::DbError;
using platform::RecordSource;

namespace clinic {

namespace {

const QColor kDarkRed(0x80, 0x00, 0x00);

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// The order of the steps matters: the tab builders hand the record sources to their grids, and
// buildPickers then needs both grids.
Frm_Calc::Frm_Calc(platform::Services &services, accounts::AccountSearch &search, QWidget *parent)
    : QDialog(parent), m_services(services), m_search(search)
{
    setObjectName(u"Frm_Calc"_s);
    setWindowTitle(u"برنامج محاسبة العيادة"_s);
    setLayoutDirection(Qt::RightToLeft);
    // A fixed dialog border without minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // DatMk feeds the entries grid and DatMd the payments grid; DatPerson, Dat_Dbg2 and Dat_Dbg3
    // feed the drop-down lists of names and statements. All five share m_db, which is opened later
    // by openLedger.
    DatMk = new RecordSource(this);
    DatPerson = new RecordSource(this);
    Dat_Dbg2 = new RecordSource(this);
    Dat_Dbg3 = new RecordSource(this);
    DatMd = new RecordSource(this);
    for (RecordSource *s : {DatMk, DatPerson, Dat_Dbg2, Dat_Dbg3, DatMd})
        s->setDatabase(&m_db);
    DatMk->setObjectName(u"DatMk"_s);
    DatPerson->setObjectName(u"DatPerson"_s);
    Dat_Dbg2->setObjectName(u"Dat_Dbg2"_s);
    Dat_Dbg3->setObjectName(u"Dat_Dbg3"_s);
    DatMd->setObjectName(u"DatMd"_s);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &[key, text] :
         {std::pair{u"Close"_s, u"إغلاق"_s}, std::pair{u"Calc"_s, u"الحاسبة"_s}, std::pair{u"find"_s, u"بحث"_s}}) {
        QAction *a = m_toolbar->addAction(text);
        a->setObjectName(key);
        // The key is copied into the lambda because the list it refers to is gone after the loop.
        // toolbarCommand compares it with letter case, so "find" must keep its small letter.
        connect(a, &QAction::triggered, this, [this, k = key] { toolbarCommand(k); });
    }

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(u"SSTab1"_s);
    // The order fixes the tab numbers: 0 income, 1 payments, 2 entries. openLedger, tabShown and
    // toolbarCommand rely on them.
    SSTab1->addTab(buildIncomeTab(), u"دخل العيادة"_s);
    SSTab1->addTab(buildPaymentsTab(), u"مدفوعات العيادة"_s);
    SSTab1->addTab(buildEntriesTab(), u"محاسبة المرضى"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(SSTab1);

    // Never shown; updatePaymentKey keeps the id of the current payment in it.
    TxtidMd = new QLineEdit(this);
    TxtidMd->setObjectName(u"TxtidMd"_s);
    TxtidMd->hide();

    buildPickers();
    // After a row is stored the totals follow, once the grid is done with it.
    connect(DatMk, &RecordSource::rowStored, this,
            [this] { QTimer::singleShot(0, this, [this] { recomputeEntries(); }); });
    // The dialog is the timer's context, so a recompute still waiting is dropped if the dialog is
    // destroyed first.
    connect(DatMd, &RecordSource::rowStored, this,
            [this] { QTimer::singleShot(0, this, [this] { recomputePayments(); }); });
    connect(DatMd, &RecordSource::currentRowChanged, this, &Frm_Calc::updatePaymentKey);
    // A fixed dialog border.
    setFixedSize(platform::twips::toPixelsX(11000), platform::twips::toPixelsY(7600));
}

Frm_Calc::~Frm_Calc() = default;

// Tries the control library until one creation fails; from then on m_buttonLibraryFailed sends
// later calls straight to the plain button. Both kinds get the same text, name and size, so the
// tab builders need not know which one they received.
QWidget *Frm_Calc::makeRecomputeButton(const QString &name, QWidget *parent, std::function<void()> onClick)
{
    QWidget *button = nullptr;
    if (!m_buttonLibraryFailed) {
        button = createOrinButton(m_services, u"..."_s, parent);
        // One message is enough; the other buttons go plain at once.
        m_buttonLibraryFailed = !button;
    }
    if (button) {
        if (OrinControl *control = orin::controlOf(button))
            control->connectEvent(OrinButtonEvent::Click, this, [onClick](const QVariantList &) { onClick(); });
    } else {
        // Without the library the window still works, with plain buttons.
        auto *plain = new QPushButton(u"..."_s, parent);
        // A push button in a QDialog is auto-default, so Enter pressed elsewhere in the window
        // could otherwise click it.
        plain->setAutoDefault(false);
        connect(plain, &QPushButton::clicked, this, onClick);
        button = plain;
    }
    button->setObjectName(name);
    button->setFixedSize(platform::twips::toPixelsX(615), platform::twips::toPixelsY(375));
    return button;
}

// The index is both the key in m_lcalc and part of the object name, so each number may be used
// once. In use are 0 to 4 for the income figures, 5, 6 and 9 for the entries and 12 for the
// payments.
QLabel *Frm_Calc::makeValue(int index, QWidget *parent, bool darkRed)
{
    auto *l = new QLabel(parent);
    l->setObjectName(u"LCalc(%1)"_s.arg(index));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(platform::twips::toPixelsX(1300));
    // Amounts read from the left, also in a right-to-left window.
    l->setLayoutDirection(Qt::LeftToRight);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (darkRed) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, kDarkRed);
        l->setPalette(p);
    }
    m_lcalc.insert(index, l);
    return l;
}

namespace {

// A tab's grid under its "عرض" caption.
platform::BoundGrid *makeLedgerGrid(const QString &name, platform::RecordSource *source, QWidget *tab, QLabel **title)
{
    *title = new QLabel(u"عرض"_s, tab);
    (*title)->setObjectName(name + u"_Caption"_s);
    (*title)->setAlignment(Qt::AlignCenter);
    auto *grid = new platform::BoundGrid(tab);
    grid->setObjectName(name);
    // The column widths were chosen for the old small grid font.
    QFont small = grid->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    grid->setFont(small);
    grid->setSource(source);
    return grid;
}

} // namespace

// Labels 5 and 6 show the sums received and owed and label 9 their total; محاسبة_المرضى fills all
// three.
QWidget *Frm_Calc::buildEntriesTab()
{
    // Made without a parent; addTab gives it one, and with it an owner.
    auto *tab = new QWidget;
    QLabel *title = nullptr;
    DBGrid1 = makeLedgerGrid(u"DBGrid1"_s, DatMk, tab, &title);

    auto *totals = new QGridLayout;
    totals->addWidget(caption(u"مجموع المقبوض"_s, tab), 0, 0);
    totals->addWidget(caption(u"مجموع الباقي"_s, tab), 0, 1);
    totals->addWidget(caption(u"المجموع"_s, tab), 0, 2);
    totals->addWidget(makeValue(5, tab), 1, 0);
    totals->addWidget(makeValue(6, tab), 1, 1);
    totals->addWidget(makeValue(9, tab, true), 1, 2);
    totals->addWidget(makeRecomputeButton(u"Command3"_s, tab, [this] { recomputeEntries(); }), 1, 3);
    // The empty fifth column takes the spare width and keeps the totals and their button together.
    totals->setColumnStretch(4, 1);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(title);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totals);
    return tab;
}

// The single total, label 12, comes from showPaymentsTotal, both after a requery of the grid and
// when only the sum is refreshed.
QWidget *Frm_Calc::buildPaymentsTab()
{
    auto *tab = new QWidget;
    QLabel *title = nullptr;
    DBGrid2 = makeLedgerGrid(u"DBGrid2"_s, DatMd, tab, &title);

    auto *totals = new QGridLayout;
    totals->addWidget(caption(u"المجموع"_s, tab), 0, 0);
    totals->addWidget(makeValue(12, tab, true), 1, 0);
    totals->addWidget(makeRecomputeButton(u"Command4"_s, tab, [this] { recomputePayments(); }), 1, 1);
    totals->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(title);
    layout->addWidget(DBGrid2, 1);
    layout->addLayout(totals);
    return tab;
}

// Computes nothing. The date boxes stay empty until tabShown puts today into them and asks for the
// figures.
QWidget *Frm_Calc::buildIncomeTab()
{
    auto *tab = new QWidget;
    const QDate today = m_services.clock.today();

    auto *period = new QGroupBox(u"المحال التاريخي"_s, tab);
    TDateS = new QLineEdit(period);
    TDateS->setObjectName(u"TDateS"_s);
    TdateE = new QLineEdit(period);
    TdateE->setObjectName(u"TdateE"_s);
    for (QLineEdit *box : {TDateS, TdateE})
        box->setMinimumWidth(platform::twips::toPixelsX(1400));
    // The computations read the boxes, not the pickers. A picker writes to its box when a day is
    // chosen, but a date typed in the box does not move the picker.
    m_dtpS = makeDatePicker(u"DtpS"_s, TDateS, today, period);
    m_dtpE = makeDatePicker(u"DtpE"_s, TdateE, today, period);
    auto *periodLayout = new QGridLayout(period);
    periodLayout->addWidget(new QLabel(u"مـن تـاريــخ : "_s, period), 0, 0);
    periodLayout->addWidget(TDateS, 0, 1);
    periodLayout->addWidget(m_dtpS, 0, 2);
    periodLayout->addWidget(new QLabel(u"إلــى تـاريــخ : "_s, period), 1, 0);
    periodLayout->addWidget(TdateE, 1, 1);
    periodLayout->addWidget(m_dtpE, 1, 2);
    periodLayout->addWidget(makeRecomputeButton(u"Command1"_s, period, [this] { checkAndComputeIncome(); }), 0, 3, 2, 1,
                            Qt::AlignCenter);

    auto *stats = new QGroupBox(u"احصائيات"_s, tab);
    auto *statsLayout = new QGridLayout(stats);
    // The numbers are label indexes, not row positions: the third row is Label5(2) beside
    // LCalc(3), the income, and the fourth is Label5(3) beside LCalc(2), the payments.
    const std::pair<QString, int> rows[] = {
        {u"مجموع المقبوض من المرضى : "_s, 0},
        {u"مجموع الباقي في ذمة المرضى : "_s, 1},
        {u"مجموع دخل العيادة : "_s, 3},
        {u"مجموع المدفوعات : "_s, 2},
        {u"(محموع الدخل) - (مجموع المدفوعات) :"_s, 4},
    };
    int r = 0;
    for (const auto &[text, index] : rows) {
        auto *label = new QLabel(text, stats);
        label->setObjectName(u"Label5(%1)"_s.arg(r));
        statsLayout->addWidget(label, r, 0);
        statsLayout->addWidget(makeValue(index, stats, index == 3 || index == 4), r, 1);
        ++r;
    }
    // After the loop r is the first row without content; it takes the spare height so that the
    // figures stay at the top.
    statsLayout->setRowStretch(r, 1);

    m_chart = new IncomeChart(tab);
    m_chart->setMinimumSize(platform::twips::toPixelsX(3600), platform::twips::toPixelsY(3000));

    auto *left = new QVBoxLayout;
    left->addWidget(period);
    left->addWidget(stats, 1);
    auto *layout = new QHBoxLayout(tab);
    layout->addLayout(left);
    layout->addWidget(m_chart, 1);
    return tab;
}

// Returns false once an error has been reported. A failure to open is shown over the parent window
// and leaves m_failed unset; later errors go through failed, which also queues the closing of this
// dialog.
bool Frm_Calc::openLedger()
{
    DbError e;
    if (!openClinicDatabase(m_db, databaseLocation(m_services), &e)) {
        showDatabaseError(m_services, e, AfterError::WindowCloses, parentWidget());
        return false;
    }
    reloadNames(true);
    // The statement lists only get their tables named here; this function does not query them.
    Dat_Dbg2->setTable(accounts::kEntryStatements);
    Dat_Dbg3->setTable(accounts::kPaymentStatements);
    DatMk->setTable(u"Tab_Calc"_s);
    if (!DatMk->requery(&e)) {
        failed(e);
        return false;
    }
    // The payments' columns are known before their tab first shows.
    DatMd->setTable(u"tab_calc_visit"_s, u"0 = 1"_s);
    // The condition 0 = 1 matches no row, so this reads the columns alone. FormatPaymentsGrid
    // below needs them to find its columns by name; the rows follow when the payments tab is
    // shown.
    if (!DatMd->requery(&e)) {
        failed(e);
        return false;
    }
    محاسبة_المرضى();
    DBGrid_محاسبة_المرضى();
    FormatPaymentsGrid();
    // The unique connection keeps a second call of openLedger from making tabShown run twice for
    // each change.
    connect(SSTab1, &QTabWidget::currentChanged, this, &Frm_Calc::tabShown, Qt::UniqueConnection);
    // The entries are loaded by now, and tabShown does nothing for index 2.
    SSTab1->setCurrentIndex(2);
    // The totals above return no result, so a failure there can be seen only in m_failed.
    return !m_failed;
}

// openLedger asks for the names in order; the searches and recomputeEntries pass false, which
// leaves the order clause empty.
void Frm_Calc::reloadNames(bool sorted)
{
    // The names list reads its rows each time it opens.
    DatPerson->setTable(u"tab_person"_s, {}, {}, sorted ? u"\"names\""_s : QString());
}

// A sum without a value gives an empty label, not a zero.
void Frm_Calc::showStored(QLabel *label, const accounts::Sum &sum)
{
    label->setText(sum ? platform::money::text(*sum) : QString());
}

// Asks the database for the totals and does not add up the grid, so a caller that narrows the grid
// must pass a matching filter here. When the query fails, the labels keep their former amounts.
void Frm_Calc::محاسبة_المرضى(const EntryFilter &filter)
{
    DbError e;
    const auto totals = accounts::entryTotals(m_db, filter, &e);
    if (!totals) {
        failed(e);
        return;
    }
    showStored(LCalc(5), totals->received);
    showStored(LCalc(6), totals->owed);
    // What is shown is what is added, as the window always did.
    LCalc(9)->setText(platform::money::text(platform::money::totalOfShown(LCalc(5)->text())
                                            + platform::money::totalOfShown(LCalc(6)->text())));
}

// Columns are found by name, so DatMk must have been queried first. The searches and
// recomputeEntries call this again after they requery the grid.
void Frm_Calc::DBGrid_محاسبة_المرضى()
{
    DBGrid1->hideColumns({DBGrid1->columnOf(u"id"_s)});
    DBGrid1->shapeColumn(u"bean"_s, 1800, u"البيان"_s);
    DBGrid1->shapeColumn(u"dat"_s, 950, u"التاريخ"_s);
    DBGrid1->shapeColumn(u"bake"_s, 750, u"الباقي"_s);
    DBGrid1->shapeColumn(u"Mk"_s, 750, u"المقبوض"_s);
    DBGrid1->shapeColumn(u"names"_s, 2120, u"الاسم"_s);
    DBGrid1->setRowHeightTwips(325);
}

void Frm_Calc::FormatPaymentsGrid()
{
    DBGrid2->hideColumns({DBGrid2->columnOf(u"id"_s)});
    DBGrid2->shapeColumn(u"almd"_s, 1500, u"المدفوع"_s);
    DBGrid2->shapeColumn(u"dat"_s, 1500, u"التاريخ"_s);
    DBGrid2->shapeColumn(u"bean"_s, 3000, u"البيان"_s);
    DBGrid2->setRowHeightTwips(325);
    // This looks up columns in both grids, so the entries must have been queried before the
    // payments grid is formatted; openLedger keeps that order.
    servePickerColumns();
}

// Changes the grid alone; totals and column layout are left to the caller. After an error the
// caller's next steps still run, but failed ignores any further error.
void Frm_Calc::requeryEntries(const EntryFilter &filter)
{
    DatMk->setTable(u"Tab_Calc"_s, filter.condition(), filter.params(), filter.orderBy());
    DbError e;
    if (!DatMk->requery(&e)) {
        failed(e);
        return;
    }
}

void Frm_Calc::showPaymentsTotal(const PaymentFilter &filter)
{
    DbError e;
    const auto total = accounts::paymentsTotal(m_db, filter, &e);
    // Two kinds of nothing are told apart: no result means that the query failed, while a result
    // holding an empty sum is shown as an empty label.
    if (!total) {
        failed(e);
        return;
    }
    showStored(LCalc(12), *total);
}

// Brings everything about the payments in line with one filter: rows, total, columns and hidden
// key. A failed query returns before the total, so the old sum stays. The key comes last because
// the new rows may have another current row.
void Frm_Calc::requeryPayments(const PaymentFilter &filter)
{
    DatMd->setTable(u"tab_calc_visit"_s, filter.condition(), filter.params());
    DbError e;
    if (!DatMd->requery(&e)) {
        failed(e);
        return;
    }
    showPaymentsTotal(filter);
    FormatPaymentsGrid();
    updatePaymentKey();
}

// Lists all payments whatever was searched before, and leaves m_search untouched.
void Frm_Calc::LoadClinicPayments()
{
    requeryPayments(PaymentFilter::all());
}

// The period is recorded before the query, so that recomputePayments can later plan from it.
void Frm_Calc::FindBetweenDates(QDate start, QDate end)
{
    m_search.DateS = start;
    m_search.DateE = end;
    m_search.NumberFind = accounts::AccountSearch::PaymentsPeriod;
    requeryPayments(PaymentFilter::between(start, end));
}

// Returns true when the search found rows and the id of the current one reads as a number. The
// prefix is not kept in m_search: a later recomputeEntries passes the name in the current row to
// its plan instead.
bool Frm_Calc::SearchEntriesByName(const QString &prefix)
{
    reloadNames(false);
    const EntryFilter filter = EntryFilter::namePrefix(prefix);
    requeryEntries(filter);
    محاسبة_المرضى(filter);
    DBGrid_محاسبة_المرضى();
    m_search.NumberFind = accounts::AccountSearch::NameSearch;
    bool isNumber = false;
    DatMk->value(u"id"_s).toLongLong(&isNumber);
    return !DatMk->isEmpty() && isNumber;
}

// One filter serves both the grid and the totals, so the sums belong to the rows shown. The period
// goes into m_search for later recomputes.
void Frm_Calc::SearchEntriesBetween(QDate start, QDate end)
{
    m_search.DateS = start;
    m_search.DateE = end;
    reloadNames(false);
    const EntryFilter filter = EntryFilter::between(start, end);
    requeryEntries(filter);
    محاسبة_المرضى(filter);
    DBGrid_محاسبة_المرضى();
    m_search.NumberFind = accounts::AccountSearch::EntriesPeriod;
}

void Frm_Calc::recomputeEntries()
{
    // The recompute button exists from the constructor on, before openLedger has opened the
    // database.
    if (!m_db.isOpen())
        return;
    // Read before any requery, which may change the current row. A row still being added counts
    // too; with neither, the name is empty.
    const QString name = DatMk->hasCurrentRow() || DatMk->isAdding() ? DatMk->value(u"names"_s).toString() : QString();
    const accounts::EntriesRecompute plan = accounts::entriesRecompute(m_search, name);
    if (plan.reloadNames)
        reloadNames(false);
    if (plan.requeryGrid)
        requeryEntries(plan.gridFilter);
    // The plan holds separate filters for grid and totals, and the totals are renewed even when
    // the grid is left alone.
    محاسبة_المرضى(plan.totalsFilter);
    if (plan.requeryGrid)
        DBGrid_محاسبة_المرضى();
}

void Frm_Calc::recomputePayments()
{
    if (!m_db.isOpen())
        return;
    const accounts::PaymentsRecompute plan = accounts::paymentsRecompute(m_search);
    // requeryPayments shows the total itself, so the other branch is needed only when the grid
    // stays as it is.
    if (plan.requeryGrid)
        requeryPayments(plan.gridFilter);
    else
        showPaymentsTotal(plan.totalFilter);
}

// Runs on each change of tab. Payments are listed in full again, and the income tab returns to
// today's date in both boxes, replacing dates typed earlier. The entries tab is left as it was, so
// its search result survives a visit to the others.
void Frm_Calc::tabShown(int index)
{
    if (index == 1) {
        LoadClinicPayments();
    } else if (index == 0) {
        const QString today = platform::dates::shortDateText(m_services.clock.today());
        TDateS->setText(today);
        TdateE->setText(today);
        ComputeClinicIncome();
    }
}

void Frm_Calc::checkAndComputeIncome()
{
    const accounts::Period p = accounts::checkPeriod(TDateS->text(), TdateE->text());
    QString text;
    QLineEdit *focus = nullptr;
    switch (p.check) {
    // The only case that computes; the cases below set a text and a box to focus for the message
    // after the switch.
    case accounts::PeriodCheck::Ok: ComputeClinicIncome(); return;
    case accounts::PeriodCheck::StartEmpty:
    case accounts::PeriodCheck::EndEmpty:
        text = u"لم تقم بإدخال المجال التاريخي"_s;
        // The start box when it is empty, then the end box when it is: so
        // the end box when both are.
        focus = TdateE->text().trimmed().isEmpty() ? TdateE : TDateS;
        break;
    case accounts::PeriodCheck::StartNotDate:
        text = u"التاريخ الافتتاحي غير صحيح"_s;
        focus = TDateS;
        break;
    case accounts::PeriodCheck::EndNotDate:
        text = u"التاريخ الختامي غير صحيح"_s;
        focus = TdateE;
        break;
    case accounts::PeriodCheck::EndBeforeStart:
        text = u"يجب ان يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s;
        focus = TDateS;
        break;
    }
    // The figures keep their values, and the chart beside them stays theirs.
    platform::Message m;
    m.text = text;
    m.title = u"تنبيه"_s;
    m.icon = platform::Message::Icon::Stop;
    m.rightToLeftReading = false;
    m_services.messages.show(m, this);
    focus->setFocus();
}

void Frm_Calc::ComputeClinicIncome()
{
    const auto start = platform::dates::parseDate(TDateS->text());
    const auto end = platform::dates::parseDate(TdateE->text());
    // Equal dates are accepted and give a period of one day. An unreadable or reversed period
    // empties the chart but leaves the labels alone.
    if (!start || !end || *end < *start) {
        m_chart->clear();
        return;
    }
    DbError e;
    const auto stats = accounts::incomeStatistics(m_db, *start, *end, &e);
    // Skipped when the statistics failed, so that e still holds the first error. Both results are
    // fetched before any label changes, so a failure leaves the old figures and the old chart
    // together.
    const auto months = stats ? accounts::monthlyFigures(m_db, *start, *end, &e) : std::nullopt;
    if (!stats || !months) {
        failed(e);
        return;
    }
    showStored(LCalc(0), stats->received);
    showStored(LCalc(1), stats->owed);
    using platform::money::totalOfShown;
    // The sums are built from the label texts, so the order counts: 0 and 1 before 3, then 2 and 3
    // before 4. With 500 received, 200 owed and 300 paid out, label 3 shows 700 and label 4 shows
    // 400.
    LCalc(3)->setText(platform::money::text(totalOfShown(LCalc(0)->text()) + totalOfShown(LCalc(1)->text())));
    showStored(LCalc(2), stats->payments);
    LCalc(4)->setText(platform::money::text(totalOfShown(LCalc(3)->text()) - totalOfShown(LCalc(2)->text())));
    m_chart->setFigures(*months);
}

void Frm_Calc::toolbarCommand(const QString &key)
{
    m_namesPicker->hide();
    m_beanPicker->hide();
    if (key == u"Close"_s) {
        close();
    } else if (key == u"Calc"_s) {
        startCalculator();
    } else if (key == u"find"_s) {
        // The search offered depends on the tab: FrmFindCalc for the entries, Frm_Date_Calc for
        // the payments, none for the income. Each dialog gets this window by reference and is gone
        // before the function returns.
        if (SSTab1->currentIndex() == 2) {
            FrmFindCalc dialog(m_services, *this);
            dialog.exec();
        } else if (SSTab1->currentIndex() == 1) {
            Frm_Date_Calc dialog(m_services, *this);
            dialog.exec();
        }
    }
}

void Frm_Calc::startCalculator()
{
    // This dialog is modal and would block a separate window; as its child, the suite's calculator
    // can still be used.
    if (!startDesktopCalculator(m_services, this))
        openSuiteCalculator(m_services, this);
}

void Frm_Calc::updatePaymentKey()
{
    // Emptied when there is no current payment, so that no id of an earlier row stays behind.
    TxtidMd->setText(DatMd->hasCurrentRow() ? DatMd->value(u"id"_s).toString() : QString());
}

void Frm_Calc::guardCells(platform::BoundGrid *grid)
{
    // A refused row is dropped silently, as Esc would; the other rows stay.
    grid->setRefusalHandler([](const DbError &) { return platform::BoundGrid::CancelEdit; });
    // Another workstation's change to the same cell is asked about, never
    // dropped or written over silently.
    platform::askAboutEditConflicts(*grid, m_services, u"Kalvaro"_s);
    // An amount or a date the store would refuse is undone in its cell at
    // once, so that the rest of the row is kept.
    connect(grid->source()->model(), &QAbstractItemModel::dataChanged, grid,
            [grid](const QModelIndex &from, const QModelIndex &to) {
                // Only a change of a single cell is checked; a signal covering several cells
                // passes.
                if (from != to)
                    return;
                RecordSource *source = grid->source();
                const QString column = source->columns().value(from.column());
                const QString type = source->columnType(column);
                const QVariant value = source->value(column);
                // Only text that is not blank needs checking. Values of another type and emptied
                // cells are left as they are.
                if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
                    return;
                const bool valid = type == u"currency"_s ? platform::money::parse(value.toString()).has_value()
                    : type == u"date"_s                  ? platform::dates::parseDate(value.toString()).has_value()
                                                         : true;
                if (valid)
                    return;
                // An unreadable amount typed over a stored 50 turns back into 50; in a row still
                // being added there is no stored value, so the cell becomes null.
                source->setValue(column,
                                 source->isAdding() ? QVariant() : source->storedValue(source->currentRow(), column));
                grid->viewport()->update();
            });
}

// A date counts as present when it can be read in its stored form or as typed text. Anything else,
// unreadable text included, is replaced by today's date.
void Frm_Calc::fillDateIfEmpty(platform::BoundGrid *grid, int row)
{
    auto *model = grid->model();
    const QModelIndex date = model->index(row, grid->columnOf(u"dat"_s));
    const QVariant v = model->data(date, Qt::EditRole);
    if (platform::dates::fromStored(v) || platform::dates::parseDate(v.toString()))
        return;
    model->setData(date, platform::dates::shortDateText(m_services.clock.today()));
}

// Sets up the pickers' lists and handlers but not the columns they serve: these are looked up by
// name, which servePickerColumns does once the tables have been read.
void Frm_Calc::buildPickers()
{
    guardCells(DBGrid1);
    guardCells(DBGrid2);

    m_namesPicker = new platform::CellPicker(DBGrid1, DatPerson, this);
    m_namesPicker->list()->setObjectName(u"DBG1"_s);
    m_namesPicker->button()->setObjectName(u"Com1"_s);
    m_namesPicker->setListSizeTwips(1880, 2400);
    m_namesPicker->setListShaper([](platform::BoundGrid *list) {
        for (int c = 0; c < list->model()->columnCount(); ++c)
            list->setColumnHidden(c, c != list->columnOf(u"names"_s));
        list->shapeColumn(u"names"_s, 1400, u"الاســم"_s);
    });
    // A picked name dates a row that has no date yet.
    m_namesPicker->setPickHandler([this](int listRow, const QModelIndex &cell) {
        // The name is copied first; the date follows only when the cell is in a column this picker
        // serves.
        m_namesPicker->copyIntoCell(listRow, cell);
        if (m_namesPicker->serves(cell.column()))
            fillDateIfEmpty(DBGrid1, cell.row());
    });

    // Unlike the other two pickers, this one is given no pick handler here, so choosing a
    // statement for an entry does not fill in the date.
    m_beanPicker = new platform::CellPicker(DBGrid1, Dat_Dbg2, this);
    m_beanPicker->list()->setObjectName(u"DBG2"_s);
    m_beanPicker->button()->setObjectName(u"Com2"_s);
    m_beanPicker->setListSizeTwips(1680, 2400);
    m_beanPicker->setListEditable(true);
    m_beanPicker->setListShaper([](platform::BoundGrid *list) { list->shapeColumn(u"Bean"_s, 1400, u"البيـــان"_s); });

    m_paymentBeanPicker = new platform::CellPicker(DBGrid2, Dat_Dbg3, this);
    // The lists are read when they open, long after openLedger, so their errors are led to failed
    // as well and close the window.
    for (platform::RecordSource *list : {DatPerson, Dat_Dbg2, Dat_Dbg3})
        reportFailedReads(list, this, [this](const DbError &e) { failed(e); });
    m_paymentBeanPicker->list()->setObjectName(u"DBG3"_s);
    m_paymentBeanPicker->button()->setObjectName(u"Com3"_s);
    m_paymentBeanPicker->setListSizeTwips(2740, 2400);
    m_paymentBeanPicker->setListEditable(true);
    m_paymentBeanPicker->setListShaper(
        [](platform::BoundGrid *list) { list->shapeColumn(u"Bean"_s, 2400, u"البيــان"_s); });
    m_paymentBeanPicker->setPickHandler([this](int listRow, const QModelIndex &cell) {
        m_paymentBeanPicker->copyIntoCell(listRow, cell);
        if (m_paymentBeanPicker->serves(cell.column()))
            fillDateIfEmpty(DBGrid2, cell.row());
    });

    // Enter closes the lists of its grid; scrolling the payments closes
    // the accounts' too.
    connect(DBGrid1, &platform::BoundGrid::enterPressed, this, [this] {
        m_namesPicker->hideList();
        m_beanPicker->hideList();
    });
    connect(DBGrid2, &platform::BoundGrid::enterPressed, this, [this] { m_paymentBeanPicker->hideList(); });
    connect(DBGrid2, &platform::BoundGrid::scrolled, this, [this] {
        m_namesPicker->hide();
        m_beanPicker->hide();
    });
}

// Runs after each formatting of the payments grid, but the flag lets it work once; otherwise each
// requery would add the same columns again. The positions found on that first call stay in use.
void Frm_Calc::servePickerColumns()
{
    if (m_pickersServe)
        return;
    m_pickersServe = true;
    m_namesPicker->addColumn(DBGrid1->columnOf(u"names"_s), u"names"_s);
    m_beanPicker->addColumn(DBGrid1->columnOf(u"bean"_s), u"Bean"_s);
    m_paymentBeanPicker->addColumn(DBGrid2->columnOf(u"bean"_s), u"Bean"_s);
}

// Accepting, rejecting and closing a QDialog all come through here, so pending rows are stored
// whichever way the window is left. This happens before QDialog::done ends the dialog.
void Frm_Calc::done(int result)
{
    m_namesPicker->hide();
    m_beanPicker->hide();
    m_paymentBeanPicker->hide();
    // A row typed and not yet left is in the table when the window closes.
    // A value the store refuses is dropped silently, as when leaving the row;
    // after an error of the file nothing more is tried.
    if (!m_failed) {
        for (platform::BoundGrid *grid : {DBGrid1, DBGrid2}) {
            if (grid)
                grid->storePending();
        }
    }
    QDialog::done(result);
}

// Only the first error is reported. The flag is set before the message, so errors that arise while
// it is open stay silent, and done then stores no pending rows.
void Frm_Calc::failed(const DbError &error)
{
    if (m_failed)
        return;
    m_failed = true;
    showDatabaseError(m_services, error, AfterError::WindowCloses, this);
    // Queued, so that the function that met the error can return before the window closes.
    QTimer::singleShot(0, this, &QDialog::reject);
}

} // namespace clinic
