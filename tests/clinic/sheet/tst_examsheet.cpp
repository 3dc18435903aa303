/*
 * Drives the examination sheet with simulated clicks and keys and checks the result in the
 * widgets, in the record sources behind them and in the database tables. Before each test, and
 * each data row of a test, init() makes a new fixture, so no stored data carries over. A test
 * usually fills tables first, then calls makeSheet(), then showSheet() where focus or visibility
 * matters, and only then looks up controls, because the controls of a tab exist once that tab is
 * built. Many edits wait in a source until a move or a re-read stores them, so one of these often
 * precedes the look into a table.
 */
#include "sheetfixture.h"

#include "clinic/records/sheet/phraselists.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/records/sheet/prescriptionpane.h"
#include "clinic/records/sheet/sheetfields.h"
#include "platform/forms/boundgrid.h"
#include "platform/db/dates.h"
#include "platform/forms/twips.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using clinic::sheet::FieldKind;
using platform::testing::click;

class TestExamSheet : public QObject {
    Q_OBJECT

private:
    // Holds the fixture of the running test only. It is a pointer so that init() and cleanup() can
    // build and destroy it around each run, while the test object itself lives on.
    std::unique_ptr<SheetFixture> m_f;

    clinic::ExamSheet *sheet() { return m_f->sheet.get(); }
    // Looks in the sheet first and then in its whole window, because a popup may be a child of the
    // window instead: the catalogue is one when the sheet sits inside another widget. Returns null
    // when neither has the name, which is also how the tests see that a tab is not built yet.
    template<typename T> T *control(const QString &name)
    {
        T *w = sheet()->findChild<T *>(name);
        if (!w)
            w = sheet()->window()->findChild<T *>(name);
        return w;
    }
    static void type(QWidget *w, const QString &text) { platform::testing::typeInto(w, text); }
    // Switches tabs by a real click on the tab bar, unlike the tests that call setCurrentIndex().
    // A failed check here returns from this helper only; the calling test runs on, though it is
    // marked as failed. The same holds for the other helpers that check.
    void showTab(int index)
    {
        QTabBar *bar = sheet()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCOMPARE(sheet()->currentIndex(), index);
    }
    // Tabs are built when first shown; a test that reaches the fields of
    // tabs it does not show builds them first.
    void buildAllTabs()
    {
        // The loop also passes tab 10, which the sheet already built for itself, so buildTab() has
        // to cope with a tab that exists.
        for (int i = 0; i < sheet()->count(); ++i)
            sheet()->buildTab(i);
    }
    void showSheet()
    {
        sheet()->show();
        // Keyboard focus is given only in an active window, so tests that read
        // QApplication::focusWidget() or rely on focus leaving a widget need this wait first.
        sheet()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet()));
    }

    platform::BoundGrid *phraseGrid() { return control<platform::BoundGrid>(u"DBG3"_s); }
    // Mind the names: the parameter list is the number of the phrase list and goes into num_m,
    // while the phrase text goes into the column called list. The rows bypass the sheet, so a grid
    // that is already open does not take part in the insert.
    void addPhrases(int list, const QStringList &phrases)
    {
        for (const QString &p : phrases)
            QVERIFY_EXEC(m_f->db, u"INSERT INTO \"tab_Public\" (num_m, list) VALUES (?, ?)"_s, {list, p});
    }
    // where is pasted in as SQL, so text containing quotes has to come through params. Passing 1 =
    // 1 counts the whole table, over all lists.
    int phraseCount(const QString &where, const QVariantList &params = {})
    {
        return m_f->db.scalar(u"SELECT count(*) FROM \"tab_Public\" WHERE "_s + where, params).toInt();
    }
    void doubleClickRow(QAbstractItemView *grid, int row, int column)
    {
        platform::testing::doubleClickCell(grid, grid->model()->index(row, column));
    }
    // The open editor; closed ones linger until deleted later.
    static QLineEdit *cellEditor(QAbstractItemView *grid)
    {
        // Qt makes cell editors children of the viewport and removes them later, so a search by
        // type alone could return one that has already closed. Visibility tells them apart; null
        // means that no editor is open.
        const auto editors = grid->viewport()->findChildren<QLineEdit *>();
        for (QLineEdit *e : editors) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }
    // Types into a cell through its editor and ends with Enter (or leaves the editor open).
    void typeIntoCell(QAbstractItemView *grid, int row, int column, const QString &text, bool enter = true)
    {
        const QModelIndex index = grid->model()->index(row, column);
        // The cell is made current before editing starts, so the move away from the previous cell
        // is over by the time the editor opens.
        grid->setCurrentIndex(index);
        grid->edit(index);
        QLineEdit *editor = cellEditor(grid);
        QVERIFY(editor);
        // The old content is selected so that the typed text replaces it instead of being added to
        // it.
        editor->selectAll();
        type(editor, text);
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
    }
    // Button names count from 0 and lists from 1, so list 5 has the button Com3(4) and list 12 has
    // Com3(11).
    QToolButton *phraseButton(int list) { return control<QToolButton>(u"Com3(%1)"_s.arg(list - 1)); }

    platform::BoundGrid *prescriptionGrid() { return control<platform::BoundGrid>(u"Dbg_Midicine"_s); }
    platform::BoundGrid *catalogueGrid() { return control<platform::BoundGrid>(u"DBG1"_s); }
    QToolButton *catalogueButton() { return control<QToolButton>(u"ComDbg1"_s); }
    // Each row gets the form 'tab', which lets a test see whether a pick from the catalogue
    // changed the form. Tests call this before makeSheet(), which loads the prescription, or
    // before the visit is reloaded.
    void addMedicines(int visitKey, const QStringList &names)
    {
        for (const QString &n : names)
            QVERIFY_EXEC(m_f->db, u"INSERT INTO \"Tab_Medicine_Per\" (id_m, \"N_D\", ch_s) VALUES (?, ?, 'tab')"_s,
                         {visitKey, n});
    }
    void addCatalogue()
    {
        // The names are chosen for what they do in a search or in SQL: a quote, an underscore and
        // a percent sign. In name order they come as A_b%, Amoxil, Ampicillin, Brufen, O'Brien, so
        // row 0 is A_b%, row 2 Ampicillin and row 4 O'Brien; tests use these row numbers.
        QVERIFY_EXEC(m_f->db,
                     u"INSERT INTO tab_medicine (\"N_D\", ch_s) VALUES ('Amoxil', 'tab'), "
                     "('Ampicillin', 'caps'), ('A_b%', 'syrup'), ('O''Brien', 'drops'), ('Brufen', 'tab')"_s);
    }
    void clickCell(QAbstractItemView *grid, int row, int column)
    {
        platform::testing::clickCell(grid, grid->model()->index(row, column));
    }
    // key is the object name of the action. The click goes to the widget the toolbar made for that
    // action, so it takes the path of a user's click rather than triggering the action directly.
    void toolbarClick(const QString &key)
    {
        auto *bar = control<QToolBar>(u"Toolbar2"_s);
        QAction *action = bar->findChild<QAction *>(key);
        QVERIFY(action);
        click(bar->widgetForAction(action));
    }
    // The treatment tab with the catalogue opened from a cell of the new row.
    void openCatalogueAt(int column)
    {
        showTab(9);
        // The last row of the grid's model is the empty one for a new medicine, so with no
        // medicines stored this is row 0. The button shows only for columns 1 and 2, so another
        // column fails at the next check.
        auto *grid = prescriptionGrid();
        clickCell(grid, grid->model()->rowCount() - 1, column);
        QVERIFY(catalogueButton()->isVisible());
        click(catalogueButton());
        QVERIFY(catalogueGrid()->isVisible());
        // Focus has to stay in the prescription grid after the click, because typing goes on there
        // while the catalogue follows.
        QCOMPARE(QApplication::focusWidget(), grid);
    }
    // Reads the current row of the catalogue's source, which is what the type-ahead moves, not
    // what is selected on screen.
    QString catalogueName() { return catalogueGrid()->source()->value(u"N_D"_s).toString(); }

