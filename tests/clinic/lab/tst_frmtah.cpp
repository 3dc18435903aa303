/*
 * Drives the window that lists one visit's laboratory tests against a real database, checking what
 * the user sees in the grid as well as what reaches the tables. A test usually stores rows first,
 * opens the window on a visit, acts through cells, actions or the catalogue list, then reads the
 * result back by SQL or from recorded messages. Dialogs go to a runner that notes their name and
 * hands them to a hook, so nothing waits for a user. Services, database and hook are shared
 * members renewed around each test, and the database has to be closed before the services it was
 * located through are released.
 */
#include "clinic/lab/frm_tah.h"
#include "clinic/lab/labcelldelegate.h"
#include "clinic/records/databaselocation.h"
#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/frm_help.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/forms/twips.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/pdftext.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using clinic::Frm_Tah;
using platform::Message;

// Qt Test runs the private slots as tests, so the helpers stay in the plain private section. A
// slot ending in _data feeds rows to the slot of the same name without the suffix, and init() and
// cleanup() surround each of those rows too.
class TestFrmTah : public QObject {
    Q_OBJECT

private:
    // Owns the recorded messages, the scripted answers and the folder for files. Windows take a
    // reference to its services, so it must outlive them.
    std::unique_ptr<platform::testing::TestServices> m_test;
    platform::Database m_db;
    // Runs inside the window's own handler, before press() returns. It usually captures a test's
    // locals by reference, so it must not survive that test; init() empties it.
    std::function<void(QDialog &)> m_onDialog;
    // Object names in the order the dialogs were run, noted even when no hook is set. An empty
    // list therefore proves that no dialog came up.
    QStringList m_dialogsRun;

