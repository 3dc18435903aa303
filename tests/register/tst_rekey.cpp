/*
 * Runs the command that changes the database key, feeding it typed lines from a string and
 * catching what it prints. Each test makes a register with the default key, points the settings at
 * a backup folder and a stored key, and calls runRekeyCommand. A change must renew the file and
 * the setting together and leave a backup under the old key, while a refusal must leave file and
 * setting as they were. The last test goes on to restore that backup into the changed register.
 */
#include "platform/db/database.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "register/backups/registerbackups.h"
#include "register/shell/registerstore.h"
#include "register/shell/rekeycommand.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using platform::testing::fileDigest;

class TestRekey : public QObject {
    Q_OBJECT
private slots:
    void rekey_data();
    void rekey();
    void saysItInArabic_data();
    void saysItInArabic();
    void olderBackupRestoresAfterTheChange();
};

void TestRekey::rekey_data()
{
    QTest::addColumn<QString>("stored"); // the password in the settings
    QTest::addColumn<QString>("typed"); // the two lines typed
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("says");
    const QString key = u"مفتاح جديد#9"_s;
    QTest::newRow("changed") << u"velquard"_s << key + u'\n' + key + u'\n' << true << u"تم تغيير"_s;
    // The second line has one more character, so the two entries differ though the first is a good
    // key.
    QTest::newRow("confirmation-differs")
        << u"velquard"_s << key + u'\n' + key + u"x\n"_s << false << u"غير متطابقتين"_s;
    QTest::newRow("empty") << u"velquard"_s << u"\n\n"_s << false << u"لم تُكتب"_s;
    // The new key equals the old one, which is refused: there would be nothing to change.
    QTest::newRow("same-as-old") << u"velquard"_s << u"velquard\nvelquard\n"_s << false << u"بقي الملف كما كان"_s;
    // The settings name a key that does not open the file, so the command cannot read the register
    // it is meant to change.
    QTest::newRow("stored-key-wrong") << u"other"_s << key + u'\n' + key + u'\n' << false << u"بقي الملف كما كان"_s;
}

void TestRekey::rekey()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, changes);
    QFETCH(QString, says);
    platform::testing::TestServices t;
    const QString copies = t.file(u"copies"_s);
    t.settings.setValue(ruvelle::backups::kFolderSection, ruvelle::backups::kFolderKey, copies);
    const QString path = ruvelle::databasePath(t.folder());
    {
        // The inner block closes this connection before the command runs, so the command does not
        // meet a file that is still open.
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, path, u"velquard"_s, true));
        // A known row to look for afterwards, showing that the content came through the change.
        QVERIFY_EXEC(db, u"INSERT INTO \"Agent\" (\"ID\", \"AgentName\") VALUES (7, 'سالم')"_s);
    }
    // Set after the file was made with the default key, so the row with a wrong stored key gets a
    // mismatch between the two.
    t.settings.setValue(ruvelle::kPasswordSection, ruvelle::kPasswordKey, stored);
    const QByteArray before = fileDigest(path);

    QString input = typed, output;
    QTextStream in(&input), out(&output);
    const int code = ruvelle::runRekeyCommand(t.services(), in, out);
    out.flush();
    QVERIFY2(output.contains(says), qPrintable(output));
    QCOMPARE(code, changes ? 0 : 1);
    // The first typed line is the new key. It is empty in the "empty" row, where contains() would
    // be true for any output, hence the guard below.
    const QString key = typed.section(u'\n', 0, 0);
    QVERIFY(key.isEmpty() || !output.contains(key)); // the password is never shown
    // Holds for success and refusal alike: the temporary file must not be left behind.
    QVERIFY(!QFile::exists(ruvelle::backups::tempPath(t.folder())));
    platform::Database db;
    if (!changes) {
        // File and setting must both be unchanged. If just one of them moved, the program could no
        // longer open its register.
        QCOMPARE(fileDigest(path), before);
        QCOMPARE(t.settings.value(ruvelle::kPasswordSection, ruvelle::kPasswordKey), stored);
        return;
    }
    // The register opens with the new password only, its rows kept, and
    // the settings hold the new one.
    QCOMPARE(t.settings.value(ruvelle::kPasswordSection, ruvelle::kPasswordKey), key);
    // Were the old key still accepted, the change would have touched the settings alone.
    QVERIFY(!ruvelle::openRegisterDatabase(db, path, u"velquard"_s, false));
    platform::DbError e;
    QVERIFY2(ruvelle::openRegisterDatabase(db, path, key, false, &e), qPrintable(e.message));
    QCOMPARE(db.scalar(u"SELECT \"AgentName\" FROM \"Agent\" WHERE \"ID\" = 7"_s).toString(), u"سالم"_s);
    // The schema version is stored in the file apart from the tables, so it is checked separately
    // from the rows.
    QCOMPARE(db.scalar(u"PRAGMA user_version"_s).toInt(), ruvelle::registerSchema().version());
    db.close();
    // The backup taken first is the register as it was, with the old password.
    const QString backup = QDir(copies).filePath(u"Data1.mdb"_s);
    // Equal digests mean the backup is an exact copy of the old file, so it opens with the old key
    // and not the new one.
    QCOMPARE(fileDigest(backup), before);
    QVERIFY(output.contains(QDir::toNativeSeparators(backup)));
    // The user is told that the copies keep the old key, and where it is asked.
    QVERIFY2(output.contains(u"بكلمة السر القديمة"_s), qPrintable(output));
    QVERIFY2(output.contains(u"نافذة استرجاع"_s), qPrintable(output));
}

