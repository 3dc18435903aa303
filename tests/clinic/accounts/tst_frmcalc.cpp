#include "button/orinloader.h"
#include "clinic/accounts/frm_calc.h"
#include "clinic/accounts/frm_date_calc.h"
#include "clinic/accounts/frmfindcalc.h"
#include "clinic/accounts/incomechart.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/money.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using clinic::Frm_Calc;
using clinic::accounts::AccountSearch;
using platform::Message;
using platform::testing::Columns;
using platform::testing::headings;
using platform::testing::typeInto;

class TestFrmCalc : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    AccountSearch m_search; // the program's run
    std::unique_ptr<Frm_Calc> m_w;
    platform::Database m_db; // a second connection, to see what is stored

    void withButtonLibrary()
    {
        const QString lib = orin::controlLibraryFileName();
        QVERIFY(QFile::link(QDir(qEnvironmentVariable("SUITE_BIN")).filePath(lib), m_t->file(lib)));
    }
    void openWindow()
    {
        m_w = std::make_unique<Frm_Calc>(m_t->services(), m_search);
        QVERIFY(m_w->openLedger());
        m_w->show();
    }
    template<class T = QWidget> T *control(const QString &name) const
    {
        return platform::testing::findControl<T>(m_w.get(), name);
    }
    QString shown(int index) const { return m_w->LCalc(index)->text(); }
    void entry(const QString &name, const QString &date, const QString &received, const QString &owed)
    {
        const auto units = [](const QString &a) -> QVariant {
            return a.isEmpty() ? QVariant() : QVariant(qlonglong(*platform::money::parse(a)));
        };
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Calc\" (names, dat, \"Mk\", bake) VALUES (?, ?, ?, ?)"_s,
                     {name, date, units(received), units(owed)});
    }
    void payment(const QString &date, const QString &amount, const QString &bean = {})
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_calc_visit (dat, almd, bean) VALUES (?, ?, ?)"_s,
                     {date, qlonglong(*platform::money::parse(amount)), bean});
    }
    void person(int id, const QString &name)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s, {id, name});
    }
    void clickButton(const QString &name)
    {
        platform::testing::clickControl(m_w.get(), name);
        QCoreApplication::processEvents();
    }
    int column(platform::RecordSource *s, const QString &name) { return int(s->columns().indexOf(name)); }
    // Types into cells of a grid row and leaves the row, as the grid does.
    void typeRow(platform::BoundGrid *grid, int row, const QList<std::pair<QString, QString>> &cells)
    {
        auto *model = grid->model();
        for (const auto &[col, text] : cells)
            QVERIFY(model->setData(model->index(row, column(grid->source(), col)), text));
        QVERIFY(grid->source()->update());
        QCoreApplication::processEvents();
    }
    // Runs `inside` on the modal dialog that `open` shows, then closes it.
    template<class Dialog>
    bool whileModal(const std::function<void()> &open, const std::function<void(Dialog *)> &inside)
    {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!d || static_cast<QWidget *>(d) == m_w.get())
                return;
            seen = true;
            inside(d);
            if (d->isVisible())
                d->reject();
        });
        open();
        QCoreApplication::processEvents();
        return seen;
    }
    void find() { m_w->findChild<QAction *>(u"find"_s)->trigger(); }
    void setPeriod(QLineEdit *s, QLineEdit *e, const QString &from, const QString &to)
    {
        s->setText(from);
        e->setText(to);
    }

    // Double-clicks the list row holding `text` in the list's column.
    void pickFromList(platform::CellPicker *picker, const QString &column, const QString &text)
    {
        platform::BoundGrid *list = picker->list();
        QVERIFY(list->isVisible());
        const int c = list->columnOf(column);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            if (list->model()->index(r, c).data().toString() == text)
                row = r;
        }
        QVERIFY2(row >= 0, qPrintable(text));
        platform::testing::doubleClickCell(list, list->model()->index(row, c));
        QCoreApplication::processEvents();
    }
    void goToCell(platform::BoundGrid *grid, int row, const QString &column)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOf(column)));
        QCoreApplication::processEvents();
    }
    QString cellText(platform::BoundGrid *grid, int row, const QString &column)
    {
        return grid->model()->index(row, grid->columnOf(column)).data().toString();
    }

