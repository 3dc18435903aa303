/*
 * Drives the clinic program through its main window and checks the backup, restore and
 * table-emptying dialogs by their texts, the recorded messages, the files on disk and the record
 * count shown afterwards. Each test gets fresh test services with their own folder. Most tests
 * fill the database first, then start the program, queue answers for the file or message dialogs,
 * and trigger a menu action. The window's runModal hook stands in for the user, so the code under
 * test runs its ordinary path while the test decides how a dialog ends.
 */
#include "clinic/maintenance/frm_empty.h"
#include "clinic/maintenance/frmcreate.h"
#include "clinic/maintenance/frmrestore.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/frmstart.h"
#include "clinic/records/kalvaroapp.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using clinic::maintenance::EmptyGroup;
using platform::Message;
using platform::testing::fileDigest;

// The backup, restore and emptying commands as the user meets them: from
// the main window's menu, through the dialogs, to the file on disk and the
// main window opened again.
class TestMaintenanceWindows : public QObject {
    Q_OBJECT

private:
    // Declared before m_app because the program is built on these services; members are destroyed
    // in reverse order, so the program goes first.
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::KalvaroApp> m_app;
    QString dbPath() const { return clinic::databaseLocation(m_t->services()); }

    // Looked up on every call, because an accepted backup or restore dialog replaces the main
    // window. A raw pointer kept across command() would dangle.
    clinic::FrmPerson *main() const { return m_app->mainWindow(); }
    QString count() const { return main()->findChild<QLabel *>(u"LCount"_s)->text(); }
    // Compared with the label as an exact string, so the double spaces count. A database with no
    // added patients is expected to show 1 after the program starts; one with n added patients
    // shows n.
    static QString countText(int n) { return u"عدد السجلات :  %1  سجل"_s.arg(n); }

