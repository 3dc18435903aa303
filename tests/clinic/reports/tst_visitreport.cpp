/*
 * Checks how a visit is staged for printing and what the preview then shows. The fixture seeds one
 * patient with two visits through m_db; staging copies a visit's complaint, diagnosis and medicine
 * lines into a row of Tab_Print_Per, and the preview lays out that row with the heading kept in
 * tab_Lab. Preview tests hand over the services rather than m_db, so what the preview writes is
 * read back through a separate connection. The tests without a window call the store functions
 * directly on m_db.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/reports/visitreportpreview.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visitreport.h"
#include "platform/db/database.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
using platform::Message;

// QtTest runs init() and cleanup() around each test function and again around each data row, so a
// row cannot see the medicines or headings added by the one before.
class TestVisitReport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_test;
    Database m_db;
    // Kept so that a test can open a second connection to the same database, or remove the file
    // under the window.
    QString m_path;

    // Patient 1 with visit 7 (and its examination row), plus visit 8 of
    // the same patient.
    void addVisit(qint64 key, int number, const QString &complaint, const QVariant &diagnosis)
    {
        // The column name 4 needs its double quotes, because a bare 4 in SQL is a number. It holds
        // the complaint, which staging copies to shk.
        QVERIFY_EXEC(m_db,
                     u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, 1, ?, ?, ?)"_s,
                     {key, number, QDate(2026, 3, 14), complaint});
        // The examination row is added even when the diagnosis is null, so visit 8 starts with a
        // row whose "87" is NULL. The case of no row at all is made by deleting it in its own
        // test.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit1 (id_m, \"87\") VALUES (?, ?)"_s, {key, diagnosis});
    }
    // Takes variants so that a test can pass a default QVariant and store NULL. The order of the
    // calls matters, since the tests expect the treatment lines in the order the medicines were
    // added.
    void addMedicine(qint64 key, const QVariant &name, const QVariant &form)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Medicine_Per\" (id_m, \"N_D\", ch_s) VALUES (?, ?, ?)"_s,
                     {key, name, form});
    }
    int stagedRows(qint64 key)
    {
        return m_db.scalar(u"SELECT count(*) FROM \"Tab_Print_Per\" WHERE id_m = ?"_s, {key}).toInt();
    }
    // A column name cannot be bound as an SQL parameter, so it is put into the text with arg(),
    // while the key is bound.
    QVariant staged(qint64 key, const QString &column)
    {
        return m_db.scalar(u"SELECT \"%1\" FROM \"Tab_Print_Per\" WHERE id_m = ?"_s.arg(column), {key});
    }
    // The key "7" must match the visit seeded by init(), since the preview tests look for the
    // staged row under 7. The name, the visit number "2" and the date are printed as L1, L2 and
    // L3.
    clinic::CurrentVisit current() const { return {u"1"_s, u"محمد الأحمد"_s, u"7"_s, u"2"_s, u"14/03/2026"_s}; }

private Q_SLOTS:
    // With the application set right to left, the left-to-right heading expected in heading() must
    // come from the heading's own layout and not from the application's default.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // The services come first because the database path is derived from them. Visit 7 gets a
    // diagnosis and visit 8 gets none, which gives the tests one full and one partly empty visit.
    void init()
    {
        m_test = std::make_unique<platform::testing::TestServices>();
        m_path = clinic::databaseLocation(m_test->services());
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (1, 'محمد الأحمد')"_s);
        addVisit(7, 2, u"صداع منذ 10/5"_s, u"شقيقة"_s);
        addVisit(8, 3, u"سعال"_s, QVariant());
    }
    void cleanup()
    {
        m_db.close();
        m_test.reset();
    }

    // The medicine of visit 8 is inserted between the two of visit 7, so a text that ignored the
    // visit key would show it in the middle.
    void treatmentTextOfTwoMedicines()
    {
        addMedicine(7, u"Augmentin 1g"_s, u"حب"_s);
        addMedicine(8, u"Other visit"_s, u"x"_s);
        addMedicine(7, u"Paracetamol 500mg"_s, u"شراب"_s);
        // Comparing UTF-8 bytes fixes the exact line ending: line feed first, then carriage
        // return, after the last one too.
        const QByteArray expected = QByteArray(" - Augmentin 1g { ") + "\xD8\xAD\xD8\xA8" + " } \x0A\x0D"
            + " - Paracetamol 500mg { " + "\xD8\xB4\xD8\xB1\xD8\xA7\xD8\xA8" + " } \x0A\x0D";
        const std::optional<QString> text = clinic::StagePrescriptionText(m_db, 7);
        QVERIFY(text);
        QCOMPARE(text->toUtf8(), expected);
        QVERIFY(clinic::stageVisitReport(m_db, 7));
        QCOMPARE(staged(7, u"Ad"_s).toString().toUtf8(), expected);
    }

    // A line is " - ", the name, " { ", the form and " } \n\r". A null name or form counts as
    // empty text and the fixed parts stay, so no name gives " -  {" with two spaces. Nothing is
    // trimmed: a name of one blank gives three.
    void treatmentLines_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("form");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << QVariant(u"Zinnat"_s) << QVariant(u"معلق"_s) << u" - Zinnat { معلق } \n\r"_s;
        QTest::newRow("no-name") << QVariant() << QVariant(u"حب"_s) << u" -  { حب } \n\r"_s;
        QTest::newRow("no-form") << QVariant(u"Zinnat"_s) << QVariant() << u" - Zinnat {  } \n\r"_s;
        QTest::newRow("blank-name") << QVariant(u" "_s) << QVariant(u""_s) << u" -   {  } \n\r"_s;
    }
    void treatmentLines()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, form);
        QFETCH(QString, line);
        // A fixed first medicine shows that a null in the second line leaves the first one whole.
        addMedicine(7, u"Augmentin"_s, u"حب"_s);
        addMedicine(7, name, form);
        QCOMPARE(clinic::StagePrescriptionText(m_db, 7), std::optional(u" - Augmentin { حب } \n\r"_s + line));
    }

    // No medicines is a success with empty text, not a failure: the optional holds a value. In the
    // staged row the same case becomes NULL, while complaint and diagnosis are still filled.
    void noMedicineLeavesTheTreatmentEmpty()
    {
        QCOMPARE(clinic::StagePrescriptionText(m_db, 7), std::optional(QString()));
        QVERIFY(clinic::stageVisitReport(m_db, 7));
        QVERIFY(staged(7, u"Ad"_s).isNull());
        QCOMPARE(staged(7, u"shk"_s).toString(), u"صداع منذ 10/5"_s);
        QCOMPARE(staged(7, u"tsh"_s).toString(), u"شقيقة"_s);
    }

    // Staging a visit again must replace its row, not add a second one or clear the other visit's.
    void stagingTwiceLeavesOneRow()
    {
        addMedicine(7, u"Augmentin"_s, u"حب"_s);
        QVERIFY(clinic::stageVisitReport(m_db, 8));
        QVERIFY(clinic::stageVisitReport(m_db, 7));
        // Changing the complaint between the two stagings tells a refreshed row from one left over
        // from the first.
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET \"4\" = 'ألم' WHERE idkey = 7"_s);
        QVERIFY(clinic::stageVisitReport(m_db, 7));
        QCOMPARE(stagedRows(7), 1);
        QCOMPARE(staged(7, u"shk"_s).toString(), u"ألم"_s);
        QCOMPARE(staged(7, u"Ad"_s).toString(), u" - Augmentin { حب } \n\r"_s);
        // The other visit keeps its own staging.
        QCOMPARE(stagedRows(8), 1);
        QCOMPARE(staged(8, u"shk"_s).toString(), u"سعال"_s);
    }

    // The diagnosis comes from tab_visit1, but a plain join on that table would drop a visit
    // without a row there. The complaint must still be staged, with a NULL diagnosis.
    void visitWithoutExaminationRowStagesItsComplaint()
    {
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_visit1 WHERE id_m = 8"_s);
        QVERIFY(clinic::stageVisitReport(m_db, 8));
        QCOMPARE(staged(8, u"shk"_s).toString(), u"سعال"_s);
        QVERIFY(staged(8, u"tsh"_s).isNull());
    }

    // An unknown key is no error: the call reports success and adds no row, not even an empty one.
    void unknownVisitStagesNothing()
    {
        QVERIFY(clinic::stageVisitReport(m_db, 99));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"Tab_Print_Per\""_s).toInt(), 0);
    }

    // A staging that fails halfway leaves the earlier staging in place.
    void failedStagingChangesNothing()
    {
        QVERIFY(clinic::stageVisitReport(m_db, 7));
        // With its table renamed, reading the medicines fails, which makes the staging fail after
        // a good one.
        QVERIFY_EXEC(m_db, u"ALTER TABLE \"Tab_Medicine_Per\" RENAME TO Tab_Medicine_Gone"_s);
        // The new complaint would appear in shk if the failed attempt had kept part of its work.
        // The old text shows that it did not.
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET \"4\" = 'changed' WHERE idkey = 7"_s);
        DbError error;
        QVERIFY(!clinic::stageVisitReport(m_db, 7, &error));
        QVERIFY(error.isError());
        QCOMPARE(stagedRows(7), 1);
        QCOMPARE(staged(7, u"shk"_s).toString(), u"صداع منذ 10/5"_s);
    }

    // Follows the heading through its states. No row reads as nullopt; ensuring the row twice
    // still leaves one, holding a single blank; an emptied heading is a value, while NULL reads as
    // nullopt again.
    void printHeading()
    {
        QCOMPARE(clinic::readPrintHeading(m_db), std::nullopt);
        QVERIFY(clinic::ensurePrintHeadingRow(m_db));
        QVERIFY(clinic::ensurePrintHeadingRow(m_db));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"tab_Lab\""_s).toInt(), 1);
        QCOMPARE(clinic::readPrintHeading(m_db), std::optional(u" "_s));
        QVERIFY(clinic::savePrintHeading(m_db, u"عيادة\nدمشق"_s));
        // A second row must not disturb reading: the heading saved in the first row still comes
        // back.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES ('second row')"_s);
        QCOMPARE(clinic::readPrintHeading(m_db), std::optional(u"عيادة\nدمشق"_s));
        QVERIFY(clinic::savePrintHeading(m_db, QString(u""_s)));
        QCOMPARE(clinic::readPrintHeading(m_db), std::optional(QString()));
        // Without a WHERE clause both rows become NULL, so the result does not depend on which row
        // is read.
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_Lab\" SET lab = NULL"_s);
        QCOMPARE(clinic::readPrintHeading(m_db), std::nullopt);
    }

    // Saving must work without ensurePrintHeadingRow() having been called. An UPDATE alone would
    // match no row and lose the text.
    void savingIntoAnEmptyTableAddsTheRow()
    {
        QVERIFY(clinic::savePrintHeading(m_db, u"Dr A"_s));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"tab_Lab\""_s).toInt(), 1);
        QCOMPARE(clinic::readPrintHeading(m_db), std::optional(u"Dr A"_s));
    }

    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number: "  7 abc" gives 7. Text that does not begin with a number gives 0, as empty text
    // does.
    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << u"12"_s << qint64(12);
        QTest::newRow("blanks-and-rest") << u"  7 abc"_s << qint64(7);
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("letters") << u"x1"_s << qint64(0);
        QTest::newRow("negative") << u"-3"_s << qint64(-3);
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(clinic::numericValue(text), value);
    }

    // A name of blanks passes, so the check looks for emptiness and does not trim first.
    void nameChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << u"  "_s << true;
        QTest::newRow("name") << u"سارة"_s << true;
    }
    void nameChecks()
    {
        QFETCH(QString, name);
        QFETCH(bool, passes);
        QCOMPARE(clinic::checkNameBeforeVisitReport(m_test->messages, name), passes);
        QCOMPARE(m_test->messages.count(), passes ? 0 : 1);
        if (!passes) {
            const Message &m = m_test->messages.last();
            QCOMPARE(m.text, u"أدخل اسم المريض أولاً"_s);
            QCOMPARE(m.title, u"تنبيه"_s);
            QCOMPARE(m.icon, Message::Icon::Information);
            QCOMPARE(m.buttons, Message::Buttons::Ok);
            QVERIFY(m.alignRight);
        }
        // The menu command only beeps.
        QCOMPARE(clinic::checkNameBeforeVisitReportQuietly(m_test->beep, name), passes);
        QCOMPARE(m_test->beep.count, passes ? 0 : 1);
        // Still the one message from the first check on an empty name, so the quiet check added
        // none.
        QCOMPARE(m_test->messages.count(), passes ? 0 : 1);
    }

    // The main window's re-read writes the complaint still in its box.
    void unsavedComplaintIsPrinted()
    {
        QWidget owner;
        addMedicine(7, u"Paracetamol 500mg"_s, u"حب"_s);
        QVERIFY(clinic::savePrintHeading(m_db, u"عيادة الدكتور أحمد"_s));
        // The stored layout is what makes Lab1 print right to left below.
        clinic::storeHeadingLayout(m_test->settings, clinic::ClinicReport::DataRepPublic,
                                   clinic::HeadingLayout::arabic());
        int saves = 0;
        // Stands in for the main window: it writes over a connection of its own. The preview must
        // call it before staging, or shk would still show the complaint seeded by init().
        auto save = [&] {
            ++saves;
            Database mainWindow;
            return mainWindow.open(m_path)
                && mainWindow.exec(u"UPDATE tab_visit SET \"4\" = ? WHERE idkey = 7"_s, {u"دوار وإقياء"_s});
        };
        // The window deletes itself when closed. QPointer turns null at that moment, where a plain
        // pointer would be left dangling.
        QPointer<platform::report::ReportPreview> preview = clinic::PreviewVisitReport(
            m_test->services(), [this] { return current(); }, save, &owner);
        QVERIFY(preview);
        QCOMPARE(saves, 1);
        QVERIFY(preview->isVisible());
        QVERIFY(!preview->isModal());
        QCOMPARE(preview->parentWidget(), &owner);
        QCOMPARE(preview->windowTitle(), u"تقرير للطباعة"_s);
        QVERIFY2(preview->loadError().isEmpty(), qPrintable(preview->loadError()));
        QCOMPARE(preview->pageCount(), 1);
        const platform::report::Page &page = preview->document().pages.at(0);
        QCOMPARE(page.item(u"shk"_s)->text, u"دوار وإقياء"_s);
        QCOMPARE(page.item(u"Tsh"_s)->text, u"شقيقة"_s);
        // The staged text ends in "\n\r", but the page item holds the line feed alone.
        QCOMPARE(page.item(u"Ad"_s)->text, u" - Paracetamol 500mg { حب } \n"_s);
        QCOMPARE(page.item(u"L1"_s)->text, u"محمد الأحمد"_s);
        QCOMPARE(page.item(u"L2"_s)->text, u"2"_s);
        QCOMPARE(page.item(u"L3"_s)->text, u"14/03/2026"_s);
        QCOMPARE(page.item(u"Lab1"_s)->text, u"عيادة الدكتور أحمد"_s);
        QCOMPARE(page.item(u"Lab1"_s)->direction, Qt::RightToLeft);
        QCOMPARE(m_test->messages.count(), 0);
        preview->close();
        QTRY_VERIFY(preview.isNull()); // deleted on close
    }

    void previewingTwiceLeavesOneStagedRow()
    {
        QWidget owner;
        // The empty save function means there is nothing to store first; the preview must accept
        // that and go on.
        for (int i = 0; i < 2; ++i)
            QVERIFY(clinic::PreviewVisitReport(
                m_test->services(), [this] { return current(); }, {}, &owner));
        QCOMPARE(stagedRows(7), 1);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"Tab_Print_Per\""_s).toInt(), 1);
    }

    // The stored heading tells empty text from NULL, but both print as an empty item.
    void heading_data()
    {
        QTest::addColumn<QVariant>("lab");
        QTest::addColumn<QString>("printed");
        QTest::newRow("text") << QVariant(u"Dr A\nDamascus"_s) << u"Dr A\nDamascus"_s;
        QTest::newRow("empty-text") << QVariant(u""_s) << QString();
        QTest::newRow("no-value") << QVariant() << QString();
    }
    void heading()
    {
        QFETCH(QVariant, lab);
        QFETCH(QString, printed);
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES (?)"_s, {lab});
        QWidget owner;
        auto *preview = clinic::PreviewVisitReport(
            m_test->services(), [this] { return current(); }, {}, &owner);
        QVERIFY(preview);
        QCOMPARE(preview->document().pages.at(0).item(u"Lab1"_s)->text, printed);
        // Never shown before: left to right.
        QCOMPARE(preview->document().pages.at(0).item(u"Lab1"_s)->direction, Qt::LeftToRight);
    }

    // When the save callback reports failure the preview stops before staging: it returns null,
    // writes no row and leaves no window behind under the owner.
    void failedSaveStagesNothing()
    {
        QWidget owner;
        QVERIFY(!clinic::PreviewVisitReport(
            m_test->services(), [this] { return current(); }, [] { return false; }, &owner));
        QCOMPARE(stagedRows(7), 0);
        QVERIFY(owner.findChildren<platform::report::ReportPreview *>().isEmpty());
    }

    void missingDatabaseIsReported()
    {
        SKIP_ON_SERVER("the file removed under the window");
        // The connection is closed first, because an open file cannot be removed on some systems.
        m_db.close();
        QVERIFY(QFile::remove(m_path));
        QWidget owner;
        QVERIFY(!clinic::PreviewVisitReport(
            m_test->services(), [this] { return current(); }, {}, &owner));
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().title, u"رسالة خطأ"_s);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Stop);
        // Opening the preview must not create a new, empty database where the missing one was.
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(clinic::openClinicDatabase(m_db, m_path)); // for cleanup
    }
};

// The test class is declared in a .cpp file, so the meta-object code generated by moc has to be
// included here for the slots to be found.
QTEST_MAIN(TestVisitReport)
#include "tst_visitreport.moc"