private slots:
    // Set before any widget exists, since the geometry checks count on it: the catalogue button
    // sits at the left end of its cell and popups line up by their right edges.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test calls this before each test function and again for each data row. If open() fails
    // here, the test function is not run.
    void init()
    {
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_f = std::make_unique<SheetFixture>();
        QVERIFY(m_f->open());
    }
    // Destroys the sheet, the sources and the database of the finished test. Locals of the test
    // function are already gone by then, which matters where a test puts its own widgets into the
    // sheet.
    void cleanup() { m_f.reset(); }

    void elevenTabsWithTheirFieldsAndTab10Showing()
    {
        m_f->makeSheet();
        // The captions are compared exactly, with the spaces around some of them; trimming them
        // would fail the test.
        const QStringList captions{u"الفحص السريري"_s,
                                   u"الجهاز القلبي والدوراني"_s,
                                   u"الجهاز التنفسي"_s,
                                   u"البطن وجهاز الهضم"_s,
                                   u"الجهاز العصبي و الحركي"_s,
                                   u"الجهاز البولي التناسلي"_s,
                                   u"   النسائية    "_s,
                                   u"الاستقصاءات"_s,
                                   u"التشخيص النهائي"_s,
                                   u"المعالجة"_s,
                                   u"  الشكاية و القصة المرضية"_s};
        QCOMPARE(sheet()->objectName(), u"SSTab1"_s);
        QCOMPARE(sheet()->count(), 11);
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(sheet()->tabText(i), captions.at(i));
        // The sheet opens on its last tab, the complaint, and not on tab 0. This is checked before
        // the other tabs are built.
        QCOMPARE(sheet()->currentIndex(), 10);
        buildAllTabs();

        const auto fields = clinic::sheet::allFields();
        // The terms add up to 89 fields. The loop below then needs one control for each, found by
        // the name in the field table, so a field added to the table has to be counted here too.
        QCOMPARE(fields.size(), 15 + 7 + 9 + 12 + 10 + 6 + 21 + 7 + 1 + 1);
        for (const auto &f : fields) {
            // First looked up as a plain widget, so that a missing control is reported by name;
            // the cast that follows then checks that its class suits the kind of field.
            QWidget *w = control<QWidget>(f.control);
            QVERIFY2(w, qPrintable(f.control));
            if (f.kind == FieldKind::Choice || f.kind == FieldKind::RedChoice) {
                auto *combo = qobject_cast<QComboBox *>(w);
                // Choices are suggestions only: the box has to stay editable so that other text
                // can be entered.
                QVERIFY(combo && combo->isEditable());
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                QCOMPARE(items, f.choices);
            } else if (f.kind == FieldKind::LongText) {
                QVERIFY2(qobject_cast<QPlainTextEdit *>(w), qPrintable(f.control));
            } else {
                QVERIFY2(qobject_cast<QLineEdit *>(w), qPrintable(f.control));
            }
        }
        // These are the buttons of lists 5 to 12. Lists 1 to 4 have no button of their own on the
        // sheet; their buttons are handed in through addPhraseTarget().
        for (int i = 4; i <= 11; ++i)
            QVERIFY(control<QToolButton>(u"Com3(%1)"_s.arg(i)));
        QVERIFY(control<QPushButton>(u"Command2"_s));
        QVERIFY(control<QLineEdit>(u"Txt_Id_M"_s));
        QVERIFY(control<QToolBar>(u"Toolbar3(0)"_s));
        QVERIFY(control<QToolBar>(u"Toolbar3(1)"_s));
    }

    // One row for each of the three tables the fields are stored in. Their key columns differ:
    // idkey for tab_visit, id_m for tab_visit1 and id for tab_person.
    void choiceValueOutsideTheListIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("where");
        QTest::newRow("visit") << u"Cmb_الحالة_العامة"_s << u"tab_visit"_s << u"5"_s << u"idkey = 1"_s;
        QTest::newRow("visit-detail") << u"Cmb_اللسان"_s << u"tab_visit1"_s << u"35"_s << u"id_m = 1"_s;
        QTest::newRow("patient") << u"Cmb_زمرة_دم_الزوج"_s << u"tab_person"_s << u"Z_D_Zoj"_s << u"id = 1"_s;
    }
    // Types text that is not among the choices, presses Enter and re-reads the patient. The text
    // has to come back unchanged from the table and from the box. The quote and the percent sign
    // in it would show up any mistake in building the SQL.
    void choiceValueOutsideTheListIsStoredAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, where);
        m_f->makeSheet();
        buildAllTabs();
        auto *combo = control<QComboBox>(name);
        QVERIFY(combo);
        // A first letter that begins a choice must not be completed into it.
        const QString typed = combo->itemText(0).left(1) + u" خاص'%"_s;
        const int choices = combo->count();
        type(combo->lineEdit(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), choices); // Enter adds nothing to the list
        QVERIFY(m_f->person.requery()); // stores all three sources' edits on the way
        QCOMPARE(m_f->stored(table, column, where), typed);
        QCOMPARE(combo->currentText(), typed);
        // The text is shown but is not one of the items, so a foreign value does not leak into the
        // list after the re-read either.
        QCOMPARE(combo->findText(typed), -1);
    }

    // The two fields are on the same tab but in different tables: the history is in tab_person,
    // one row per patient, the examination in tab_visit1, one row per visit. Moving between visits
    // therefore has to keep the first and exchange the second.
    void historySharedByVisitsExaminationPerVisit()
    {
        QVERIFY(m_f->addSecondVisit());
        m_f->makeSheet();
        sheet()->buildTab(6);
        auto *history = control<QLineEdit>(u"Txt_بدء_الطمث"_s);
        auto *exam = control<QLineEdit>(u"Txt_الثديان"_s);
        type(history, u"13"_s);
        type(exam, u"طبيعي"_s);
        // No explicit save comes before this move; moving the visit has to store the examination
        // row of visit 1 before that of visit 2 is shown.
        QVERIFY(m_f->visit.moveNext());
        QCOMPARE(m_f->visit.value(u"idkey"_s).toInt(), 2);
        QCOMPARE(history->text(), u"13"_s);
        QCOMPARE(exam->text(), QString());
        type(exam, u"كتلة"_s);
        // Going back shows that the first value survived, and leaves the text for visit 2 to be
        // stored by this move.
        QVERIFY(m_f->visit.moveFirst());
        QCOMPARE(exam->text(), u"طبيعي"_s);
        QVERIFY(m_f->person.requery());
        QCOMPARE(m_f->stored(u"tab_person"_s, u"Bd_Tamth"_s, u"id = 1"_s), u"13"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"63"_s, u"id_m = 1"_s), u"طبيعي"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"63"_s, u"id_m = 2"_s), u"كتلة"_s);
    }

    // Each row names a long-text box and the tab it is on, since the box can be found only after
    // its tab has been selected.
    void typingStopsAt254Characters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::newRow("complaint") << u"Txt_الشكاية"_s << 10;
        QTest::newRow("general-other") << u"Txt_اخرى_فحص_سريري"_s << 0;
        QTest::newRow("laboratory-remarks") << u"Txt_TAHlel"_s << 7;
        QTest::newRow("final-diagnosis") << u"Txt_ملاحظات_الطبيب"_s << 8;
    }
    // Walks over the limit one character at a time: 253 characters plus one gives 254, a further
    // one is dropped, and after Backspace there is room for one again. The limit is on typing;
    // text put in by the program is not cut, as phrasesGoBeyondTheTypingLimit() shows.
    void typingStopsAt254Characters()
    {
        QFETCH(QString, name);
        QFETCH(int, tab);
        m_f->makeSheet();
        sheet()->setCurrentIndex(tab);
        auto *box = control<QPlainTextEdit>(name);
        QVERIFY(box);
        box->setPlainText(QString(253, u'س'));
        // setPlainText() leaves the cursor at the start, where the new character would land; the
        // endsWith() check needs it at the end.
        box->moveCursor(QTextCursor::End);
        type(box, u"ب"_s);
        QCOMPARE(box->toPlainText().size(), 254);
        type(box, u"ج"_s);
        QCOMPARE(box->toPlainText().size(), 254);
        QVERIFY(box->toPlainText().endsWith(u"ب"_s));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->toPlainText().size(), 253);
        type(box, u"د"_s);
        QCOMPARE(box->toPlainText().size(), 254);
    }

    // Entering the treatment tab deletes the rows whose name is exactly a dot, in all visits: of
    // the four rows the ones with '.' for visits 1 and 7 go, while 'a.b' and the single space
    // stay.
    void treatmentTabPurgesDotRows()
    {
        QVERIFY_EXEC(
            m_f->db,
            u"INSERT INTO \"Tab_Medicine_Per\" (id_m, \"N_D\") VALUES (1, '.'), (1, 'a.b'), (1, ' '), (7, '.')"_s);
        m_f->makeSheet();
        showSheet();
        // Building the tab is not the same as showing it: the Enter button becomes the default one
        // only when the tab is shown, and stops being so when the tab is left.
        sheet()->buildTab(9);
        auto *enter = control<QPushButton>(u"CMd_Enter"_s);
        QVERIFY(!enter->isDefault());
        showTab(9);
        QVERIFY(enter->isDefault());
        QCOMPARE(
            m_f->db
                .scalar(
                    u"SELECT group_concat(\"N_D\", '|') FROM (SELECT \"N_D\" FROM \"Tab_Medicine_Per\" ORDER BY \"_rid\") AS o"_s)
                .toString(),
            u"a.b| "_s);
        // The source has to be read again after the purge, otherwise it would still count the
        // deleted row.
        QCOMPARE(m_f->medicine.rowCount(), 2);
        showTab(0);
        QVERIFY(!enter->isDefault());
    }
    // Each click on a phrase button, opening or closing, also deletes useless rows from the whole
    // phrase table: a single space, empty text, and lists numbered 21 and up. Here four rows go in
    // and one is left after the first click.
    void phraseButtonTogglesAndPurgesOnBothClicks()
    {
        addPhrases(5, {u"صورة صدر"_s, u" "_s, u""_s});
        addPhrases(25, {u"junk"_s});
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(5));
        QVERIFY(phraseGrid() && phraseGrid()->isVisible());
        QCOMPARE(phraseCount(u"1 = 1"_s), 1);
        QCOMPARE(phraseGrid()->model()->rowCount(), 2); // the phrase and the empty row for a new one
        QVERIFY(phraseGrid()->isColumnHidden(0) && phraseGrid()->isColumnHidden(1));
        QCOMPARE(phraseGrid()->model()->headerData(2, Qt::Horizontal).toString(), u" "_s);
        // Added to another list while the popup is open, so only the purge of the closing click
        // can remove it.
        addPhrases(9, {u" "_s});
        click(phraseButton(5));
        QVERIFY(!phraseGrid()->isVisible());
        QCOMPARE(phraseCount(u"1 = 1"_s), 1);
        // A click on another list's button while one is open only closes it.
        click(phraseButton(5));
        click(phraseButton(6));
        QVERIFY(!phraseGrid()->isVisible());
        // The click before this one closed list 5 without opening list 6, so a second click is
        // needed to open it. It turns out empty, as no phrase has num_m 6.
        click(phraseButton(6));
        QVERIFY(phraseGrid()->isVisible());
        QCOMPARE(phraseGrid()->source()->rowCount(), 0);
        // Changing tab closes it, nothing lost.
        showTab(0);
        QVERIFY(!phraseGrid()->isVisible());
        QCOMPARE(phraseCount(u"1 = 1"_s), 1);
    }

    // The place depends on the list: for lists 5 and 7 it is worked out from the text box and its
    // button, on the side given here, while lists 11 and 12 have a fixed place on the sheet.
    void gridPlacedBelowAboveOrFixed_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("where");
        QTest::newRow("5-below") << 5 << u"Txt_صور_الاشعة"_s << u"below"_s;
        QTest::newRow("7-above") << 7 << u"Txt_الايكو"_s << u"above"_s;
        QTest::newRow("11-fixed") << 11 << u"Txt_ملاحظات_الطبيب"_s << u"fixed"_s;
        QTest::newRow("12-fixed") << 12 << u"Txt_الشكاية"_s << u"fixed"_s;
    }
    void gridPlacedBelowAboveOrFixed()
    {
        QFETCH(int, list);
        QFETCH(QString, field);
        QFETCH(QString, where);
        m_f->makeSheet();
        sheet()->resize(1366, 600); // room above and below the boxes
        showSheet();
        buildAllTabs();
        auto *box = control<QWidget>(field);
        for (int i = 0; i < sheet()->count(); ++i) {
            // Selects whichever tab holds the box, so the data rows need not name it. All tabs
            // have to be built first, or the box could not be found.
            if (sheet()->widget(i)->isAncestorOf(box))
                sheet()->setCurrentIndex(i);
        }
        click(phraseButton(list));
        auto *grid = phraseGrid();
        QVERIFY(grid->isVisible());
        const QRect boxRect(box->mapTo(sheet(), QPoint(0, 0)), box->size());
        const QRect buttonRect(phraseButton(list)->mapTo(sheet(), QPoint(0, 0)), phraseButton(list)->size());
        // The union of box and button, both in sheet coordinates. The sheet is its own window
        // here, so the popup's position can be compared with it directly.
        const QRect area = boxRect | buttonRect;
        using namespace platform::twips;
        if (where == u"fixed"_s) {
            // The fixed measures are in twips and are converted the same way the sheet does, so
            // the test does not depend on the screen's resolution. Only the vertical place differs
            // between lists 11 and 12.
            QCOMPARE(grid->x(), toPixelsX(5935, sheet()));
            QCOMPARE(grid->y(), toPixelsY(list == 11 ? 1780 : 2151, sheet()));
            QCOMPARE(grid->width(), toPixelsX(5500, sheet()));
        } else {
            QCOMPARE(grid->x(), area.left());
            QCOMPARE(grid->width(), area.width());
            if (where == u"below"_s)
                QCOMPARE(grid->y(), area.bottom() + 1);
            else
                QCOMPARE(grid->geometry().bottom(), area.top() - 1);
        }
        // The phrase column is 5050 twips wide up to list 10 and 5000 from list 11 on.
        const int widthTwips = list <= 10 ? 5050 : 5000;
        QCOMPARE(grid->columnWidth(2), toPixelsX(widthTwips, grid));
    }

    // Shows how a phrase is added to existing text. List 1 adds {phrase}, the other lists here add
    // -{phrase}. Lists 11 and 12 also end each phrase with a line break when their switch is on,
    // so two picks give two lines after the old text.
    void appendedPhraseFollowsItsListRule_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("lineBreak");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1-allergy") << 1 << false << u"قديم{بنسلين}{بنسلين}"_s;
        QTest::newRow("2-past-illness") << 2 << false << u"قديم-{بنسلين}-{بنسلين}"_s;
        QTest::newRow("11-one-line") << 11 << false << u"قديم-{بنسلين}-{بنسلين}"_s;
        QTest::newRow("11-lines") << 11 << true << u"قديم-{بنسلين}\n-{بنسلين}\n"_s;
        QTest::newRow("12-one-line") << 12 << false << u"قديم-{بنسلين}-{بنسلين}"_s;
        QTest::newRow("12-lines") << 12 << true << u"قديم-{بنسلين}\n-{بنسلين}\n"_s;
    }
    // Picks the same phrase twice by double click, so that the second pick shows how a phrase
    // joins one added before it.
    void appendedPhraseFollowsItsListRule()
    {
        QFETCH(int, list);
        QFETCH(bool, lineBreak);
        QFETCH(QString, expected);
        addPhrases(list, {u"بنسلين"_s});
        m_f->makeSheet();
        sheet()->buildTab(8);
        // The patient's history boxes belong to the main window.
        QPlainTextEdit history(sheet());
        QToolButton historyButton(sheet());
        if (list <= 4) {
            history.setGeometry(10, 40, 300, 60);
            historyButton.setGeometry(310, 40, 20, 20);
            // Lists 1 to 4 get their button and box from outside. Both are locals with the sheet
            // as parent; they are destroyed when the test returns, before cleanup() destroys the
            // sheet, so the sheet does not try to delete them.
            sheet()->addPhraseTarget(list, &historyButton, &history);
        }
        showSheet();
        QPlainTextEdit *box
            = list <= 4 ? &history : control<QPlainTextEdit>(list == 11 ? u"Txt_ملاحظات_الطبيب"_s : u"Txt_الشكاية"_s);
        if (list == 11)
            sheet()->setCurrentIndex(8);
        box->setPlainText(u"قديم"_s);
        // The switches are numbered from list 11: Check3(1) belongs to list 11 and Check3(2) to
        // list 12. The other lists have none, so the pointer stays null.
        QCheckBox *lines = list >= 11 ? control<QCheckBox>(u"Check3(%1)"_s.arg(list - 10)) : nullptr;
        if (lines)
            QVERIFY(!lines->isEnabled()); // until the list is first opened
        click(list <= 4 ? &historyButton : phraseButton(list));
        if (lines) {
            QVERIFY(lines->isEnabled());
            // The switches start off with empty settings, so a click is made only where line
            // breaks are wanted.
            if (lineBreak)
                click(lines);
            QCOMPARE(lines->isChecked(), lineBreak);
        }
        QVERIFY(phraseGrid()->isVisible());
        doubleClickRow(phraseGrid(), 0, 2);
        doubleClickRow(phraseGrid(), 0, 2);
        QVERIFY(phraseGrid()->isVisible()); // stays open for the next phrase
        QCOMPARE(box->toPlainText(), expected);
        if (list == 12) {
            QVERIFY(m_f->person.requery());
            // Stored with carriage return and line feed, shown as one break.
            QCOMPARE(m_f->stored(u"tab_visit"_s, u"4"_s, u"idkey = 1"_s),
                     QString(expected).replace(u"\n"_s, u"\r\n"_s));
        }
    }

    // The typing limit of 254 does not hold back picked phrases. The phrase has 20 characters and
    // gets a hyphen and two braces, 23 in all, so 250 becomes 273.
    void phrasesGoBeyondTheTypingLimit()
    {
        addPhrases(12, {QString(20, u'ح')});
        m_f->makeSheet();
        showSheet();
        auto *box = control<QPlainTextEdit>(u"Txt_الشكاية"_s);
        box->setPlainText(QString(250, u'س'));
        click(phraseButton(12));
        doubleClickRow(phraseGrid(), 0, 2);
        QCOMPARE(box->toPlainText().size(), 250 + 23);
    }

    // Types a phrase into the empty last row and closes the list, then opens it again to see the
    // phrase in second place. The quotes and the percent sign have to survive both the insert and
    // the search for it.
    void phraseTypedIntoList7JoinsIt()
    {
        addPhrases(7, {u"ايكو طبيعي"_s});
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(7));
        auto *grid = phraseGrid();
        QCOMPARE(grid->model()->rowCount(), 2);
        const QString typed = u"قصور تاجي 'خفيف' 10%"_s;
        typeIntoCell(grid, 1, 2, typed);
        click(phraseButton(7));
        QCOMPARE(phraseCount(u"num_m = 7 AND list = ?"_s, {typed}), 1);
        click(phraseButton(7));
        // The source counts stored rows only, so 2 here means both phrases; the grid's model,
        // which adds the empty row, gave 2 at the start with only one phrase stored.
        QCOMPARE(grid->source()->rowCount(), 2);
        QCOMPARE(grid->model()->data(grid->model()->index(1, 2)).toString(), typed);
    }

    // The first phrase of an empty list is stored by Enter or Down, and a
    // new empty row opens under it.
    void firstPhraseOfAnEmptyListIsStoredAtOnce_data()
    {
        // The key travels as int and is turned back into Qt::Key in the test.
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("down") << int(Qt::Key_Down);
    }
    void firstPhraseOfAnEmptyListIsStoredAtOnce()
    {
        QFETCH(int, key);
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(5));
        auto *grid = phraseGrid();
        // With no phrase stored the model still has one row, the empty one, and that is where the
        // first phrase is typed.
        QCOMPARE(grid->model()->rowCount(), 1);
        const QModelIndex first = grid->model()->index(0, 2);
        grid->setCurrentIndex(first);
        grid->edit(first);
        QLineEdit *editor = cellEditor(grid);
        QVERIFY(editor);
        type(editor, u"صورة صدر"_s);
        QTest::keyClick(editor, Qt::Key(key));
        // Counted while the list is still open, so the key itself stored the phrase and not the
        // closing of the list.
        QCOMPARE(phraseCount(u"num_m = 5 AND list = ?"_s, {u"صورة صدر"_s}), 1);
        QCOMPARE(grid->model()->rowCount(), 2);
        // The current cell moves to the new empty row, so the next phrase can be typed at once;
        // the step below does this and ends with two phrases and three rows.
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
        typeIntoCell(grid, 1, 2, u"طبيعي"_s);
        QCOMPARE(phraseCount(u"num_m = 5"_s), 2);
        QCOMPARE(grid->model()->rowCount(), 3);
    }

    // The database refuses this phrase for lists below 21. After Enter it is found under a number
    // of 21 or more instead of in list 5, and without a message. The closing click then purges it,
    // as it does any row in that range.
    void refusedPhraseOnEnterGoesToThePurgeRange()
    {
        QCOMPARE(platform::testing::refuseInserts(m_f->db, u"tab_Public"_s, u"NEW.list = 'مرفوض' AND NEW.num_m < 21"_s,
                                                  u"refused"_s),
                 QString());
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(5));
        typeIntoCell(phraseGrid(), 0, 2, u"مرفوض"_s);
        QCOMPARE(phraseCount(u"num_m >= 21"_s), 1);
        QCOMPARE(phraseCount(u"num_m = 5"_s), 0);
        QCOMPARE(m_f->t.messages.count(), 0);
        click(phraseButton(5));
        QCOMPARE(phraseCount(u"1 = 1"_s), 0);
    }

    // Like the test before, but the editor is still open when the list is closed. The closing
    // click is what stores the phrase, and the row in the purge range is still there afterwards;
    // it goes with the next click, the one that opens the list again.
    void refusedPhraseIsMovedToThePurgeRangeWithoutMessage()
    {
        // The store refuses this phrase in any real list.
        QCOMPARE(platform::testing::refuseInserts(m_f->db, u"tab_Public"_s, u"NEW.list = 'مرفوض' AND NEW.num_m < 21"_s,
                                                  u"refused"_s),
                 QString());
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(5));
        // The last argument leaves out the Enter key, so at this point the text is only in the
        // cell's editor.
        typeIntoCell(phraseGrid(), 0, 2, u"مرفوض"_s, false); // closing the list stores it
        click(phraseButton(5));
        QCOMPARE(phraseCount(u"num_m >= 21"_s), 1);
        QCOMPARE(phraseCount(u"num_m = 5"_s), 0);
        QCOMPARE(m_f->t.messages.count(), 0);
        click(phraseButton(5));
        QCOMPARE(phraseCount(u"1 = 1"_s), 0);
    }

    // The phrases are at row 0 (with 50%), row 1 (with quotes) and row 2. The search finds text
    // inside a phrase, not only at its start. With _ or % taken as wildcards the last two rows
    // would match row 1, so staying on row 2 shows that they are read literally.
    void complaintTypeAheadMatchesLiterally_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byKeys"); // else set at once, so no prefix moves the list first
        QTest::newRow("plain") << 0 << u"بطني"_s << 2 << true;
        QTest::newRow("quote") << 0 << u"'حاد"_s << 1 << true;
        QTest::newRow("percent") << 2 << u"50%"_s << 0 << true;
        QTest::newRow("underscore-no-match") << 2 << u"أ_م"_s << 2 << false;
        QTest::newRow("percent-no-match") << 2 << u"ألم%حاد"_s << 2 << false;
    }
    // Opening list 12 gives the focus to the complaint box, and what is typed there moves the
    // current row of the list. Without a match the row stays where it was, which is why each case
    // sets its own start row.
    void complaintTypeAheadMatchesLiterally()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(bool, byKeys);
        addPhrases(12, {u"حرارة 50%"_s, u"ألم 'حاد'"_s, u"ألم بطني"_s});
        m_f->makeSheet();
        showSheet();
        click(phraseButton(12));
        // This number counts from 0, like the button names, so list 12 gives 11.
        QCOMPARE(sheet()->phraseLists()->LastPhraseList(), 11);
        auto *box = control<QPlainTextEdit>(u"Txt_الشكاية"_s);
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(phraseGrid()->source()->moveTo(start));
        if (byKeys)
            type(box, typed);
        else
            box->setPlainText(typed);
        QCOMPARE(phraseGrid()->source()->currentRow(), row);
        QCOMPARE(phraseGrid()->currentIndex().row(), row); // the grid shows where it moved
        QCOMPARE(m_f->t.messages.count(), 0);
    }

    // The switch of list 11 is kept under VL0/VL3 and that of list 12 under VL1/VL4. The setting
    // has to be there before makeSheet(), since the sheet reads it when it is made.
    void lineSwitchesAreReadAtStartAndSavedOnExit()
    {
        m_f->t.settings.setValue(u"VL0"_s, u"VL3"_s, u"1"_s);
        m_f->makeSheet();
        showSheet();
        sheet()->buildTab(8); // after the settings were read
        auto *diagnosis = control<QCheckBox>(u"Check3(1)"_s);
        auto *complaint = control<QCheckBox>(u"Check3(2)"_s);
        QVERIFY(diagnosis->isChecked());
        QVERIFY(!complaint->isChecked());
        QCOMPARE(complaint->toolTip(), u"سطر واحد أو اسطر متعددة"_s);
        // The switch is disabled until its list has been opened, so without this click the next
        // one would do nothing.
        click(phraseButton(12));
        click(complaint);
        sheet()->saveSettings();
        QCOMPARE(m_f->t.settings.value(u"VL0"_s, u"VL3"_s), u"1"_s);
        QCOMPARE(m_f->t.settings.value(u"VL1"_s, u"VL4"_s), u"1"_s);
    }
    // A visit without medicines still gets a fully shaped grid: the key column hidden, the four
    // captions and widths set, and one row ready for typing.
    void newVisitShowsTheShapedEmptyPrescription()
    {
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        QCOMPARE(m_f->medicine.rowCount(), 0);
        QCOMPARE(grid->model()->rowCount(), 1); // the empty row for a new medicine
        QVERIFY(grid->isColumnHidden(0));
        const QList<std::pair<QString, int>> shapes{
            {u"اسم الدواء"_s, 3000}, {u"الشكل الصيدلاني"_s, 2500}, {u"العدد"_s, 750}, {u"الملاحظات"_s, 4000}};
        using namespace platform::twips;
        // Column 0 is the hidden key, so the visible columns are 1 to 4 and each takes its caption
        // and width from entry c - 1.
        for (int c = 1; c <= 4; ++c) {
            QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), shapes.at(c - 1).first);
            QCOMPARE(grid->columnWidth(c), toPixelsX(shapes.at(c - 1).second, grid));
        }
        QCOMPARE(grid->rowHeightPixels(), toPixelsY(325, grid));
        QCOMPARE(grid->rowHeight(0), toPixelsY(325, grid));
    }

    // Fills the name and the quantity of a new row for visit 1 and then moves to visit 2. The move
    // has to store the row with the key of the visit it was typed in, not of the one moved to.
    void typedRowBelongsToTheVisitAndFollowsIt()
    {
        QVERIFY(m_f->addSecondVisit());
        addMedicines(2, {u"Brufen"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        typeIntoCell(prescriptionGrid(), 0, 1, u"أموكسيل"_s);
        // Still row 0: both cells have to end up in one stored row, which the two look-ups by name
        // below confirm.
        typeIntoCell(prescriptionGrid(), 0, 3, u"2"_s);
        QVERIFY(m_f->visit.moveNext()); // visit 2: its own rows
        QCOMPARE(m_f->medicine.rowCount(), 1);
        QCOMPARE(m_f->medicine.value(u"N_D"_s).toString(), u"Brufen"_s);
        QCOMPARE(m_f->stored(u"Tab_Medicine_Per"_s, u"id_m"_s, u"\"N_D\" = 'أموكسيل'"_s), u"1"_s);
        QCOMPARE(m_f->stored(u"Tab_Medicine_Per"_s, u"Adad"_s, u"\"N_D\" = 'أموكسيل'"_s), u"2"_s);
        // Loading another visit's rows could reset the columns, so their shape is checked again
        // after the move.
        QVERIFY(prescriptionGrid()->columnWidth(1) > 0); // shaped again for the new visit
        QVERIFY(prescriptionGrid()->isColumnHidden(0));
    }

    // The catalogue holds names and forms, so its button is offered in columns 1 and 2 and not for
    // the quantity or the notes.
    void enterShowsTheCatalogueButtonOnNameAndFormOnly_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("shown");
        QTest::newRow("name") << 1 << true;
        QTest::newRow("form") << 2 << true;
        QTest::newRow("quantity") << 3 << false;
        QTest::newRow("notes") << 4 << false;
    }
    void enterShowsTheCatalogueButtonOnNameAndFormOnly()
    {
        QFETCH(int, column);
        QFETCH(bool, shown);
        addMedicines(1, {u"Amoxil"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        clickCell(grid, 0, column); // a click acts as Enter
        QCOMPARE(catalogueButton()->isVisible(), shown);
        // Hidden by hand so that the second half tests the Enter key by itself; otherwise the
        // button could still be there from the click.
        catalogueButton()->hide();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(catalogueButton()->isVisible(), shown);
        if (shown) {
            const QRect cell = grid->visualRect(grid->model()->index(0, column));
            QVERIFY(cell.contains(catalogueButton()->geometry()));
            QCOMPARE(catalogueButton()->geometry().left(), cell.left()); // the far end, right to left
        }
    }

    // Seven medicines put the last one far enough down for the catalogue to fit above it. The test
    // then closes the catalogue in two ways: by its button and by focus leaving it.
    void catalogueOpensAboveTheRowAndClosesOnFocusLoss()
    {
        addCatalogue();
        addMedicines(1, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        clickCell(grid, 6, 1);
        click(catalogueButton());
        auto *catalogue = catalogueGrid();
        QVERIFY(catalogue->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid);
        const QRect cell = grid->visualRect(grid->model()->index(6, 1));
        // The top right corner is used because the layout runs from right to left: the catalogue
        // shares the right edge of the cell and ends one pixel above its row.
        const QPoint rowTop = grid->viewport()->mapTo(sheet(), cell.topRight());
        QCOMPARE(catalogue->geometry().bottom(), rowTop.y() - 1);
        QCOMPARE(catalogue->geometry().right(), rowTop.x());
        QCOMPARE(catalogue->width(), platform::twips::toPixelsX(6420, catalogue));
        QVERIFY(catalogue->isColumnHidden(0));
        QCOMPARE(catalogue->model()->headerData(1, Qt::Horizontal).toString(), u"اســـم الدواء"_s);
        QCOMPARE(catalogue->model()->headerData(2, Qt::Horizontal).toString(), u"الشـــكل الصيــدلانـي  "_s);
        QCOMPARE(catalogue->source()->rowCount(), 5);
        QCOMPARE(catalogueName(), u"A_b%"_s); // in name order
        // The button closes it again; focus leaving it closes it with the button.
        click(catalogueButton());
        QVERIFY(!catalogue->isVisible());
        click(catalogueButton());
        // Opening leaves the focus in the prescription grid, so the catalogue has to be given it
        // first; only then can it lose it. This way of closing also hides the button.
        catalogue->setFocus();
        grid->setFocus();
        QVERIFY(!catalogue->isVisible());
        QVERIFY(!catalogueButton()->isVisible());
    }

    // On the first rows there is no room above without covering the
    // toolbar: the catalogue opens below the row.
    void catalogueOnTheFirstRowOpensBelowClearOfTheToolbar()
    {
        addCatalogue();
        m_f->makeSheet();
        // Low in its window, as in the main window: there is room above the
        // first row in the window, but only over the toolbar.
        QWidget window;
        window.resize(1366, 768);
        sheet()->setParent(&window);
        // Takes the sheet out of the window before the window is destroyed. Otherwise the window
        // would delete its child, and the fixture, which owns the sheet, would delete it a second
        // time. The guard is declared after the window so that it runs first.
        const auto release = qScopeGuard([this] { sheet()->setParent(nullptr); });
        sheet()->setGeometry(0, 330, 1366, 430);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        openCatalogueAt(1);
        auto *grid = prescriptionGrid();
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        const QRect row(grid->viewport()->mapTo(&window, cell.topLeft()), cell.size());
        auto *bar = control<QToolBar>(u"Toolbar2"_s);
        const QRect toolbar(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        // The catalogue is a child of the window, not of the sheet, so its geometry is in window
        // coordinates; the row and the toolbar are mapped to the window for the same reason.
        QCOMPARE(catalogueGrid()->parentWidget(), &window);
        const QRect catalogue = catalogueGrid()->geometry();
        QCOMPARE(catalogue.top(), row.bottom() + 1);
        QCOMPARE(catalogue.right(), row.right());
        QVERIFY(!catalogue.intersects(toolbar));
        QVERIFY(!catalogue.intersects(row));
        // Placing it clear of the toolbar is not enough; at least three rows' height has to remain
        // to be of use.
        QVERIFY(catalogue.height() >= 3 * grid->rowHeightPixels());
    }

    // Esc on the new row leaves nothing; a row gets its visit's key only
    // when a value is stored in it.
    void escOnANewPrescriptionRowLeavesNothing()
    {
        // Tries three things on the new row: typing ended by Esc, a cell left empty, and a real
        // value. Only the last may leave a row in the table, and it carries key 1, the current
        // visit. loadPrescription() comes before each count, so the empty results are read at the
        // same stage as the final one.
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        clickCell(grid, 0, 1);
        const QModelIndex name = grid->model()->index(0, 1);
        grid->edit(name);
        QLineEdit *editor = cellEditor(grid);
        QVERIFY(editor);
        type(editor, u"أ"_s);
        QTest::keyClick(editor, Qt::Key_Escape);
        clickCell(grid, 0, 3);
        m_f->sheet->loadPrescription();
        QCOMPARE(m_f->db.scalar(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s).toInt(), 0);
        // An emptied cell is no value either.
        typeIntoCell(grid, 0, 4, QString());
        m_f->sheet->loadPrescription();
        QCOMPARE(m_f->db.scalar(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s).toInt(), 0);
        typeIntoCell(grid, 0, 4, u"بعد الطعام"_s);
        m_f->sheet->loadPrescription();
        QCOMPARE(m_f->db.scalar(u"SELECT id_m || '|' || \"Molahazat\" FROM \"Tab_Medicine_Per\""_s).toString(),
                 u"1|بعد الطعام"_s);
    }

    // A_b% is the first row and so the expected result where nothing should match. The search
    // skips leading spaces and ignores case: "  amp" finds Ampicillin. As wildcards, Am_ would
    // find Amoxil and B%n would find Brufen. In the quantity column B moves nothing, though Brufen
    // begins with it.
    void catalogueFollowsTheTypedNameOrForm_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byKeys"); // else put in at once, so no prefix moves the list first
        QTest::addColumn<QString>("expected");
        QTest::newRow("name-leading-spaces") << 1 << u"  amp"_s << true << u"Ampicillin"_s;
        QTest::newRow("name-quote") << 1 << u"O'"_s << true << u"O'Brien"_s;
        QTest::newRow("name-underscore-literal") << 1 << u"Am_"_s << false << u"A_b%"_s;
        QTest::newRow("name-percent-literal") << 1 << u"B%n"_s << false << u"A_b%"_s;
        QTest::newRow("form") << 2 << u"cap"_s << true << u"Ampicillin"_s;
        QTest::newRow("form-no-match") << 2 << u"zz"_s << true << u"A_b%"_s;
        QTest::newRow("quantity-no-search") << 3 << u"B"_s << true << u"A_b%"_s;
    }
    void catalogueFollowsTheTypedNameOrForm()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, byKeys);
        QFETCH(QString, expected);
        addCatalogue();
        m_f->makeSheet();
        showSheet();
        openCatalogueAt(1);
        auto *grid = prescriptionGrid();
        const QModelIndex cell = grid->model()->index(0, column);
        // Moving by the current index instead of a click keeps the catalogue open and does not run
        // the click handling of the cell.
        grid->setCurrentIndex(cell); // moved with the arrow keys
        grid->edit(cell);
        QLineEdit *editor = cellEditor(grid);
        QVERIFY(editor);
        if (byKeys) {
            type(editor, typed);
        } else {
            editor->selectAll();
            // insert() changes the text in one step. Typed by keys, "Am" would already move the
            // list to Amoxil before the underscore arrives.
            editor->insert(typed);
        }
        QVERIFY(catalogueGrid()->isVisible());
        QCOMPARE(catalogueName(), expected);
        QCOMPARE(m_f->t.messages.count(), 0);
    }

    // What is copied depends on the current column: from the name column both name and form, from
    // the form column the form only, from the quantity column nothing. The row starts as Amox with
    // the form tab, so each outcome can be told apart.
    void pickingCopiesIntoNameAndFormOnly_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form");
        QTest::newRow("name") << 1 << u"Ampicillin"_s << u"caps"_s;
        QTest::newRow("form") << 2 << u"Amox"_s << u"caps"_s;
        QTest::newRow("quantity") << 3 << u"Amox"_s << u"tab"_s;
    }
    void pickingCopiesIntoNameAndFormOnly()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QString, form);
        addCatalogue();
        addMedicines(1, {u"Amox"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        clickCell(grid, 0, 1);
        click(catalogueButton());
        grid->setCurrentIndex(grid->model()->index(0, column)); // moved with the arrow keys
        doubleClickRow(catalogueGrid(), 2, 1); // Ampicillin, caps
        QVERIFY(catalogueGrid()->isVisible()); // stays open
        QCOMPARE(grid->model()->data(grid->model()->index(0, 1)).toString(), name);
        QCOMPARE(grid->model()->data(grid->model()->index(0, 2)).toString(), form);
        // Reading the prescription again has to bring the picked values into the table before they
        // are looked up there.
        m_f->sheet->loadPrescription();
        QCOMPARE(m_f->stored(u"Tab_Medicine_Per"_s, u"N_D"_s, u"id_m = 1"_s), name);
        QCOMPARE(m_f->stored(u"Tab_Medicine_Per"_s, u"ch_s"_s, u"id_m = 1"_s), form);
    }

    // The same pick with no medicine stored yet: the catalogue is opened from the new row, so the
    // pick has to create a medicine, and its id_m has to be 1, the key of the current visit.
    void pickingIntoTheNewRowAddsAMedicineOfTheVisit()
    {
        addCatalogue();
        m_f->makeSheet();
        showSheet();
        openCatalogueAt(1);
        doubleClickRow(catalogueGrid(), 4, 1); // O'Brien, last in name order
        m_f->sheet->loadPrescription();
        QCOMPARE(m_f->db.scalar(u"SELECT id_m || '|' || \"N_D\" || '|' || ch_s FROM \"Tab_Medicine_Per\""_s).toString(),
                 u"1|O'Brien|drops"_s);
    }

    // After the last of two rows is deleted no row is current, rather than the one before it. The
    // toolbar's moves do not pick one either, so a second del finds nothing to delete and Amoxil
    // stays.
    void delOnTheLastRowLeavesNoCurrentRow()
    {
        addMedicines(1, {u"Amoxil"_s, u"Brufen"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        clickCell(prescriptionGrid(), 1, 3);
        QCOMPARE(m_f->medicine.currentRow(), 1);
        toolbarClick(u"del"_s);
        QVERIFY(!m_f->medicine.hasCurrentRow());
        QCOMPARE(m_f->db.scalar(u"SELECT group_concat(\"N_D\") FROM \"Tab_Medicine_Per\""_s).toString(), u"Amoxil"_s);
        toolbarClick(u"next"_s);
        QVERIFY(!m_f->medicine.hasCurrentRow());
        toolbarClick(u"prev"_s);
        QVERIFY(!m_f->medicine.hasCurrentRow());
        toolbarClick(u"del"_s); // nothing to delete
        QCOMPARE(m_f->db.scalar(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s).toString(), u"1"_s);
    }

    // Starts with five stored rows. Entering the tab removes the dot; the first "next" removes the
    // single spaces, also the one of visit 5, which leaves Amoxil and Brufen. From row 0 that step
    // lands on Brufen, the row after the purged ones.
    void toolbarMovesAndPurgesPlaceholders()
    {
        addMedicines(1, {u"Amoxil"_s, u"."_s, u" "_s, u"Brufen"_s});
        addMedicines(5, {u" "_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        QCOMPARE(m_f->medicine.rowCount(), 3); // the "." went on entering the tab
        clickCell(prescriptionGrid(), 0, 3);
        toolbarClick(u"next"_s);
        QCOMPARE(m_f->db.scalar(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s).toString(), u"2"_s);
        QCOMPARE(m_f->medicine.value(u"N_D"_s).toString(), u"Brufen"_s);
        toolbarClick(u"next"_s); // past the end: stays on the last
        QCOMPARE(m_f->medicine.value(u"N_D"_s).toString(), u"Brufen"_s);
        // There are two steps back though only one row lies before Brufen: the second finds no
        // earlier row and stays on Amoxil.
        toolbarClick(u"prev"_s);
        toolbarClick(u"prev"_s);
        QCOMPARE(m_f->medicine.value(u"N_D"_s).toString(), u"Amoxil"_s);
        toolbarClick(u"add"_s);
        QVERIFY(m_f->medicine.isAdding());
        // With two medicines at rows 0 and 1, the row being added is row 2.
        QCOMPARE(prescriptionGrid()->currentIndex().row(), 2);
        QSignalSpy help(sheet(), &clinic::ExamSheet::helpRequested);
        toolbarClick(u"help"_s);
        QCOMPARE(help.count(), 1);
    }

    // A refused row is dropped by itself: the row moved to becomes current, nothing is left
    // unsaved, and the next new row can be stored as usual. No message is shown for the refusal.
    void refusedPrescriptionRowIsCancelledAlone()
    {
        QCOMPARE(
            platform::testing::refuseInserts(m_f->db, u"Tab_Medicine_Per"_s, u"NEW.\"N_D\" = 'مرفوض'"_s, u"refused"_s),
            QString());
        addMedicines(1, {u"Amoxil"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        typeIntoCell(grid, 1, 1, u"مرفوض"_s);
        clickCell(grid, 0, 3); // leaving the row stores it: refused
        QCOMPARE(m_f->medicine.currentRow(), 0);
        QVERIFY(!m_f->medicine.isDirty());
        // The refused text must not linger in the new row, or this entry could not be stored as a
        // medicine of its own.
        typeIntoCell(grid, 1, 1, u"Brufen"_s);
        m_f->sheet->loadPrescription();
        QCOMPARE(
            m_f->db
                .scalar(
                    u"SELECT group_concat(\"N_D\", '|') FROM (SELECT \"N_D\" FROM \"Tab_Medicine_Per\" ORDER BY \"_rid\") AS o"_s)
                .toString(),
            u"Amoxil|Brufen"_s);
        QCOMPARE(m_f->medicine.rowCount(), 2);
        QCOMPARE(m_f->t.messages.count(), 0);
    }

    void altEAndSignalsOfTheSheet()
    {
        m_f->makeSheet();
        showSheet();
        QSignalSpy lab(sheet(), &clinic::ExamSheet::laboratoryRequested);
        QSignalSpy help(sheet(), &clinic::ExamSheet::helpRequested);
        sheet()->setCurrentIndex(7);
        sheet()->buildTab(8);
        click(control<QPushButton>(u"Command2"_s));
        QCOMPARE(lab.count(), 1);
        for (const QString &bar : {u"Toolbar3(0)"_s, u"Toolbar3(1)"_s})
            control<QToolBar>(bar)->findChild<QAction *>(u"help"_s)->trigger();
        QCOMPARE(help.count(), 2);
        showTab(9);
        control<QToolBar>(u"Toolbar2"_s)->setFocus();
        // The ampersand in the text makes Alt+E the access key, so the button can be worked from
        // the keyboard. The focus is put on the toolbar first, so that its arrival in the grid is
        // the key's doing.
        QCOMPARE(control<QPushButton>(u"Cmd_Medisine"_s)->text(), u"&enter1"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), prescriptionGrid()); // the access key clicks after a moment
    }
    // Goes through the ways a popup closes without its own button: a click on another field, a
    // click on a caption, scrolling the grid, and a change of tab.
    void clicksOnFieldsCaptionsAndSwitchesClosePopups()
    {
        addCatalogue();
        m_f->makeSheet();
        showSheet();
        sheet()->setCurrentIndex(7);
        click(phraseButton(5));
        QVERIFY(phraseGrid()->isVisible());
        // A text box takes its mouse clicks on the viewport, so the click is sent there and not to
        // the box itself.
        click(control<QPlainTextEdit>(u"Txt_تخطيط_القلب"_s)->viewport()); // a phrase-list field
        QVERIFY(!phraseGrid()->isVisible());
        click(phraseButton(5));
        QLabel *caption = nullptr;
        for (QLabel *l : sheet()->widget(7)->findChildren<QLabel *>()) {
            // Captions have no name to look up, so this one is found by its text, which includes
            // the space at the end.
            if (l->text() == u"الايكو "_s)
                caption = l;
        }
        QVERIFY(caption);
        click(caption);
        QVERIFY(!phraseGrid()->isVisible());

        openCatalogueAt(1);
        // An almost empty grid has nothing to scroll, so a range is set by hand; without it
        // setValue(3) would be cut back to 0 and no scroll would be signalled.
        prescriptionGrid()->verticalScrollBar()->setRange(0, 10);
        prescriptionGrid()->verticalScrollBar()->setValue(3); // scrolling closes the catalogue
        QVERIFY(!catalogueGrid()->isVisible());
        QVERIFY(!catalogueButton()->isVisible());
        openCatalogueAt(1);
        sheet()->setCurrentIndex(10);
        click(phraseButton(12));
        QVERIFY(phraseGrid()->isVisible());
        sheet()->setCurrentIndex(9);
        QVERIFY(!phraseGrid()->isVisible());
        QVERIFY(!catalogueGrid()->isVisible());
    }
    // A list that cannot be read is not opened, and the user is told why, once.
    void unreadableListsSayWhy()
    {
        addCatalogue();
        addPhrases(12, {u"سعال"_s});
        m_f->makeSheet();
        showSheet();
        showTab(9);
        auto *grid = prescriptionGrid();
        // The button has to be showing before the table is renamed, so that the reading by the
        // catalogue is what fails.
        clickCell(grid, grid->model()->rowCount() - 1, 1);
        QVERIFY(catalogueButton()->isVisible());
        QVERIFY_EXEC(m_f->db, u"ALTER TABLE tab_medicine RENAME TO tab_medicine_away"_s);
        click(catalogueButton());
        QVERIFY(!catalogueGrid()->isVisible());
        QCOMPARE(m_f->t.messages.count(), 1);
        QVERIFY2(m_f->t.messages.last().text.contains(u"tab_medicine"_s), qPrintable(m_f->t.messages.last().text));

        sheet()->setCurrentIndex(10);
        QVERIFY_EXEC(m_f->db, u"ALTER TABLE \"tab_Public\" RENAME TO tab_Public_away"_s);
        click(phraseButton(12));
        QVERIFY(!phraseGrid()->isVisible());
        // One more message than before, so each failed opening reports once; its text names the
        // table that could not be read.
        QCOMPARE(m_f->t.messages.count(), 2);
        QVERIFY2(m_f->t.messages.last().text.contains(u"tab_Public"_s), qPrintable(m_f->t.messages.last().text));
    }

    // Both rules delete a single space and the rows of lists from 21 up; only BlankOrEmpty also
    // deletes empty text. Of the five rows added, it removes 3 and Blank removes 2. Two spaces
    // stay under either rule. The trailing | in the second result is the empty phrase that was
    // kept.
    void purgeRulesForTheMainWindowAndTheSurgicalReports_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("left");
        QTest::newRow("main-window") << int(clinic::sheet::PurgeRule::BlankOrEmpty) << 3 << u"phrase|  "_s;
        QTest::newRow("surgical-reports") << int(clinic::sheet::PurgeRule::Blank) << 2 << u"phrase|  |"_s;
    }
    void purgeRulesForTheMainWindowAndTheSurgicalReports()
    {
        QFETCH(int, rule);
        QFETCH(int, deleted);
        QFETCH(QString, left);
        addPhrases(13, {u"phrase"_s, u" "_s, u"  "_s, u""_s});
        addPhrases(21, {u"junk"_s});
        // A purge that failed has no value and becomes -1, which equals none of the expected
        // counts. The rule is passed as int in the data table and cast back here.
        QCOMPARE(clinic::purgePhrases(m_f->db, clinic::PurgeRule(rule)).value_or(-1), deleted);
        QCOMPARE(
            m_f->db
                .scalar(
                    u"SELECT group_concat(list, '|') FROM (SELECT list FROM \"tab_Public\" ORDER BY \"_rid\") AS o"_s)
                .toString(),
            left);
    }

    // A phrase erased in the grid is stored as missing text; the main
    // window's purge takes it like empty text, the surgical reports' keeps it.
    void erasedPhraseIsPurgedLikeEmptyText_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("left");
        QTest::newRow("main-window") << int(clinic::sheet::PurgeRule::BlankOrEmpty) << 1;
        QTest::newRow("surgical-reports") << int(clinic::sheet::PurgeRule::Blank) << 2;
    }
    void erasedPhraseIsPurgedLikeEmptyText()
    {
        QFETCH(int, rule);
        QFETCH(int, left);
        addPhrases(12, {u"سعال"_s});
        QVERIFY_EXEC(m_f->db, u"INSERT INTO \"tab_Public\" (num_m, list) VALUES (12, NULL)"_s);
        // Two rows go in, so the number deleted is 2 minus the number left: 1 for the main window,
        // 0 for the surgical reports.
        QCOMPARE(clinic::purgePhrases(m_f->db, clinic::PurgeRule(rule)).value_or(-1), 2 - left);
        QCOMPARE(m_f->db.scalar(u"SELECT count(*) FROM \"tab_Public\""_s).toInt(), left);
    }

    // The sheet comes with its first tab only; another is built when first
    // shown, showing what is stored, and a tab never built changes nothing.
    void laterTabIsBuiltOnFirstShowingWithItsStoredValues()
    {
        QVERIFY_EXEC(m_f->db, u"UPDATE tab_visit1 SET \"35\" = 'مطلي', \"47\" = 'عفوي' WHERE id_m = 1"_s);
        QVERIFY_EXEC(m_f->db, u"UPDATE tab_visit SET \"5\" = 'سيئة' WHERE idkey = 1"_s);
        QVERIFY_EXEC(m_f->db, u"UPDATE tab_person SET \"Bd_Tamth\" = '13' WHERE id = 1"_s);
        // The sources were read in open(), before the updates above; without this re-read the
        // sheet would show the old values.
        QVERIFY(m_f->person.requery());
        m_f->makeSheet();
        showSheet();
        for (int i = 0; i < sheet()->count(); ++i)
            QCOMPARE(sheet()->isTabBuilt(i), i == 10);
        // No such control exists yet, rather than an empty one, so an unbuilt tab has nothing that
        // could overwrite its columns.
        QVERIFY(!control<QComboBox>(u"Cmb_اللسان"_s));
        QVERIFY(control<QPlainTextEdit>(u"Txt_الشكاية"_s));

        // Typed on the first tab and stored by a re-read: the columns of
        // the tabs not built keep their values.
        type(control<QPlainTextEdit>(u"Txt_الشكاية"_s), u"صداع"_s);
        QVERIFY(m_f->person.requery());
        QCOMPARE(m_f->stored(u"tab_visit"_s, u"4"_s, u"idkey = 1"_s), u"صداع"_s);
        QCOMPARE(m_f->stored(u"tab_visit"_s, u"5"_s, u"idkey = 1"_s), u"سيئة"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"35"_s, u"id_m = 1"_s), u"مطلي"_s);
        QCOMPARE(m_f->stored(u"tab_person"_s, u"Bd_Tamth"_s, u"id = 1"_s), u"13"_s);

        // The spy is set up after makeSheet(), so the first tab is not counted. Showing tab 3 and
        // tab 0 gives two signals, and coming back to tab 3 adds none.
        QSignalSpy built(sheet(), &clinic::ExamSheet::tabBuilt);
        showTab(3);
        QCOMPARE(built.count(), 1);
        QCOMPARE(built.at(0).at(0).toInt(), 3);
        QVERIFY(sheet()->isTabBuilt(3));
        QVERIFY(!sheet()->isTabBuilt(0));
        auto *tongue = control<QComboBox>(u"Cmb_اللسان"_s);
        QVERIFY(tongue && tongue->isVisible());
        QCOMPARE(tongue->currentText(), u"مطلي"_s);
        showTab(0);
        QCOMPARE(control<QComboBox>(u"Cmb_الحالة_العامة"_s)->currentText(), u"سيئة"_s);
        showTab(3);
        QCOMPARE(built.count(), 2); // each tab once
        // Built without being shown, a tab still has to be filled with the stored values.
        sheet()->buildTab(6);
        QCOMPARE(control<QLineEdit>(u"Txt_بدء_الطمث"_s)->text(), u"13"_s);
        // This field's tab was not built during the whole test, and its column 47 still holds the
        // stored value after another re-read.
        QCOMPARE(control<QComboBox>(u"Cmb_فتح_العين"_s), nullptr);
        QVERIFY(m_f->person.requery());
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"47"_s, u"id_m = 1"_s), u"عفوي"_s);
    }

    // A tab built while its row holds edits not stored yet shows the row as
    // it is, and the move stores both the old edits and the new.
    void editOnALazilyBuiltTabIsStoredOnMove()
    {
        QVERIFY(m_f->addSecondVisit());
        QVERIFY_EXEC(m_f->db, u"UPDATE tab_visit SET \"20\" = 'دافعة' WHERE idkey = 1"_s);
        // The update went straight to the table, so the visits are loaded again before the sheet
        // is made.
        QVERIFY(m_f->records.loadVisits());
        m_f->makeSheet();
        showSheet();
        type(control<QPlainTextEdit>(u"Txt_الشكاية"_s), u"زلة"_s);
        // Confirms that the edit is still unsaved when tab 1 is built; otherwise the test would
        // not cover building a tab over a changed row.
        QVERIFY(m_f->visit.isDirty());
        QVERIFY(!sheet()->isTabBuilt(1));
        showTab(1);
        QCOMPARE(control<QComboBox>(u"Cmb_ضربات_القلب"_s)->currentText(), u"دافعة"_s);
        auto *murmur = control<QComboBox>(u"Cmb_النفخات_القلبية"_s);
        type(murmur->lineEdit(), u"خفيفة"_s);
        showTab(3);
        type(control<QComboBox>(u"Cmb_اللسان"_s)->lineEdit(), u"جاف"_s);
        // Has to store three edits and keep column 20: columns 4 and 21 are in tab_visit and
        // column 35 is in tab_visit1, so both sources are involved.
        QVERIFY(m_f->visit.moveNext()); // no focus change, no Enter
        QCOMPARE(m_f->stored(u"tab_visit"_s, u"4"_s, u"idkey = 1"_s), u"زلة"_s);
        QCOMPARE(m_f->stored(u"tab_visit"_s, u"20"_s, u"idkey = 1"_s), u"دافعة"_s);
        QCOMPARE(m_f->stored(u"tab_visit"_s, u"21"_s, u"idkey = 1"_s), u"خفيفة"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"35"_s, u"id_m = 1"_s), u"جاف"_s);
        QCOMPARE(control<QComboBox>(u"Cmb_اللسان"_s)->currentText(), QString());
        QCOMPARE(murmur->currentText(), QString());
        QVERIFY(m_f->visit.moveFirst());
        QCOMPARE(control<QComboBox>(u"Cmb_اللسان"_s)->currentText(), u"جاف"_s);
        QCOMPARE(murmur->currentText(), u"خفيفة"_s);
    }

    // The treatment tab built late reads the current visit's medicines then.
    void treatmentTabBuiltLateShowsTheVisitsMedicines()
    {
        QVERIFY(m_f->addSecondVisit());
        addMedicines(1, {u"Amoxil"_s});
        addMedicines(2, {u"Brufen"_s, u"Zinnat"_s});
        m_f->makeSheet();
        showSheet();
        QVERIFY(!sheet()->prescription());
        // The visit changes while the tab does not exist, so when it is built it has to load for
        // visit 2, not for the visit current when the sheet was made.
        QVERIFY(m_f->visit.moveNext());
        showTab(9);
        QCOMPARE(m_f->medicine.rowCount(), 2);
        QCOMPARE(prescriptionGrid()->model()->rowCount(), 3);
        QVERIFY(prescriptionGrid()->isColumnHidden(0));
        QVERIFY(m_f->visit.moveFirst());
        QCOMPARE(m_f->medicine.value(u"N_D"_s).toString(), u"Amoxil"_s);
    }

    // The Tab key goes through a tab's fields in their order and then to the
    // tab bar, whichever order the tabs were built in.
    void tabKeyFollowsTheFieldsWhateverTheBuildOrder()
    {
        m_f->makeSheet();
        showSheet();
        // The order is mixed on purpose; tab 10 is left out because the sheet already built it.
        for (int i : {8, 3, 0, 7, 6, 1})
            sheet()->buildTab(i);
        const auto &tabs = clinic::sheet::sheetTabs();
        for (int i : {0, 1, 6, 7, 8, 10}) {
            sheet()->setCurrentIndex(i);
            QStringList expected;
            // The line-break switches are off until their list is opened.
            for (const auto &f : tabs.at(i).fields)
                expected << f.control;
            // The laboratory button is not in the field table, so it is added by hand after the
            // last field of tab 7.
            if (i == 7)
                expected << u"Command2"_s;
            // The name Qt itself gives to the tab bar of a QTabWidget.
            expected << u"qt_tabwidget_tabbar"_s;
            control<QWidget>(expected.first())->setFocus();
            QStringList visited{QApplication::focusWidget()->objectName()};
            // Stops after as many steps as names are expected, so a focus that goes round in
            // circles ends in a failed comparison and not in an endless loop.
            while (visited.size() < expected.size()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(visited, expected);
        }
    }

    // A tab built after other widgets joined the window keeps its place in
    // the window's Tab order: from its last field Tab goes on to what follows
    // the sheet, as when every tab was built with the sheet.
    void tabBuiltLateKeepsItsPlaceInTheWindowsTabOrder()
    {
        m_f->makeSheet();
        QWidget window;
        window.resize(1366, 768);
        sheet()->setParent(&window);
        // Same need as in the catalogue test: the sheet has to leave the window before the
        // window's destructor deletes its children.
        const auto release = qScopeGuard([this] { sheet()->setParent(nullptr); });
        sheet()->setGeometry(0, 200, 1366, 560);
        QPlainTextEdit after(&window);
        after.setGeometry(10, 10, 300, 60);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Tab 0 is built only now, after the other box has joined the window. Its new fields must
        // not be put at the end of the window's order, behind that box.
        showTab(0);
        control<QPlainTextEdit>(u"Txt_اخرى_فحص_سريري"_s)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &after);
    }

    // Saving must not depend on the checkbox existing: for a tab not built the sheet writes back
    // the value it read at the start, so the 0 set meanwhile becomes 1 again. The other switch was
    // off and is saved as 0.
    void lineSwitchOfATabNotBuiltKeepsTheStateReadAtStart()
    {
        m_f->t.settings.setValue(u"VL0"_s, u"VL3"_s, u"1"_s);
        m_f->makeSheet();
        m_f->t.settings.setValue(u"VL0"_s, u"VL3"_s, u"0"_s); // changed behind the sheet's back
        QVERIFY(!sheet()->isTabBuilt(8));
        sheet()->saveSettings();
        QCOMPARE(m_f->t.settings.value(u"VL0"_s, u"VL3"_s), u"1"_s);
        QCOMPARE(m_f->t.settings.value(u"VL1"_s, u"VL4"_s), u"0"_s);
    }

    // Each tab at the height the sheet gets on a 1366x768 screen: every
    // caption shown whole, nothing squeezed below its smallest size.
    void everyTabFitsWithoutClippedCaptions()
    {
        addCatalogue();
        addMedicines(1, {u"Amoxil"_s, u"Brufen"_s});
        addPhrases(12, {u"ألم بطني منذ يومين"_s, u"سعال جاف"_s, u"حرارة"_s});
        m_f->makeSheet();
        showSheet();
        // Names a folder for pictures of the tabs. When it is not set, the test only measures and
        // saves nothing.
        const QString shots = qEnvironmentVariable("SHEET_SHOTS");
        for (int i = 0; i < sheet()->count(); ++i) {
            sheet()->setCurrentIndex(i);
            QWidget *page = sheet()->widget(i);
            // If the page needs more height than it has, the layout squeezes its widgets; the
            // message gives both numbers for the tab concerned.
            QVERIFY2(
                page->minimumSizeHint().height() <= page->height(),
                qPrintable(
                    u"tab %1 needs %2 px, has %3"_s.arg(i).arg(page->minimumSizeHint().height()).arg(page->height())));
            QVERIFY2(page->minimumSizeHint().width() <= page->width(), qPrintable(u"tab %1 too wide"_s.arg(i)));
            for (QLabel *label : page->findChildren<QLabel *>()) {
                // Hidden labels are skipped, since only those on screen can have a clipped
                // caption.
                if (label->isVisible())
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
            if (!shots.isEmpty())
                QVERIFY(sheet()->grab().save(QDir(shots).filePath(u"sheet-tab%1.png"_s.arg(i))));
        }
        if (shots.isEmpty())
            return;
        sheet()->setCurrentIndex(10);
        // The two popups are opened for the pictures alone, so this part runs only when a folder
        // was given.
        click(phraseButton(12));
        type(control<QPlainTextEdit>(u"Txt_الشكاية"_s), u"سعال"_s);
        QVERIFY(sheet()->grab().save(QDir(shots).filePath(u"sheet-tab10-phrases.png"_s)));
        openCatalogueAt(1);
        QVERIFY(sheet()->grab().save(QDir(shots).filePath(u"sheet-tab9-catalogue.png"_s)));
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated file is included
// after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestExamSheet)
#include "tst_examsheet.moc"