    void startProgram()
    {
        m_app = std::make_unique<clinic::KalvaroApp>(m_t->services(), [](int) {});
        m_app->start();
        // The main window is expected only once the splash has been clicked away, so main() is
        // used after this point.
        QTest::mouseClick(m_app->splash(), Qt::LeftButton);
        QVERIFY(main());
    }
    // Writes through its own connection, local to this helper, and is called before startProgram()
    // so that the window counts these rows when it opens.
    void addPatients(int n)
    {
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, dbPath()));
        for (int i = 0; i < n; ++i)
            QVERIFY(clinic::addPatient(db, m_t->clock.today()));
    }
    // Runs a menu command whose dialog is answered OK (or Cancel), then lets
    // the program close and open the main window.
    void command(const QString &action, bool ok)
    {
        // QPointer turns null when the window is destroyed, which is how the end of the old window
        // is detected below.
        QPointer<clinic::FrmPerson> before = main();
        // The hook belongs to this one window, so each command sets it anew. It captures ok by
        // value because on Cancel the window, and the hook with it, outlives this call.
        before->runModal = [ok](QDialog &d) {
            d.show();
            ok ? d.accept() : d.reject();
        };
        auto *a = before->findChild<QAction *>(action);
        QVERIFY(a);
        a->trigger();
        // The replacement may need the event loop, so this polls until the old window is gone and
        // a new one exists. After Cancel the very same window must still be there.
        if (ok)
            QTRY_VERIFY(before.isNull() && main());
        else
            QVERIFY(main() == before.data());
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees files or
    // messages left by another. The backups folder is made here because tests write or choose
    // files inside it.
    void init()
    {
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(QDir(m_t->folder()).mkpath(u"backups"_s));
    }
    void cleanup()
    {
        // The program goes before the services it was constructed with.
        m_app.reset();
        m_t.reset();
    }

    void dialogsCarryTheirTextsAndButtons()
    {
        clinic::FrmCreate create;
        QCOMPARE(create.windowTitle(), u"الحفظ الاحتياطي"_s);
        QCOMPARE(create.findChild<QLabel *>(u"Label1"_s)->text(),
                 u"حدد أو أدخل المسار الذي تريد حفظ النسخة الاحتياطية لقاعدة البيانات فيه ..."_s);
        clinic::FrmRestore restore;
        QCOMPARE(restore.windowTitle(), u"استعادة البيانات"_s);
        QCOMPARE(restore.findChild<QLabel *>(u"Label1"_s)->text(),
                 u"سيتم استعادة البيانات من نسخة محفوظة حدد اسم النسخة المحفوظة لديك"_s);
        QVERIFY(restore.findChild<QPushButton *>(u"OKButton"_s)->isDefault());
        restore.show();
        QTest::keyClick(&restore, Qt::Key_Escape);
        QCOMPARE(restore.result(), int(QDialog::Rejected));
        // Checks what both dialogs share: right-to-left layout, and button captions that stay in
        // English.
        for (QDialog *d : std::initializer_list<QDialog *>{&create, &restore}) {
            QCOMPARE(d->layoutDirection(), Qt::RightToLeft);
            QCOMPARE(d->findChild<QPushButton *>(u"OKButton"_s)->text(), u"OK"_s);
            QCOMPARE(d->findChild<QPushButton *>(u"CancelButton"_s)->text(), u"Cancel"_s);
        }
    }

    void backupFromTheMenu_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no extension") << u"backups/نسخة"_s;
        QTest::newRow("ending in .dat") << u"backups/copy.dat"_s;
    }
    void backupFromTheMenu()
    {
        QFETCH(QString, chosen);
        addPatients(2);
        startProgram();
        // Queues the path that the file dialog will return; nothing is shown to a real user.
        m_t->files.answers = {m_t->file(chosen)};
        command(u"MnuCreate"_s, true);
        // The extension is appended even when the chosen name already has it: backups/copy.dat is
        // saved as backups/copy.dat.dat.
        const QString target = m_t->file(chosen) + u".dat"_s;
        // Comparing the whole list also proves that exactly one file dialog was opened.
        QCOMPARE(m_t->files.captions, QStringList{u"الحفظ الاحتياطي"_s});
        // The path is one left-to-right run inside the Arabic sentence, so
        // that its slashes and an Arabic file name in it keep their places.
        QCOMPARE(m_t->messages.last().text,
                 u"تم حفظ نسخة من قاعدة البيانات باسم "_s + QChar(0x2066) + target + QChar(0x2069));
        QCOMPARE(m_t->messages.last().title, u"النسخ الاحتياطي"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::None);
        QVERIFY(clinic::maintenance::checkClinicFile(target));
        QVERIFY(main()->isVisible());
        QCOMPARE(count(), countText(2));
    }

    // Cancelling is possible at two stages. With dialogOk false the first dialog is rejected and
    // no message may appear; with it true the file dialog is the one cancelled, and a Stop message
    // is expected.
    void cancellingChangesNothingOnDisk_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup dialog") << u"MnuCreate"_s << false << QString();
        QTest::newRow("backup file dialog") << u"MnuCreate"_s << true << u"تم إلغاء عملية الحفظ الاحتياطي"_s;
        QTest::newRow("restore dialog") << u"MnuRestore"_s << false << QString();
        QTest::newRow("restore file dialog") << u"MnuRestore"_s << true << u"تم إلغاء عملية استعادة البيانات "_s;
    }
    void cancellingChangesNothingOnDisk()
    {
        QFETCH(QString, action);
        QFETCH(bool, dialogOk);
        QFETCH(QString, message);
        startProgram();
        // Taken after the program has started, so anything created by starting it is in both
        // listings. Hidden entries are included so that a leftover hidden file would show up.
        const QStringList before
            = QDir(m_t->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray data = fileDigest(dbPath());
        m_t->files.answers = {QString()};
        // With dialogOk true this still waits for a new main window: accepting the first dialog
        // leads to a reopened window even when no file is then chosen.
        command(action, dialogOk);
        if (message.isEmpty()) {
            QVERIFY(m_t->messages.texts().isEmpty());
        } else {
            QCOMPARE(m_t->messages.last().text, message);
            QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        }
        QCOMPARE(QDir(m_t->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(fileDigest(dbPath()), data);
        QVERIFY(main()->isVisible());
    }

    void restoreBringsThePatientsBackIntoTheMainWindow()
    {
        addPatients(4);
        const QString backup = m_t->file(u"backups/copy.dat"_s);
        // The copy is made while all four patients exist. Deleting ids above 2 afterwards leaves
        // two, so a count going from 2 to 4 can only come from the backup.
        QVERIFY(clinic::maintenance::BackupDatabase(dbPath(), backup));
        {
            platform::Database db;
            QVERIFY(clinic::openClinicDatabase(db, dbPath()));
            QVERIFY_EXEC(db, u"DELETE FROM tab_person WHERE id > 2"_s);
        }
        startProgram();
        QCOMPARE(count(), countText(2));
        m_t->files.answers = {backup};
        command(u"MnuRestore"_s, true);
        QCOMPARE(m_t->files.captions, QStringList{u"استعادة البيانات"_s});
        QCOMPARE(m_t->messages.last().text, u"تمت استعادة البيانات بنجاح"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Information);
        QCOMPARE(count(), countText(4));
    }

    void refusedRestoreKeepsTheDatabase()
    {
        startProgram();
        const QString bad = m_t->file(u"backups/picture.dat"_s);
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Builds a 3008-byte file that begins like a PNG image and carries the expected .dat
            // extension, so its content is what must get it refused. The enclosing block closes
            // the file, and so flushes it, before the restore reads it.
            f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'x'));
        }
        const QByteArray data = fileDigest(dbPath());
        m_t->files.answers = {bad};
        // A refused restore also ends with the main window reopened, so the dialog is answered OK
        // as in the successful case.
        command(u"MnuRestore"_s, true);
        QCOMPARE(m_t->messages.last().title, u"رسالة خطأ"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QCOMPARE(fileDigest(dbPath()), data);
        QVERIFY(main()->isVisible());
        QCOMPARE(count(), countText(1));
    }

    void emptyingWindowListsItsGroupsInOrder()
    {
        platform::testing::TestServices t;
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, clinic::databaseLocation(t.services())));
        // Built directly on its own services and database, without the main window. Both are
        // declared earlier so that they outlive the dialog.
        clinic::Frm_Empty w(t.services(), db);
        QCOMPARE(w.windowTitle(), u"تفريغ الجداول"_s);
        QStringList names;
        for (QCheckBox *b : w.findChild<QGroupBox *>()->findChildren<QCheckBox *>())
            names << b->objectName();
        // findChildren follows the order in which the boxes became children of the group, so this
        // pins that order, not just the set of names. The extra parentheses keep the macro from
        // splitting the list at its commas.
        QCOMPARE(names,
                 (QStringList{u"Check1"_s, u"Check3"_s, u"Check4"_s, u"Check11"_s, u"Check16"_s, u"Check13"_s,
                              u"Check14"_s, u"Check15"_s, u"Check12"_s, u"Check10"_s, u"Check5"_s, u"Check6"_s,
                              u"Check7"_s, u"Check8"_s, u"Check2"_s, u"Check9"_s, u"CheckHistory"_s}));
        QCOMPARE(w.box(EmptyGroup::ChangeHistory)->text(), u"سجل التغييرات"_s);
        QCOMPARE(w.findChild<QGroupBox *>()->title(), u"خيارات"_s);
        QCOMPARE(w.box(EmptyGroup::RangeLists)->text(), u"قائمة المقياس الطبيعي "_s);
        QCOMPARE(w.box(EmptyGroup::UnitLists)->text(), u"قائمة  الوحدة لكل تحليل"_s);
        // Nothing is ticked at first, so a group is emptied only after being chosen.
        for (QCheckBox *b : w.findChildren<QCheckBox *>())
            QVERIFY(!b->isChecked());
    }

    // From the main window: the question, the patients emptied and seeded,
    // the window on patient 1, the dialog still open; No empties nothing.
    void emptyingPatientsFromTheMainWindow()
    {
        addPatients(3);
        startProgram();
        QCOMPARE(count(), countText(3));
        QPointer<clinic::Frm_Empty> dialog;
        int runs = 0;
        // command() answers a dialog once and closes it; this hook instead presses OK three times
        // within one showing, with the answers No, Yes, Yes queued beforehand.
        main()->runModal = [&](QDialog &d) {
            dialog = qobject_cast<clinic::Frm_Empty *>(&d);
            QVERIFY(dialog);
            d.show();
            dialog->box(EmptyGroup::Patients)->setChecked(true);
            m_t->messages.scriptAnswers({Message::Answer::No, Message::Answer::Yes, Message::Answer::Yes});
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(d.findChild<QPushButton *>(u"OKButton"_s), Qt::LeftButton);
                // Counts the confirmed clicks: 0 for the first, answered No, then 1 and 2. A
                // failed check inside the lambda leaves only the lambda, so the test of runs
                // outside also shows that the hook was called and reached its third click.
                runs += i > 0;
                QVERIFY(d.isVisible()); // stays open
            }
        };
        main()->findChild<QAction *>(u"Mnu_Empty"_s)->trigger();
        QCOMPARE(runs, 2);
        const Message &asked = m_t->messages.shown().first();
        QCOMPARE(
            asked.text,
            u"سيتم تفريغ الجداول المحددة\n يستحسن حفظ نسخة احتياطية للبيانات !\nهل بالتأكيد تريد التفريغ ؟ في حال نقرت نعم لن يمكنك التراجع"_s);
        QCOMPARE(asked.title, u"تنبيه"_s);
        QCOMPARE(asked.buttons, Message::Buttons::YesNo);
        QCOMPARE(m_t->messages.texts().size(), 3); // the three questions, nothing else
        // Three patients became one: emptying leaves a single seeded record, and the second
        // confirmed run does not add another.
        QCOMPARE(count(), countText(1));
        QCOMPARE(main()->TxtNum->text(), u"1"_s);
    }
};

// Supplies main() with an application object and runs the private slots. The moc include after it
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