private slots:
    void initTestCase() { platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s); }
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_search = {};
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_t->services())));
    }
    void cleanup()
    {
        m_w.reset();
        m_db.close();
        m_t.reset();
    }

    void opensOnTheEntriesOfAnEmptyLedger()
    {
        withButtonLibrary();
        openWindow();
        QCOMPARE(m_w->windowTitle(), u"برنامج محاسبة العيادة"_s);
        auto *tabs = control<QTabWidget>(u"SSTab1"_s);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), u"دخل العيادة"_s);
        QCOMPARE(tabs->tabText(1), u"مدفوعات العيادة"_s);
        QCOMPARE(tabs->tabText(2), u"محاسبة المرضى"_s);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(m_w->DatMk->rowCount(), 0);
        QCOMPARE(shown(5), QString());
        QCOMPARE(shown(6), QString());
        QCOMPARE(shown(9), u"0"_s);
        QVERIFY(orin::controlOf(control(u"Command3"_s)));
        QVERIFY(orin::controlOf(control(u"Command4"_s)));
        QVERIFY(orin::controlOf(control(u"Command1"_s)));
        QVERIFY(m_t->messages.shown().isEmpty());
        // The pickers are at today; the period boxes wait for tab 0.
        QCOMPARE(control<QDateEdit>(u"DtpS"_s)->date(), m_t->clock.today());
        QVERIFY(m_w->TDateS->text().isEmpty());
    }

    void gridColumnsAreShapedAfterEveryRequery()
    {
        withButtonLibrary();
        openWindow();
        const auto check = [this] {
            QCOMPARE(headings(m_w->DBGrid1, Columns::Shown),
                     (QStringList{u"البيان"_s, u"التاريخ"_s, u"الباقي"_s, u"المقبوض"_s, u"الاسم"_s}));
            QVERIFY(m_w->DBGrid1->isColumnHidden(column(m_w->DatMk, u"id"_s)));
        };
        check();
        m_w->SearchEntriesBetween({2004, 1, 1}, {2004, 12, 31});
        check();
        m_w->SSTab1->setCurrentIndex(1);
        QCOMPARE(headings(m_w->DBGrid2, Columns::Shown), (QStringList{u"المدفوع"_s, u"التاريخ"_s, u"البيان"_s}));
    }

    void totalsOfTheEntries()
    {
        withButtonLibrary();
        entry(u"أحمد علي"_s, u"2004-03-01"_s, u"100"_s, u"50"_s);
        entry(u"سامي"_s, u"2004-03-02"_s, u"30"_s, u"0"_s);
        openWindow();
        QCOMPARE(shown(5), u"130"_s);
        QCOMPARE(shown(6), u"50"_s);
        QCOMPARE(shown(9), u"180"_s);
    }

    // Two amounts accepted one by one sum past 64 bits: the ledger still
    // opens, every time, with the exact totals, so the rows can be mended.
    void largeAmountsKeepTheLedgerOpenAndExact()
    {
        withButtonLibrary();
        entry(u"أ"_s, u"2004-03-04"_s, u"123456789012345"_s, u"153.3"_s);
        entry(u"ب"_s, u"2004-03-04"_s, u"900000000000000"_s, QString());
        payment(u"2004-03-04"_s, u"922337203685477.5807"_s);
        payment(u"2004-03-04"_s, u"922337203685477.5807"_s);
        for (int opening = 0; opening < 2; ++opening) {
            openWindow();
            QCOMPARE(shown(5), u"1023456789012345"_s);
            QCOMPARE(shown(6), u"153.3"_s);
            QCOMPARE(shown(9), u"1023456789012498.3"_s);
            m_w->SSTab1->setCurrentIndex(1);
            QCOMPARE(shown(12), u"1844674407370955.1614"_s);
            m_w->SSTab1->setCurrentIndex(0);
            setPeriod(m_w->TDateS, m_w->TdateE, u"04/03/2004"_s, u"04/03/2004"_s);
            clickButton(u"Command1"_s);
            QCOMPARE(shown(0), u"1023456789012345"_s);
            QCOMPARE(shown(3), u"1023456789012498.3"_s);
            QCOMPARE(shown(2), u"1844674407370955.1614"_s);
            QCOMPARE(shown(4), u"-821217618358456.8614"_s);
            QCOMPARE(m_w->chart()->incomeBars(), QList<double>{1023456789012498.3});
            QVERIFY(m_w->isVisible());
            QCOMPARE(m_t->messages.shown().size(), 0);
            m_w.reset();
        }
    }

    // A ledger that cannot read its table closes; the program goes on, and
    // the message says so rather than that the program ends.
    void aFailedReadClosesTheLedgerOnly()
    {
        withButtonLibrary();
        openWindow();
        QVERIFY_EXEC(m_db, u"DROP TABLE tab_calc_visit"_s);
        m_w->SSTab1->setCurrentIndex(1);
        QTRY_VERIFY(!m_w->isVisible());
        QCOMPARE(m_t->messages.shown().size(), 1);
        const QString text = m_t->messages.shown().constFirst().text;
        QVERIFY2(text.endsWith(u"ستغلق هذه النافذة الآن."_s), qPrintable(text));
        QVERIFY(!text.contains(u"سيغلق البرنامج"_s));
    }

    void typedDecimalsAreStoredAndSummedExactly()
    {
        withButtonLibrary();
        openWindow();
        const int newRow = m_w->DBGrid1->model()->rowCount() - 1;
        typeRow(m_w->DBGrid1, newRow, {{u"Mk"_s, u"0.1"_s}, {u"bake"_s, u"٠٫٥"_s}, {u"dat"_s, u"14/03/2026"_s}});
        typeRow(m_w->DBGrid1, newRow + 1, {{u"Mk"_s, u"0.2"_s}, {u"names"_s, u"O'Brien 100%"_s}});
        // Stored rows bring the totals along.
        QTRY_COMPARE(shown(5), u"0.3"_s);
        QCOMPARE(shown(6), u"0.5"_s);
        QCOMPARE(shown(9), u"0.8"_s);
        // Whole ten-thousandths, as the engine's whole numbers.
        const QString kind = platform::testing::onServer() ? u"pg_typeof(\"Mk\")::text"_s : u"typeof(\"Mk\")"_s;
        QCOMPARE(m_db.scalar(u"SELECT "_s + kind
                             + u" || ':' || \"Mk\" || ':' || dat FROM \"Tab_Calc\" WHERE \"Mk\" = 1000"_s)
                     .toString(),
                 (platform::testing::onServer() ? u"suite_currency"_s : u"integer"_s) + u":1000:2026-03-14"_s);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"Tab_Calc\" WHERE names = ?"_s, {u"O'Brien 100%"_s}).toInt(), 1);
        QCOMPARE(m_w->DBGrid1->model()->index(0, column(m_w->DatMk, u"bake"_s)).data().toString(), u"0.5"_s);
    }

    void aRefusedAmountCancelsTheEditSilently()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-03-01"_s, u"10"_s, u"0"_s);
        entry(u"b"_s, u"2004-03-02"_s, u"20"_s, u"0"_s);
        openWindow();
        typeRow(m_w->DBGrid1, 1, {{u"Mk"_s, u"عشرون"_s}});
        typeRow(m_w->DBGrid1, 0, {{u"dat"_s, u"31/02/2004"_s}});
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(m_db.scalar(u"SELECT group_concat(names || \"Mk\" || dat, ',') FROM (SELECT names, \"Mk\", dat FROM "
                             u"\"Tab_Calc\" "
                             "ORDER BY \"_rid\") AS o"_s)
                     .toString(),
                 u"a100000"
                 "2004-03-01,b200000"
                 "2004-03-02"_s);
        QCOMPARE(m_w->DBGrid1->model()->index(1, column(m_w->DatMk, u"Mk"_s)).data().toString(), u"20"_s);
        QCOMPARE(m_w->DatMk->rowCount(), 2);
    }

    void nameSearchListsNamesBeginningWithTheText()
    {
        withButtonLibrary();
        entry(u"محمد أحمد"_s, u"2004-01-01"_s, u"1"_s, u"0"_s);
        entry(u"أحمد علي"_s, u"2004-01-02"_s, u"2"_s, u"1"_s);
        entry(u"أحمد حسن"_s, u"2004-01-03"_s, u"4"_s, u"0"_s);
        openWindow();
        const bool seen = whileModal<clinic::FrmFindCalc>([this] { find(); },
                                                          [this](clinic::FrmFindCalc *d) {
                                                              QVERIFY(d->Option1->isChecked());
                                                              QVERIFY(!d->TxtFind->isHidden());
                                                              QVERIFY(d->TxtS->isHidden() && d->TxtE->isHidden());
                                                              d->TxtFind->setText(u"أحمد"_s);
                                                              d->Command1->click();
                                                              QVERIFY(!d->isVisible()); // found: the dialog closes
                                                          });
        QVERIFY(seen);
        QCOMPARE(m_search.NumberFind, AccountSearch::NameSearch);
        QStringList names;
        for (int r = 0; r < m_w->DatMk->rowCount(); ++r)
            names << m_w->DatMk->storedValue(r, u"names"_s).toString();
        QCOMPARE(names, (QStringList{u"أحمد حسن"_s, u"أحمد علي"_s}));
        QCOMPARE(shown(5), u"6"_s);
        QCOMPARE(shown(9), u"7"_s);

        // Mode 1: "..." sums the selected patient while the grid keeps everyone found.
        QVERIFY(m_w->DatMk->moveTo(1));
        clickButton(u"Command3"_s);
        QCOMPARE(shown(5), u"2"_s);
        QCOMPARE(shown(6), u"1"_s);
        QCOMPARE(shown(9), u"3"_s);
        QCOMPARE(m_w->DatMk->rowCount(), 2);
    }

    void aNameSearchWithoutMatchKeepsTheDialogOpen()
    {
        withButtonLibrary();
        entry(u"سامي"_s, u"2004-01-01"_s, u"1"_s, u"0"_s);
        openWindow();
        whileModal<clinic::FrmFindCalc>([this] { find(); },
                                        [this](clinic::FrmFindCalc *d) {
                                            d->TxtFind->setText(u"زيد%"_s);
                                            d->Command1->click();
                                            QVERIFY(d->isVisible());
                                            QCOMPARE(d->focusWidget(), d->TxtFind);
                                        });
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"المطلوب البحث عنه غير موجود"_s);
        QCOMPARE(m_t->messages.last().title, u"نتيجة البحث"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Information);
        QCOMPARE(m_w->DatMk->rowCount(), 0);
        QCOMPARE(m_search.NumberFind, AccountSearch::NameSearch);
        QCOMPARE(shown(9), u"0"_s);
    }

    void anEmptyNameOnlyTakesTheFocus()
    {
        withButtonLibrary();
        openWindow();
        whileModal<clinic::FrmFindCalc>([this] { find(); },
                                        [this](clinic::FrmFindCalc *d) {
                                            d->Command1->click();
                                            QVERIFY(d->isVisible());
                                        });
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(m_search.NumberFind, AccountSearch::NoSearch);
    }

    void dateSearchChecksInOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("focus");
        QTest::newRow("start empty") << QString() << QString() << u"أدخل التاريخ الافتتاحي"_s << u"التاريخ الافتتاحي"_s
                                     << u"TxtS"_s;
        QTest::newRow("end empty") << u"x"_s << QString() << u"أدخل التاريخ النهائي"_s << u"التاريخ النهائي"_s
                                   << u"TxtE"_s;
        QTest::newRow("start no date") << u"x"_s << u"y"_s << u"هناك خطأ في القيمة المدخلة في التاريخ  الابتدائي"_s
                                       << u"تنبيه"_s << u"TxtS"_s;
        QTest::newRow("end no date") << u"01/01/2004"_s << u"y"_s << u"هناك خطأ في القيمة المدخلة في التاريخ النهائي"_s
                                     << u"تنبيه"_s << u"TxtE"_s;
        QTest::newRow("end before start")
            << u"05/03/2004"_s << u"04/03/2004"_s
            << u"يجب ان يكون التاريخ النهائي أكبر  من أو يساوي التاريخ الافتتاحي"_s << u"تنبيه"_s << u"TxtE"_s;
    }
    void dateSearchChecksInOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        withButtonLibrary();
        openWindow();
        whileModal<clinic::FrmFindCalc>([this] { find(); },
                                        [&](clinic::FrmFindCalc *d) {
                                            d->Option2->click();
                                            QVERIFY(d->TxtFind->isHidden() && !d->TxtS->isHidden());
                                            setPeriod(d->TxtS, d->TxtE, from, to);
                                            d->Command1->click();
                                            QVERIFY(d->isVisible());
                                            QCOMPARE(d->focusWidget()->objectName(), focus);
                                        });
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, title);
        QCOMPARE(m_search.NumberFind, AccountSearch::NoSearch);
    }

    void aDateSearchStaysOpenAndIsKeptForTheRun()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-01-14"_s, u"1"_s, u"0"_s);
        entry(u"b"_s, u"2004-01-15"_s, u"2"_s, u"0"_s);
        entry(u"c"_s, u"2004-02-01"_s, u"4"_s, u"1"_s);
        openWindow();
        whileModal<clinic::FrmFindCalc>([this] { find(); },
                                        [this](clinic::FrmFindCalc *d) {
                                            // Opening starts at today.
                                            QCOMPARE(d->TxtS->text(), u"14/03/2026"_s);
                                            d->Option2->click();
                                            setPeriod(d->TxtS, d->TxtE, u"15/01/2004"_s, u"01/02/2004"_s);
                                            d->Command1->click();
                                            QVERIFY(d->isVisible());
                                            QCOMPARE(m_w->DatMk->rowCount(), 2);
                                        });
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(m_search.NumberFind, AccountSearch::EntriesPeriod);
        QCOMPARE(m_search.DateS, QDate(2004, 1, 15));
        QCOMPARE(m_search.DateE, QDate(2004, 2, 1));
        QCOMPARE(shown(9), u"7"_s);

        // A new opening shows everything again, but "..." still works by mode 2.
        m_w.reset();
        openWindow();
        QCOMPARE(m_w->DatMk->rowCount(), 3);
        QCOMPARE(shown(9), u"8"_s);
        clickButton(u"Command3"_s);
        QCOMPARE(m_w->DatMk->rowCount(), 2);
        QCOMPARE(shown(9), u"7"_s);
    }

    void paymentsSearchAndTheTabShownAgain()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-03-05"_s, u"10"_s, u"5"_s);
        entry(u"b"_s, u"2005-03-05"_s, u"20"_s, u"0"_s);
        payment(u"2004-03-01"_s, u"100"_s);
        payment(u"2004-03-10"_s, u"0.25"_s);
        payment(u"2004-04-01"_s, u"7"_s);
        openWindow();
        m_w->SSTab1->setCurrentIndex(1);
        QCOMPARE(m_w->DatMd->rowCount(), 3);
        QCOMPARE(shown(12), u"107.25"_s);
        whileModal<clinic::Frm_Date_Calc>([this] { find(); },
                                          [this](clinic::Frm_Date_Calc *d) {
                                              QCOMPARE(d->TxtS->text(), u"14/03/2026"_s);
                                              setPeriod(d->TxtS, d->TxtE, u"01/03/2004"_s, u"10/03/2004"_s);
                                              d->ComOk->click();
                                              QVERIFY(!d->isVisible());
                                          });
        QCOMPARE(m_search.NumberFind, AccountSearch::PaymentsPeriod);
        QCOMPARE(m_w->DatMd->rowCount(), 2);
        QCOMPARE(shown(12), u"100.25"_s);
        QCOMPARE(m_w->TxtidMd->text(), m_w->DatMd->storedValue(0, u"id"_s).toString());

        // "..." on the payments tab lists the same period again (mode 3).
        payment(u"2004-03-05"_s, u"1"_s);
        clickButton(u"Command4"_s);
        QCOMPARE(m_w->DatMd->rowCount(), 3);
        QCOMPARE(shown(12), u"101.25"_s);

        // Mode 3 and "..." on the accounts tab: every entry.
        m_w->SSTab1->setCurrentIndex(2);
        m_w->SearchEntriesBetween({2004, 1, 1}, {2004, 12, 31});
        m_search.NumberFind = AccountSearch::PaymentsPeriod;
        clickButton(u"Command3"_s);
        QCOMPARE(shown(9), u"35"_s);
        QCOMPARE(m_w->DatMk->rowCount(), 1); // the grid keeps what it showed

        // Back on the payments tab: all payments again, the mode stays 3.
        m_w->SSTab1->setCurrentIndex(1);
        QCOMPARE(m_w->DatMd->rowCount(), 4);
        QCOMPARE(shown(12), u"108.25"_s);
        QCOMPARE(m_search.NumberFind, AccountSearch::PaymentsPeriod);
    }

    void aPaymentsSearchBackwardsListsNothing()
    {
        withButtonLibrary();
        payment(u"2004-03-05"_s, u"100"_s);
        openWindow();
        m_w->SSTab1->setCurrentIndex(1);
        whileModal<clinic::Frm_Date_Calc>([this] { find(); },
                                          [this](clinic::Frm_Date_Calc *d) {
                                              setPeriod(d->TxtS, d->TxtE, u"10/03/2004"_s, u"01/03/2004"_s);
                                              d->ComOk->click();
                                              QVERIFY(!d->isVisible());
                                          });
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(m_w->DatMd->rowCount(), 0);
        QCOMPARE(shown(12), QString());
        QCOMPARE(m_w->TxtidMd->text(), QString());
    }

    void paymentsDialogChecks_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("start empty") << QString() << u"01/01/2004"_s << u"يرجى إدخال التاريخ الافتتاحي"_s << u"تنبيه"_s;
        QTest::newRow("end empty") << u"01/01/2004"_s << QString() << u"يرجى إدخال التاريخ النهائي"_s << u"تنبه"_s;
        QTest::newRow("start no date") << u"1/13/2004"_s << u"x"_s << u"القيمة المدخلة في التاريخ الافتتاحي غير صحيحة"_s
                                       << u"تنبيه"_s;
        QTest::newRow("end no date") << u"01/01/2004"_s << u"x"_s << u"القيمة المدخلة في التاريخ الختامي غير صحيحة"_s
                                     << u"تنبيه"_s;
    }
    void paymentsDialogChecks()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QString, title);
        withButtonLibrary();
        openWindow();
        m_w->SSTab1->setCurrentIndex(1);
        whileModal<clinic::Frm_Date_Calc>([this] { find(); },
                                          [&](clinic::Frm_Date_Calc *d) {
                                              setPeriod(d->TxtS, d->TxtE, from, to);
                                              d->ComOk->click();
                                              QVERIFY(d->isVisible());
                                          });
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, title);
        QCOMPARE(m_search.NumberFind, AccountSearch::NoSearch);
    }

    void findOnTheIncomeTabDoesNothing()
    {
        withButtonLibrary();
        openWindow();
        m_w->SSTab1->setCurrentIndex(0);
        const bool seen = whileModal<QDialog>([this] { find(); }, [](QDialog *) {});
        QVERIFY(!seen);
        QVERIFY(m_t->messages.shown().isEmpty());
    }

    void incomeStatisticsOfAPeriod()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-03-04"_s, u"100"_s, u"50"_s);
        entry(u"b"_s, u"2004-03-04"_s, u"30"_s, u"0"_s);
        entry(u"c"_s, u"2026-03-14"_s, u"9"_s, u"0"_s);
        payment(u"2004-03-04"_s, u"200"_s);
        openWindow();
        m_w->SSTab1->setCurrentIndex(0);
        // Showing the tab puts today into both boxes and computes at once.
        QCOMPARE(m_w->TDateS->text(), u"14/03/2026"_s);
        QCOMPARE(m_w->TdateE->text(), u"14/03/2026"_s);
        QCOMPARE(shown(0), u"9"_s);
        QCOMPARE(shown(2), QString());
        QCOMPARE(shown(4), u"9"_s);

        setPeriod(m_w->TDateS, m_w->TdateE, u"04/03/2004"_s, u"04/03/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(shown(0), u"130"_s);
        QCOMPARE(shown(1), u"50"_s);
        QCOMPARE(shown(3), u"180"_s);
        QCOMPARE(shown(2), u"200"_s);
        QCOMPARE(shown(4), u"-20"_s);
        QCOMPARE(m_w->chart()->categories(), QStringList{u"آذار"_s});
        QCOMPARE(m_w->chart()->incomeBars(), QList<double>{180});
        QCOMPARE(m_w->chart()->paymentBars(), QList<double>{200});
        QVERIFY(m_t->messages.shown().isEmpty());

        // Every month of the period, in order, empty months included.
        setPeriod(m_w->TDateS, m_w->TdateE, u"15/02/2004"_s, u"10/04/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(m_w->chart()->categories(), (QStringList{u"شباط"_s, u"آذار"_s, u"نيسان"_s}));
        QCOMPARE(m_w->chart()->incomeBars(), (QList<double>{0, 180, 0}));
        QCOMPARE(m_w->chart()->paymentBars(), (QList<double>{0, 200, 0}));
    }

    // Small amounts get the decimals their axis needs; a year's months are
    // numbered rather than named, so that no label is cut to "...".
    void theChartsAxesStayReadable()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-03-04"_s, u"0.5"_s, u"0.25"_s);
        entry(u"b"_s, u"2004-07-04"_s, u"0.25"_s, QString());
        openWindow();
        m_w->SSTab1->setCurrentIndex(0);
        setPeriod(m_w->TDateS, m_w->TdateE, u"04/03/2004"_s, u"04/03/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(m_w->chart()->categories(), QStringList{u"آذار"_s});
        QCOMPARE(m_w->chart()->valueLabelFormat(), u"%.1f"_s);
        setPeriod(m_w->TDateS, m_w->TdateE, u"01/01/2004"_s, u"31/12/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(m_w->chart()->categories(),
                 (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s,
                              u"12"_s}));
        QCOMPARE(m_w->chart()->incomeBars().at(2), 0.75);
        QCOMPARE(m_w->chart()->incomeBars().at(6), 0.25);
        setPeriod(m_w->TDateS, m_w->TdateE, u"01/11/2003"_s, u"31/05/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(m_w->chart()->categories().first(), u"11/2003"_s);
        QCOMPARE(m_w->chart()->categories().last(), u"5/2004"_s);
        entry(u"c"_s, u"2004-03-05"_s, u"1500"_s, QString());
        setPeriod(m_w->TDateS, m_w->TdateE, u"04/03/2004"_s, u"05/03/2004"_s);
        clickButton(u"Command1"_s);
        QCOMPARE(m_w->chart()->valueLabelFormat(), u"%.0f"_s);
    }

    void incomeChecksKeepTheFigures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("both empty") << QString() << QString() << u"لم تقم بإدخال المجال التاريخي"_s << u"TdateE"_s;
        QTest::newRow("start empty") << QString() << u"01/01/2004"_s << u"لم تقم بإدخال المجال التاريخي"_s
                                     << u"TDateS"_s;
        QTest::newRow("start no date") << u"x"_s << u"01/01/2004"_s << u"التاريخ الافتتاحي غير صحيح"_s << u"TDateS"_s;
        QTest::newRow("end no date") << u"01/01/2004"_s << u"x"_s << u"التاريخ الختامي غير صحيح"_s << u"TdateE"_s;
        QTest::newRow("start after end") << u"05/03/2004"_s << u"04/03/2004"_s
                                         << u"يجب ان يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s
                                         << u"TDateS"_s;
    }
    void incomeChecksKeepTheFigures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        withButtonLibrary();
        entry(u"c"_s, u"2026-03-14"_s, u"9"_s, u"0"_s);
        openWindow();
        m_w->SSTab1->setCurrentIndex(0);
        QCOMPARE(shown(3), u"9"_s);
        setPeriod(m_w->TDateS, m_w->TdateE, from, to);
        clickButton(u"Command1"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, u"تنبيه"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QVERIFY(m_t->messages.last().alignRight);
        QCOMPARE(m_w->focusWidget()->objectName(), focus);
        QCOMPARE(shown(3), u"9"_s);
        // The chart still shows the period the figures are of.
        QCOMPARE(m_w->chart()->categories(), QStringList{u"آذار"_s});
        QCOMPARE(m_w->chart()->incomeBars(), QList<double>{9});
    }

    void calendarPickersWriteTheirDate()
    {
        withButtonLibrary();
        openWindow();
        auto *picker = control<QDateEdit>(u"DtpE"_s);
        picker->setDate({2004, 2, 29});
        emit picker->calendarWidget()->clicked(picker->date());
        QCOMPARE(m_w->TdateE->text(), u"29/02/2004"_s);
    }

    void calcStartsTheChosenOrADesktopCalculator()
    {
        withButtonLibrary();
        openWindow();
        const QByteArray path = qgetenv("PATH");
        // A folder on the path with one desktop calculator in it.
        QDir(m_t->folder()).mkdir(u"bin"_s);
        QFile fake(m_t->file(u"bin/galculator"_s));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_t->file(u"bin"_s)));
        m_w->findChild<QAction *>(u"Calc"_s)->trigger();
        QCOMPARE(m_t->launcher.started, QStringList{m_t->file(u"bin/galculator"_s)});

        m_t->settings.setValue(u"Tools"_s, u"Calculator"_s, u"speedcrunch"_s);
        m_w->findChild<QAction *>(u"Calc"_s)->trigger();
        QCOMPARE(m_t->launcher.started.last(), u"speedcrunch"_s);

        // Nothing starts: the suite's own calculator opens.
        m_t->launcher.succeeds = false;
        m_w->findChild<QAction *>(u"Calc"_s)->trigger();
        qputenv("PATH", path);
        QWidget *own = m_w->findChild<QWidget *>(u"FrmCalculator"_s);
        QVERIFY(own);
        QVERIFY(own->isVisible());
        QVERIFY(own->isWindow());
    }

    void withoutTheButtonLibraryTheWindowStillWorks()
    {
        entry(u"a"_s, u"2004-03-04"_s, u"100"_s, u"50"_s);
        openWindow();
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY(m_t->messages.last().text.contains(u"Orin_vasko"_s));
        QVERIFY(qobject_cast<QPushButton *>(control(u"Command3"_s)));
        entry(u"b"_s, u"2004-03-04"_s, u"1"_s, u"0"_s);
        clickButton(u"Command3"_s);
        QCOMPARE(shown(9), u"151"_s);
    }

    // The main window opens the ledger modally; the search mode handed to it
    // outlives every opening.
    void theMainWindowOpensTheLedgerWithTheRunsSearch()
    {
        withButtonLibrary();
        entry(u"a"_s, u"2004-01-15"_s, u"1"_s, u"0"_s);
        clinic::FrmPerson main(m_t->services());
        main.setAccountSearch(&m_search);
        QVERIFY(main.openRegister());
        main.show();
        QAction *open = main.findChild<QAction *>(u"Mnu_Calc_Now"_s);
        QVERIFY(open);
        bool seen = whileModal<Frm_Calc>([&] { open->trigger(); },
                                         [](Frm_Calc *w) {
                                             QCOMPARE(w->SSTab1->currentIndex(), 2);
                                             w->SearchEntriesBetween({2004, 1, 1}, {2004, 1, 31});
                                             w->close();
                                         });
        QVERIFY(seen);
        QCOMPARE(m_search.NumberFind, AccountSearch::EntriesPeriod);
        // Toolbar button 9 opens it too.
        auto *tool = main.findChild<QWidget *>(u"CmdTol(9)"_s);
        QVERIFY(tool);
        seen = whileModal<Frm_Calc>([&] { QTest::mouseClick(tool, Qt::LeftButton); },
                                    [this](Frm_Calc *w) {
                                        QCOMPARE(&w->search(), &m_search);
                                        QCOMPARE(w->search().DateS, QDate(2004, 1, 1));
                                    });
        QVERIFY(seen);
    }

    void pickingANameDatesOnlyAnUndatedRow()
    {
        withButtonLibrary();
        person(1, u"سامي"_s);
        person(2, u"أحمد علي"_s);
        entry(u"x"_s, u"2004-03-01"_s, u"1"_s, u"0"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Calc\" (names) VALUES ('y')"_s);
        openWindow();
        auto *picker = m_w->namesPicker();
        // The button shows on the name cell only.
        goToCell(m_w->DBGrid1, 1, u"names"_s);
        QVERIFY(picker->button()->isVisible());
        QCOMPARE(picker->button()->objectName(), u"Com1"_s);
        goToCell(m_w->DBGrid1, 1, u"Mk"_s);
        QVERIFY(!picker->button()->isVisible());

        goToCell(m_w->DBGrid1, 1, u"names"_s);
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        QVERIFY(picker->isOpen());
        QCOMPARE(picker->list()->objectName(), u"DBG1"_s);
        // By name, only the names shown under their caption.
        QCOMPARE(picker->list()->model()->headerData(picker->list()->columnOf(u"names"_s), Qt::Horizontal).toString(),
                 u"الاســم"_s);
        QCOMPARE(cellText(picker->list(), 0, u"names"_s), u"أحمد علي"_s);
        pickFromList(picker, u"names"_s, u"سامي"_s);
        QVERIFY(picker->isOpen()); // the list stays open
        QCOMPARE(cellText(m_w->DBGrid1, 1, u"names"_s), u"سامي"_s);
        QCOMPARE(cellText(m_w->DBGrid1, 1, u"dat"_s), u"14/03/2026"_s);

        // A dated row keeps its date.
        goToCell(m_w->DBGrid1, 0, u"names"_s);
        QVERIFY(m_w->DBGrid1->storePending());
        picker->open();
        pickFromList(picker, u"names"_s, u"أحمد علي"_s);
        QVERIFY(m_w->DBGrid1->storePending());
        QCOMPARE(m_db.scalar(u"SELECT names || ' ' || dat FROM \"Tab_Calc\" WHERE \"Mk\" = 10000"_s).toString(),
                 u"أحمد علي 2004-03-01"_s);
        QCOMPARE(m_db.scalar(u"SELECT names || ' ' || dat FROM \"Tab_Calc\" WHERE names = 'سامي'"_s).toString(),
                 u"سامي 2026-03-14"_s);
        QVERIFY(m_t->messages.shown().isEmpty());
    }

    void typingANameMovesTheOpenList()
    {
        withButtonLibrary();
        for (const auto &[id, name] :
             {std::pair{1, u"سامي"_s}, std::pair{2, u"محمد أحمد"_s}, std::pair{3, u"مريم"_s}, std::pair{4, u"أحمد"_s}})
            person(id, name);
        openWindow();
        auto *picker = m_w->namesPicker();
        const int newRow = m_w->DBGrid1->model()->rowCount() - 1;
        goToCell(m_w->DBGrid1, newRow, u"names"_s);
        picker->open();
        m_w->DBGrid1->edit(m_w->DBGrid1->currentIndex());
        QWidget *editor = m_w->DBGrid1->openEditor();
        QVERIFY(editor);
        const auto type = [&](const QString &text) { typeInto(editor, text); };
        type(u"م"_s);
        QCOMPARE(m_w->DatPerson->value(u"names"_s).toString(), u"محمد أحمد"_s);
        type(u"ر"_s);
        QCOMPARE(m_w->DatPerson->value(u"names"_s).toString(), u"مريم"_s);
    }

    void pickingAStatementNeverTouchesTheDate()
    {
        withButtonLibrary();
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Bean_Calc\" (\"Bean\") VALUES ('معاينة'), ('تخطيط')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Calc\" (names) VALUES ('y')"_s);
        openWindow();
        auto *picker = m_w->entryStatementsPicker();
        goToCell(m_w->DBGrid1, 0, u"bean"_s);
        QVERIFY(picker->button()->isVisible());
        QVERIFY(!m_w->namesPicker()->button()->isVisible());
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        QVERIFY(picker->isOpen());
        QCOMPARE(picker->list()->objectName(), u"DBG2"_s);
        pickFromList(picker, u"Bean"_s, u"تخطيط"_s);
        QCOMPARE(cellText(m_w->DBGrid1, 0, u"bean"_s), u"تخطيط"_s);
        QCOMPARE(cellText(m_w->DBGrid1, 0, u"dat"_s), QString());

        // The list takes new texts in place.
        auto *list = picker->list();
        const int newRow = list->model()->rowCount() - 1;
        QVERIFY(list->model()->setData(list->model()->index(newRow, list->columnOf(u"Bean"_s)), u"ضماد"_s));
        QVERIFY(list->storePending());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"Tab_Bean_Calc\" WHERE \"Bean\" = 'ضماد'"_s).toInt(), 1);
        // Every toolbar button closes the accounts' lists.
        m_w->findChild<QAction *>(u"find"_s);
        whileModal<clinic::FrmFindCalc>([this] { find(); }, [](clinic::FrmFindCalc *) {});
        QVERIFY(!picker->isOpen());
        QVERIFY(!picker->button()->isVisible());
    }

    void pickingAPaymentStatementDatesAnUndatedRow()
    {
        withButtonLibrary();
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Bean_Calc1\" (\"Bean\") VALUES ('إيجار')"_s);
        openWindow();
        m_w->SSTab1->setCurrentIndex(1);
        auto *picker = m_w->paymentStatementsPicker();
        goToCell(m_w->DBGrid2, 0, u"bean"_s);
        QTest::mouseClick(picker->button(), Qt::LeftButton);
        QCOMPARE(picker->list()->objectName(), u"DBG3"_s);
        pickFromList(picker, u"Bean"_s, u"إيجار"_s);
        QCOMPARE(cellText(m_w->DBGrid2, 0, u"dat"_s), u"14/03/2026"_s);
        typeRow(m_w->DBGrid2, 0, {{u"almd"_s, u"250.5"_s}});
        QCOMPARE(m_db.scalar(u"SELECT bean || ' ' || dat || ' ' || almd FROM tab_calc_visit"_s).toString(),
                 u"إيجار 2026-03-14 2505000"_s);
        QTRY_COMPARE(shown(12), u"250.5"_s);
    }

    void aRefusedCellKeepsTheRestOfItsRow()
    {
        withButtonLibrary();
        openWindow();
        const int newRow = m_w->DBGrid1->model()->rowCount() - 1;
        typeRow(m_w->DBGrid1, newRow, {{u"names"_s, u"سامي"_s}, {u"Mk"_s, u"12,5"_s}, {u"bake"_s, u"3"_s}});
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(
            m_db.scalar(
                    u"SELECT names || ':' || COALESCE(CAST(\"Mk\" AS TEXT), 'none') || ':' || bake FROM \"Tab_Calc\""_s)
                .toString(),
            u"سامي:none:30000"_s);
    }

    // A row typed and not yet left is stored when the window closes, as a
    // typed row is everywhere else; nothing typed is lost.
    void closeStoresTheRowBeingTyped_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("amount");
        QTest::newRow("entries") << 2 << u"Tab_Calc"_s << u"Mk"_s;
        QTest::newRow("payments") << 1 << u"tab_calc_visit"_s << u"almd"_s;
    }
    void closeStoresTheRowBeingTyped()
    {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(QString, amount);
        withButtonLibrary();
        openWindow();
        m_w->SSTab1->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        platform::BoundGrid *grid = tab == 2 ? m_w->DBGrid1 : m_w->DBGrid2;
        auto *model = grid->model();
        const int newRow = model->rowCount() - 1;
        QVERIFY(model->setData(model->index(newRow, column(grid->source(), amount)), u"500"_s));
        QVERIFY(model->setData(model->index(newRow, column(grid->source(), u"bean"_s)), u"كشف"_s));
        m_w->findChild<QAction *>(u"Close"_s)->trigger();
        QVERIFY(!m_w->isVisible());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"%1\" WHERE bean = ?"_s.arg(table), {u"كشف"_s}).toInt(), 1);
    }

    void closeEndsTheWindow()
    {
        withButtonLibrary();
        openWindow();
        m_w->findChild<QAction *>(u"Close"_s)->trigger();
        QVERIFY(!m_w->isVisible());
    }
};

QTEST_MAIN(TestFrmCalc)
#include "tst_frmcalc.moc"