// Every line the command writes is Arabic: no English sentence of ours, and
// the engine's words only where they add something.
void TestRekey::saysItInArabic_data()
{
    // The same rows serve both tests, so the language is checked for success and for each kind of
    // refusal.
    rekey_data();
}

void TestRekey::saysItInArabic()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    platform::testing::TestServices t;
    t.settings.setValue(ruvelle::backups::kFolderSection, ruvelle::backups::kFolderKey, t.file(u"copies"_s));
    {
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, ruvelle::databasePath(t.folder()), u"velquard"_s, true));
    }
    t.settings.setValue(ruvelle::kPasswordSection, ruvelle::kPasswordKey, stored);
    QString input = typed, output;
    QTextStream in(&input), out(&output);
    ruvelle::runRekeyCommand(t.services(), in, out);
    out.flush();
    // Blank lines are skipped, as they contain no letter that could pass the check.
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        bool arabic = false;
        for (const QChar c : line)
            arabic = arabic || c.script() == QChar::Script_Arabic;
        // One Arabic letter is enough, so a line may also carry a path or a file name.
        QVERIFY2(arabic, qPrintable(line));
    }
    QVERIFY2(!output.contains(u"password"_s, Qt::CaseInsensitive), qPrintable(output));
}

// A practice whose backups predate the key change gets them back: the copy
// the change took opens with the old key and restores into a register that
// opens with the new one.
void TestRekey::olderBackupRestoresAfterTheChange()
{
    platform::testing::TestServices t;
    const QString copies = t.file(u"copies"_s);
    t.settings.setValue(ruvelle::backups::kFolderSection, ruvelle::backups::kFolderKey, copies);
    const QString path = ruvelle::databasePath(t.folder());
    {
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, path, u"velquard"_s, true));
        QVERIFY_EXEC(db, u"INSERT INTO \"Agent\" (\"ID\", \"AgentName\") VALUES (7, 'سالم')"_s);
    }
    t.settings.setValue(ruvelle::kPasswordSection, ruvelle::kPasswordKey, u"velquard"_s);
    QString input = u"جديد\nجديد\n"_s, output;
    QTextStream in(&input), out(&output);
    QCOMPARE(ruvelle::runRekeyCommand(t.services(), in, out), 0);
    {
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, path, u"جديد"_s, false));
        // Emptied after the change, so a name found at the end can only have come from the backup.
        QVERIFY_EXEC(db, u"DELETE FROM \"Agent\""_s);
    }
    const QString backup = QDir(copies).filePath(u"Data1.mdb"_s);
    // The key change does not reach the copies: this one still needs the key that was valid when
    // it was taken.
    QVERIFY(!ruvelle::backups::opensWithKey(backup, u"جديد"_s));
    QVERIFY(ruvelle::backups::opensWithKey(backup, u"velquard"_s));
    QString why;
    // Takes the register's present key first and the backup's key second. The restored register
    // must end up under the present key, because the settings name that one.
    QVERIFY2(ruvelle::backups::restoreBackup(backup, t.folder(), u"جديد"_s, u"velquard"_s, &why), qPrintable(why));
    platform::Database db;
    QVERIFY(ruvelle::openRegisterDatabase(db, path, u"جديد"_s, false));
    QCOMPARE(db.scalar(u"SELECT \"AgentName\" FROM \"Agent\" WHERE \"ID\" = 7"_s).toString(), u"سالم"_s);
}

// The command works on text streams, so no window system is needed.
QTEST_GUILESS_MAIN(TestRekey)
#include "tst_rekey.moc"