    // The argument is the visit's key, the value stored in tab_P_T.id. The visit number in the
    // caption is a separate field, fixed at 2, so a mix-up of the two shows. The lambda holds its
    // own copy of the visit because the window may call it after this function has returned.
    std::unique_ptr<Frm_Tah> open(qint64 visit = 7)
    {
        const clinic::CurrentVisit current{u"1"_s, u"سامر الحلبي"_s, QString::number(visit), u"2"_s, u"14/03/2026"_s};
        auto window = std::make_unique<Frm_Tah>(m_test->services(), m_db, [current] { return current; });
        window->setDialogRunner([this](QDialog &dialog) {
            m_dialogsRun << dialog.objectName();
            if (m_onDialog)
                m_onDialog(dialog);
        });
        window->show();
        // Delivers the pending show and layout events, so that the tests can rely on visibility
        // and cell positions.
        QCoreApplication::processEvents();
        return window;
    }
    // Writes straight to the table, past the window's own rules. An empty QVariant as result
    // stands for a test still waiting for its value; an empty string is a different case, and the
    // print test uses both.
    void addTest(qint64 visit, const QString &test, const QVariant &result, const QString &normal = {},
                 const QString &unit = {})
    {
        QVERIFY_EXEC(m_db,
                     u"INSERT INTO \"tab_P_T\" (id, \"Test\", \"Result\", \"Nor\", \"Unit\") VALUES (?, ?, ?, ?, ?)"_s,
                     {visit, test, result, normal, unit});
    }
    void addCatalogue(const QString &test, const QString &normal, const QString &unit)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_P_T_List\" (\"Test\", \"Nor\", \"Unit\") VALUES (?, ?, ?)"_s,
                     {test, normal, unit});
    }
    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }
    // The key must be the object name of an existing action. Handlers run before this returns, so
    // answers and hooks have to be set up beforehand.
    static void press(QWidget *w, const QString &key) { w->findChild<QAction *>(key)->trigger(); }
    // Finds the column by name, so the tests don't depend on column order. With n stored rows, row
    // n is the empty one for a new test.
    static QModelIndex cell(Frm_Tah *w, int row, const QString &column)
    {
        return w->DBGT->model()->index(row, w->DBGT->columnOf(column));
    }
    // Reads the model, not the table, so it also sees values that are typed but not yet stored.
    static QString text(Frm_Tah *w, int row, const QString &column)
    {
        return cell(w, row, column).data(Qt::EditRole).toString();
    }
    // Opens the cell's editor and types into it, as the user does.
    static QLineEdit *typeInto(Frm_Tah *w, int row, const QString &column, const QString &typed)
    {
        const QModelIndex index = cell(w, row, column);
        // The order matters: the grid takes the focus, the cell becomes current, and then its
        // editor is opened.
        w->DBGT->setFocus();
        w->DBGT->setCurrentIndex(index);
        w->DBGT->edit(index);
        // Null both when no editor opened and when it is some other widget; callers check the
        // returned pointer.
        auto *editor = qobject_cast<QLineEdit *>(w->DBGT->openEditor());
        if (!editor)
            return nullptr;
        // The qualified name is needed, since the member of the same name hides the shared helper
        // here. The editor is handed back so that a test can go on to press Esc in it.
        platform::testing::typeInto(editor, typed);
        return editor;
    }
    // The picker must already be open. The row counts in the list's displayed order, not in the
    // order the catalogue was filled.
    static void doubleClickListRow(Frm_Tah *w, int row)
    {
        platform::BoundGrid *list = w->picker()->list();
        platform::testing::doubleClickCell(list, list->model()->index(row, list->columnOf(u"Test"_s)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both settings are global to the process, so they are made once, before the first window
        // exists.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    }
    void init()
    {
        // Comes first because the database's location is worked out from these services.
        m_test = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_test->services())));
        m_onDialog = {};
        m_dialogsRun.clear();
    }
    void cleanup()
    {
        // Reverse order of init(). The windows are locals of the test functions, so they are
        // already destroyed at this point.
        m_db.close();
        m_test.reset();
    }

    void opensOnTheVisitsRowsUnderItsCaption()
    {
        addTest(7, u"Hb"_s, u"12"_s);
        addTest(8, u"ESR"_s, {});
        addTest(7, u"Glucose"_s, {});
        auto w = open(7);
        // The caption carries visit number 2, not the key 7 that selects the rows.
        QCOMPARE(w->windowTitle(),
                 u"عينة التحاليل الطبية للمريض :  سامر الحلبي ___ للزيارة رقم :  2 __ بتاريخ : 14/03/2026"_s);
        // Three rows are stored, but ESR belongs to visit 8 and stays out.
        QCOMPARE(w->Dat_T->rowCount(), 2);
        QCOMPARE(w->DBGT->model()->rowCount(), 3); // and the empty row for a new test
        QCOMPARE(text(w.get(), 0, u"Test"_s), u"Hb"_s);
        QCOMPARE(text(w.get(), 1, u"Test"_s), u"Glucose"_s);
        QVERIFY(w->DBGT->isColumnHidden(w->DBGT->columnOf(u"id"_s)));
        namespace tw = platform::twips;
        // Widths are given in twips, 1440 to the inch, so 2225 is about 148 pixels at 96 dots per
        // inch. Converting with the grid's own resolution keeps the check independent of the
        // screen.
        QCOMPARE(w->DBGT->columnWidth(w->DBGT->columnOf(u"Test"_s)), tw::toPixelsX(2225, w->DBGT));
        QCOMPARE(w->DBGT->columnWidth(w->DBGT->columnOf(u"Result"_s)), tw::toPixelsX(1400, w->DBGT));
        QCOMPARE(w->DBGT->model()->headerData(w->DBGT->columnOf(u"Nor"_s), Qt::Horizontal).toString(), u"Nor"_s);
        auto *com2 = w->findChild<QWidget *>(u"Com2"_s);
        QVERIFY(!com2->isVisible());
        // A click on a test cell places it there; on another column it goes.
        auto clickCell = [&](int row, const QString &column) {
            platform::testing::clickCell(w->DBGT, cell(w.get(), row, column));
        };
        clickCell(1, u"Test"_s);
        QVERIFY(com2->isVisible());
        // visualRect() is in viewport coordinates, so the button's corner is taken to the window
        // first and from there into the viewport. Overlapping the cell is enough.
        QVERIFY(w->DBGT->visualRect(cell(w.get(), 1, u"Test"_s))
                    .intersects(QRect(w->DBGT->viewport()->mapFrom(w.get(), com2->mapTo(w.get(), QPoint(0, 0))),
                                      com2->size())));
        clickCell(1, u"Unit"_s);
        QVERIFY(!com2->isVisible());
        QCOMPARE(w->findChild<QAction *>(u"Clear"_s)->toolTip(), u"مسح"_s);
    }

    void aNewRowGetsTheVisitKeyAsSoonAsAnythingIsTyped()
    {
        auto w = open(7);
        // With no stored tests, row 0 is the new row. Typing in Result, not in Test, shows that
        // any column brings in the key, and the key is there before the row is stored.
        QVERIFY(typeInto(w.get(), 0, u"Result"_s, u"5"_s));
        QCOMPARE(text(w.get(), 0, u"id"_s), u"7"_s);
        w->DBGT->storePending();
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 7 AND \"Result\" = '5'"_s), 1);
    }

    // The empty last row is no test: closing on it, or on a cell typed into
    // and left with Esc, stores no row holding only the visit's key.
    void closingOnTheEmptyRowStoresNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("otherTests");
        QTest::newRow("opened-and-closed") << QString() << false;
        QTest::newRow("typed-then-esc") << u"q"_s << false;
        // Here the empty row is row 1 below Hb, and the one stored test must survive the close.
        QTest::newRow("below-other-tests") << u"q"_s << true;
    }
    void closingOnTheEmptyRowStoresNothing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, otherTests);
        if (otherTests)
            addTest(7, u"Hb"_s, u"13"_s);
        auto w = open(7);
        const int last = w->DBGT->model()->rowCount() - 1;
        w->DBGT->setFocus();
        w->DBGT->setCurrentIndex(cell(w.get(), last, u"Test"_s));
        if (!typed.isEmpty()) {
            // Typing has already put the visit's key into the row, so after Esc that key could
            // remain as the row's sole content. Esc goes to the editor and ends the edit, not the
            // window.
            QLineEdit *editor = typeInto(w.get(), last, u"Test"_s, typed);
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        w->close();
        // Counts without a visit filter, so a stray row under any key, or none, would show.
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\""_s), otherTests ? 1 : 0);
    }

    // The printed sheet marks what the screen paints red.
    void thePrintedResultsMarkTheAbnormal()
    {
        // 20 is above 16 and prints as "20 H"; 4 lies within 3.5 to 5.0 and prints bare; 120 is
        // below 135 and prints as "120 L".
        addTest(7, u"Hb"_s, u"20"_s, u"12-16"_s, u"g/dl"_s);
        addTest(7, u"K"_s, u"4"_s, u"3.5-5.0"_s, u"mmol/l"_s);
        addTest(7, u"Na"_s, u"120"_s, u"135-145"_s, u"mmol/l"_s);
        auto feed = clinic::labResultsFeed(clinic::databaseLocation(m_test->services()), 7)();
        // Checked before reading, so that a failed query is not taken for a feed without rows.
        QCOMPARE(feed->error(), QString());
        const int result = int(feed->columns().indexOf(u"Result"_s));
        QStringList printed;
        while (feed->next())
            printed << feed->value(result).toString();
        QCOMPARE(printed, (QStringList{u"20 H"_s, u"4"_s, u"120 L"_s}));
    }

    // A fixed window: no resizing, no minimise or maximise box.
    void theWindowHasAFixedSize()
    {
        auto w = open(7);
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->size(), w->minimumSize());
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Qt clamps a resize to the minimum and maximum size; as they are equal, the larger
        // request changes nothing.
        w->resize(w->width() + 200, w->height() + 100);
        QCOMPARE(w->size(), w->minimumSize());
    }

    void textIsStoredAsTyped()
    {
        auto w = open(7);
        // Quotes would end a string or a name in SQL, and the percent sign, underscore and
        // asterisk are wildcards in patterns. The text has to come back character for character.
        const QString odd = u"O'Neil \"x\" 50% a_b *"_s;
        QVERIFY(typeInto(w.get(), 0, u"Test"_s, odd));
        QVERIFY(w->DBGT->storePending());
        QCOMPARE(m_db.scalar(u"SELECT \"Test\" FROM \"tab_P_T\" WHERE id = 7"_s).toString(), odd);
    }

    void pickingCopiesTheCatalogueRowAndKeepsTheResult()
    {
        addCatalogue(u"Glucose"_s, u"70-110"_s, u"mg/dl"_s);
        addCatalogue(u"Hb"_s, u"12-16"_s, u"g/dl"_s);
        // A row with a typed name and a result: picking must replace Test, Nor and Unit but leave
        // 13.5 alone.
        addTest(7, u"typed"_s, u"13.5"_s);
        auto w = open(7);
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Test"_s));
        w->placeDropDownButton();
        auto *com2 = w->findChild<QToolButton *>(u"Com2"_s);
        QVERIFY(com2 && com2->isVisible());
        com2->click();
        QVERIFY(w->picker()->isOpen());
        QCOMPARE(w->picker()->list()->objectName(), u"DBGList"_s);
        // The list heads this column "Normal", while the window's own grid shows the bare field
        // name "Nor".
        QCOMPARE(w->picker()
                     ->list()
                     ->model()
                     ->headerData(w->picker()->list()->columnOf(u"Nor"_s), Qt::Horizontal)
                     .toString(),
                 u"Normal"_s);
        doubleClickListRow(w.get(), 1);
        QCOMPARE(text(w.get(), 0, u"Test"_s), u"Hb"_s);
        QCOMPARE(text(w.get(), 0, u"Nor"_s), u"12-16"_s);
        QCOMPARE(text(w.get(), 0, u"Unit"_s), u"g/dl"_s);
        QCOMPARE(text(w.get(), 0, u"Result"_s), u"13.5"_s);
        // The list stays open after a pick, so the next row can be filled without pressing the
        // button again.
        QVERIFY(w->picker()->isOpen());
        // The same test again, on the new row: duplicates are allowed.
        w->DBGT->setCurrentIndex(cell(w.get(), 1, u"Test"_s));
        doubleClickListRow(w.get(), 1);
        QCOMPARE(text(w.get(), 1, u"id"_s), u"7"_s);
        QVERIFY(w->DBGT->storePending());
        // Both the overwritten row and the new one must be in the table, with all three copied
        // fields.
        QCOMPARE(
            count(
                u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 7 AND \"Test\" = 'Hb' AND \"Nor\" = '12-16' AND \"Unit\" = 'g/dl'"_s),
            2);
    }

    void typingMovesTheOpenList()
    {
        // Added out of order and in mixed case, so the sorting must come from the list and must
        // ignore case.
        for (const QString &t : {u"hba1c"_s, u"ALT"_s, u"HAV"_s, u"Hb"_s, u"haptoglobin"_s})
            addCatalogue(t, {}, {});
        auto w = open(7);
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Test"_s));
        w->placeDropDownButton();
        w->findChild<QToolButton *>(u"Com2"_s)->click();
        QVERIFY(w->picker()->isOpen());
        QVERIFY(typeInto(w.get(), 0, u"Test"_s, u"ha"_s));
        // ALT, haptoglobin, HAV, Hb, hba1c
        QCOMPARE(w->Dat_List->value(u"Test"_s).toString(), u"haptoglobin"_s);
        // Nothing starts with "x", so the list keeps its place instead of jumping to an end.
        QVERIFY(typeInto(w.get(), 0, u"Test"_s, u"x"_s));
        QCOMPARE(w->Dat_List->value(u"Test"_s).toString(), u"haptoglobin"_s);
        QCOMPARE(text(w.get(), 0, u"id"_s), u"7"_s);
        // Esc closes the list first, the window only after.
        QTest::keyClick(w->picker()->list(), Qt::Key_Escape);
        QVERIFY(!w->picker()->isOpen());
        QVERIFY(w->isVisible());
    }

    void aDuplicateCatalogueNameIsRefusedWithTheDesignersText()
    {
        addCatalogue(u"Hb"_s, u"12-16"_s, u"g/dl"_s);
        auto w = open(7);
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Test"_s));
        w->placeDropDownButton();
        w->findChild<QToolButton *>(u"Com2"_s)->click();
        platform::BoundGrid *list = w->picker()->list();
        // Row 1 is the empty row under the single catalogue entry.
        const QModelIndex newRow = list->model()->index(1, list->columnOf(u"Test"_s));
        list->setFocus();
        list->setCurrentIndex(newRow);
        // "HB" differs from the stored "Hb" in case alone and still counts as a duplicate. The
        // value is set on the model, and storePending() then brings the refusal.
        list->model()->setData(newRow, u"HB"_s);
        list->storePending();
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().text, u"هذه القيمة ادخلت سابقا ، سيتم حذف القيم المتكررة"_s);
        QCOMPARE(m_test->messages.last().title, u"المصمم"_s);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T_List\""_s), 1);
        // The refused row is dropped, not left waiting to be stored again.
        QVERIFY(!w->Dat_List->isAdding());
    }

    void theListOpensBelowTheRowUnlessItIsLowInTheWindow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("below");
        QTest::newRow("first-row") << 0 << true;
        QTest::newRow("low-row") << 14 << false;
    }
    void theListOpensBelowTheRowUnlessItIsLowInTheWindow()
    {
        QFETCH(int, row);
        QFETCH(bool, below);
        addCatalogue(u"Hb"_s, {}, {});
        // Twenty tests, so that row 14 exists and lies far enough down.
        for (int i = 0; i < 20; ++i)
            addTest(7, u"t%1"_s.arg(i), {});
        auto w = open(7);
        w->resize(platform::twips::toPixelsX(9000), 740);
        QCoreApplication::processEvents();
        w->DBGT->setCurrentIndex(cell(w.get(), row, u"Test"_s));
        w->DBGT->scrollTo(cell(w.get(), row, u"Test"_s));
        w->placeDropDownButton();
        w->findChild<QToolButton *>(u"Com2"_s)->click();
        platform::BoundGrid *list = w->picker()->list();
        QVERIFY(list->isVisible());
        const QRect r = w->DBGT->visualRect(cell(w.get(), row, u"Test"_s));
        // Brings the cell into window coordinates, to be compared with the list's geometry.
        const QRect rowRect(w->DBGT->viewport()->mapTo(w.get(), r.topLeft()), r.size());
        // The dividing line is 4000 twips, about 267 pixels at 96 dots per inch. Comparing with
        // the expected side first proves that the chosen row really is high or low before the
        // list's place is judged.
        const bool lowRow = rowRect.bottom() > platform::twips::toPixelsY(4000, w.get());
        QCOMPARE(lowRow, !below);
        if (below)
            QVERIFY(list->geometry().top() >= rowRect.bottom());
        else
            QVERIFY(list->geometry().bottom() <= rowRect.top());
        QVERIFY(w->rect().contains(list->geometry()));
    }

    void clearAsksThenTakesOnlyThisVisit()
    {
        addTest(7, u"Hb"_s, u"12"_s);
        addTest(7, u"ESR"_s, {});
        addTest(8, u"Hb"_s, u"13"_s);
        auto w = open(7);
        // The answer is queued before the action, because the question is asked while press()
        // runs. Cancel must leave all three rows.
        m_test->messages.scriptAnswers({Message::Answer::Cancel});
        press(w.get(), u"Clear"_s);
        QCOMPARE(m_test->messages.last().text,
                 u"هل بالتأكيد تريد حذف عينة التحاليل هذه\nفي حال نقرت نعم لن يمكنك التراجع ابداً"_s);
        QCOMPARE(m_test->messages.last().title, u"تحذير"_s);
        QCOMPARE(m_test->messages.last().buttons, Message::Buttons::OkCancel);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Question);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\""_s), 3);
        m_test->messages.scriptAnswers({Message::Answer::Ok});
        press(w.get(), u"Clear"_s);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 7"_s), 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 8"_s), 1);
        // The open window must show the deletion too, and the key column must still be hidden
        // afterwards.
        QCOMPARE(w->Dat_T->rowCount(), 0);
        QVERIFY(w->DBGT->isColumnHidden(w->DBGT->columnOf(u"id"_s)));
    }

    void printNeedsAResultInTheCurrentRow()
    {
        addTest(7, u"Hb"_s, u"12"_s);
        auto w = open(7);
        // Every stored row has a result; the empty new row is current.
        w->DBGT->setCurrentIndex(cell(w.get(), 1, u"Test"_s));
        press(w.get(), u"Print"_s);
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().text, u"لا يمكن عرض التقرير دون نتائج التحاليل"_s);
        QCOMPARE(m_test->messages.last().title, u"ملاحظة"_s);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Exclamation);
        QVERIFY(m_dialogsRun.isEmpty());
    }

    void printShowsOnlyTheRowsWithAResult()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES ('مخبر الشفاء للتحاليل')"_s);
        // Of these five, Hemoglobin and Creatinine should print. Ferritin has no result, Glucose
        // has an empty string, and Cholesterol belongs to visit 8.
        addTest(7, u"Hemoglobin"_s, u"13.5"_s, u"12-16"_s, u"g/dl"_s);
        addTest(7, u"Ferritin"_s, {}, u"20-250"_s, u"ng/ml"_s);
        addTest(7, u"Glucose"_s, u""_s, u"70-110"_s, u"mg/dl"_s);
        addTest(7, u"Creatinine"_s, u"0.9"_s, u"0.6-1.2"_s, u"mg/dl"_s);
        addTest(8, u"Cholesterol"_s, u"190"_s, u"< 200"_s, u"mg/dl"_s);
        auto w = open(7);
        // Print looks at the current row's result first, so a row that has one is made current.
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Result"_s));
        const QString pdf = m_test->file(u"lab.pdf"_s);
        // Stays at -1 if the hook never gets as far as counting, which keeps that apart from a
        // report with no rows.
        int detailRows = -1;
        m_onDialog = [&](QDialog &dialog) {
            auto &preview = static_cast<platform::report::ReportPreview &>(dialog);
            QVERIFY(preview.isModal());
            // The runner does not show the dialog, so the hook asks for the page layout itself
            // before exporting and counting.
            preview.repaginate();
            // The file name for the export is queued before exportPdf() asks for it.
            m_test->files.answers << pdf;
            QVERIFY(preview.exportPdf());
            detailRows = 0;
            for (const auto &page : preview.document().pages)
                for (const auto &item : page.items)
                    if (item.text == u"mg/dl"_s || item.text == u"g/dl"_s || item.text == u"ng/ml"_s)
                        ++detailRows;
        };
        press(w.get(), u"Print"_s);
        QCOMPARE(m_dialogsRun, QStringList{u"DataRep2"_s});
        QCOMPARE(detailRows, 2);
        // Text taken from a PDF may have blanks in other places than the source, so they are
        // removed from both sides before comparing.
        static const QRegularExpression blanks(u"\\s+"_s);
        const QString text = platform::testing::pdfText(pdf).remove(blanks);
        for (const QString &word : {u"مخبر الشفاء للتحاليل"_s, u"سامر الحلبي"_s, u"Hemoglobin"_s, u"13.5"_s,
                                    u"Creatinine"_s, u"0.6-1.2"_s, u"Test"_s, u"Result"_s})
            QVERIFY2(text.contains(QString(word).remove(blanks)), qPrintable(word + u"\n"_s + text));
        for (const QString &word : {u"Ferritin"_s, u"Glucose"_s, u"Cholesterol"_s})
            QVERIFY2(!text.contains(word), qPrintable(word));
    }

    void aFailedPrintShowsTheEngineErrorAndPrintsNothing()
    {
        SKIP_ON_SERVER("the file replaced under the window");
        addTest(7, u"Hb"_s, u"12"_s);
        auto w = open(7);
        // The current row has a result, so Print gets past that check and the failure comes from
        // reading the data.
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Result"_s));
        QFile::remove(clinic::databaseLocation(m_test->services()));
        // Opening for writing creates an empty file where the database was; the temporary QFile
        // closes it at once.
        QFile(clinic::databaseLocation(m_test->services())).open(QIODevice::WriteOnly);
        press(w.get(), u"Print"_s);
        QVERIFY(m_dialogsRun.isEmpty());
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().title, u"رسالة خطأ"_s);
        QVERIFY(!m_test->messages.last().text.isEmpty());
    }

    void helpOpensModallyWithTheLaboratoryText()
    {
        auto w = open(7);
        bool flagWhileShown = false;
        m_onDialog = [&](QDialog &dialog) {
            auto &help = static_cast<clinic::FRm_Help &>(dialog);
            QVERIFY(help.isModal());
            QCOMPARE(help.topic(), clinic::help::HelpTopic::Laboratory);
            // Read inside the hook, while the help is being run; by the time press() returns that
            // moment is over.
            flagWhileShown = w->Hlp;
        };
        press(w.get(), u"help"_s);
        QCOMPARE(m_dialogsRun, QStringList{u"FRm_Help"_s});
        QVERIFY(flagWhileShown);
        w->close();
        QVERIFY(!w->Hlp);
    }

    void latinTextKeepsItsOrderInTheRightToLeftGrid()
    {
        addTest(7, u"بروتين البول"_s, u"negative"_s, u"< 40"_s, u"U/L"_s);
        auto w = open(7);
        // Hands the delegate a right-to-left option, as the mirrored grid would, and returns the
        // direction it leaves there. In a right-to-left line "< 40" would be displayed as "40 >",
        // which is why ranges and units must be turned.
        auto paintedDirection = [&](const QString &column) {
            auto *delegate
                = qobject_cast<clinic::LabCellDelegate *>(w->DBGT->itemDelegateForColumn(w->DBGT->columnOf(column)));
            // Auto equals neither expected direction, so a column without this delegate fails the
            // comparison.
            if (!delegate)
                return Qt::LayoutDirectionAuto;
            QStyleOptionViewItem option;
            option.direction = Qt::RightToLeft;
            delegate->initStyleOption(&option, cell(w.get(), 0, column));
            return option.direction;
        };
        QCOMPARE(paintedDirection(u"Nor"_s), Qt::LeftToRight);
        QCOMPARE(paintedDirection(u"Unit"_s), Qt::LeftToRight);
        QCOMPARE(paintedDirection(u"Test"_s), Qt::RightToLeft);
        // The catalogue's list the same.
        addCatalogue(u"ALT"_s, u"< 40"_s, u"U/L"_s);
        w->DBGT->setCurrentIndex(cell(w.get(), 0, u"Test"_s));
        w->placeDropDownButton();
        w->findChild<QToolButton *>(u"Com2"_s)->click();
        platform::BoundGrid *list = w->picker()->list();
        auto *delegate = qobject_cast<clinic::LabCellDelegate *>(list->itemDelegateForColumn(list->columnOf(u"Nor"_s)));
        QVERIFY(delegate);
        QStyleOptionViewItem option;
        option.direction = Qt::RightToLeft;
        delegate->initStyleOption(&option, list->model()->index(0, list->columnOf(u"Nor"_s)));
        // The text itself is unchanged; the order is kept by the direction alone, with no marks
        // added to it.
        QCOMPARE(option.text, u"< 40"_s);
        QCOMPARE(option.direction, Qt::LeftToRight);
    }

    void aResultOutsideItsRangeIsRed()
    {
        // 17.2 is above 16 and 3.1 below 3.5, so both turn red, while 140 lies within 135 to 145.
        // "negative" gives no numeric range and is not judged. The range is read with or without
        // blanks around the dash.
        addTest(7, u"Hb"_s, u"17.2"_s, u"12 - 16"_s, u"g/dl"_s);
        addTest(7, u"K"_s, u"3.1"_s, u"3.5-5.0"_s, u"mmol/l"_s);
        addTest(7, u"Na"_s, u"140"_s, u"135-145"_s, u"mmol/l"_s);
        addTest(7, u"Urine"_s, u"negative"_s, u"negative"_s, {});
        auto w = open(7);
        auto *delegate
            = qobject_cast<clinic::LabCellDelegate *>(w->DBGT->itemDelegateForColumn(w->DBGT->columnOf(u"Result"_s)));
        QVERIFY(delegate);
        QCOMPARE(delegate->foreground(cell(w.get(), 0, u"Result"_s)), QColor(Qt::red));
        QCOMPARE(delegate->toolTip(cell(w.get(), 0, u"Result"_s)), u"أعلى من المجال الطبيعي"_s);
        QCOMPARE(delegate->foreground(cell(w.get(), 1, u"Result"_s)), QColor(Qt::red));
        QCOMPARE(delegate->toolTip(cell(w.get(), 1, u"Result"_s)), u"أدنى من المجال الطبيعي"_s);
        // An invalid colour means the delegate asks for none of its own.
        QVERIFY(!delegate->foreground(cell(w.get(), 2, u"Result"_s)).isValid());
        QVERIFY(!delegate->foreground(cell(w.get(), 3, u"Result"_s)).isValid());
        QCOMPARE(delegate->toolTip(cell(w.get(), 3, u"Result"_s)), QString());
        // The result is edited as any other cell, and stored as typed.
        QVERIFY(typeInto(w.get(), 2, u"Result"_s, u"9"_s));
        QVERIFY(w->DBGT->storePending());
        QCOMPARE(m_db.scalar(u"SELECT \"Result\" FROM \"tab_P_T\" WHERE \"Test\" = 'Na'"_s).toString(), u"9"_s);
        // 9 is below 135, so the cell that was plain at 140 is now red: the colour follows the
        // present value, not the one loaded at opening.
        QCOMPARE(delegate->foreground(cell(w.get(), 2, u"Result"_s)), QColor(Qt::red));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestFrmTah)
#include "tst_frmtah.moc"
