/*
 * Exercises backup, restore and program start when space runs out or scratch files lie about.
 * init() builds a new 300-patient register in a temporary services folder, and cleanup() drops it,
 * so the tests share no files. The failure tests digest the database or list the folder, run the
 * operation under a limit, then compare and look for the user's wording in the error. The start
 * test plants leftovers and sees which survive. The cipher driver is registered once beforehand,
 * because init() already opens an encrypted register.
 */
#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/smalldisk.h"
#include "platform/testing/testservices.h"
#include "register/backups/registerbackups.h"
#include "register/files/patientfiles.h"
#include "register/shell/registerstore.h"
#include "register/shell/ruvelleapp.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::testing::fileDigest;
using platform::testing::writeFile;

namespace {

const QString kPassword = u"velquard"_s;

// A register of a fair size, so that a copy of it does not fit a small disk.
bool makeRegister(const QString &path, int patients)
{
    // Declared before the transaction, so on an early return the transaction is destroyed while
    // its connection still exists.
    platform::Database db;
    if (!ruvelle::openRegisterDatabase(db, path, kPassword, true))
        return false;
    // The letter takes two bytes in UTF-8 and in UTF-16, so the filler is 400 bytes. Three fields
    // carry it: 3 x 400 x 300 patients gives 360,000 bytes of text, far above the 64 KiB disk and
    // the 16 KiB limit below.
    const QString filler(200, u'ب');
    platform::Transaction unit(db);
    for (int i = 0; i < patients; ++i) {
        const QStringList file{u"F-%1"_s.arg(i), u"2026/03/14"_s, filler + QString::number(i),
                               u"1029"_s,        u"سعودي"_s,      u"0555"_s,
                               u"0666"_s,        u"الرياض"_s,     filler,
                               filler,           u"لا يوجد"_s,    u"لا يوجد"_s};
        if (!ruvelle::patientfiles::addFile(db, file))
            return false;
    }
    return unit.commit();
}

QStringList hiddenAndTemporary(const QString &folder)
{
    // QDir leaves out dot files unless Hidden is asked for. The match on "Temp" heeds letter case
    // and also catches names such as Temp.Mdb-journal.
    QStringList out;
    for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (n.startsWith(u'.') || n.contains(u"Temp"_s))
            out << n;
    return out;
}

} // namespace

// A backup or restore that meets a full disk or a file size limit says so
// in the user's words, and leaves every file as it was.
class TestBackupFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::registerCipherDriver(); }
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(makeRegister(ruvelle::databasePath(m_t->folder()), 300));
    }
    void cleanup() { m_t.reset(); }

    void backupOnFullDisk()
    {
        platform::testing::SmallDisk disk(64 * 1024);
        // Mounting may need rights the test user lacks; the test is then skipped, not failed.
        if (!disk.isMounted())
            QSKIP("no right to mount a small disk here");
        const QByteArray before = fileDigest(ruvelle::databasePath(m_t->folder()));
        QString error;
        QVERIFY(!ruvelle::backups::copyBackup(m_t->folder(), kPassword, disk.filePath(u"Data1.mdb"_s), &error));
        QVERIFY2(error.contains(u"القرص ممتلئ"_s), qPrintable(error));
        QCOMPARE(fileDigest(ruvelle::databasePath(m_t->folder())), before);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void backupOverFileSizeLimit()
    {
        const QString target = m_t->file(u"Data1.mdb"_s);
        QString error;
        // Starts as the opposite of the expected result, so the check below passes on what the
        // call returned.
        bool copied = true;
        {
            // The inner block ends the limit before the checks run.
            platform::testing::FileSizeLimit limit(16 * 1024);
            copied = ruvelle::backups::copyBackup(m_t->folder(), kPassword, target, &error);
        }
        QVERIFY(!copied);
        QVERIFY2(error.contains(u"الملف أكبر مما يتسع له هذا القرص"_s), qPrintable(error));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(hiddenAndTemporary(m_t->folder()), QStringList());
    }

    void restoreOverFileSizeLimit()
    {
        const QString copy = m_t->file(u"copy.mdb"_s);
        // Copied before the limit starts, as this file is itself larger than 16 KiB.
        QVERIFY(QFile::copy(ruvelle::databasePath(m_t->folder()), copy));
        const QByteArray before = fileDigest(ruvelle::databasePath(m_t->folder()));
        QString error;
        bool restored = true;
        {
            platform::testing::FileSizeLimit limit(16 * 1024);
            restored = ruvelle::backups::restoreBackup(copy, m_t->folder(), kPassword, &error);
        }
        QVERIFY(!restored);
        QVERIFY2(error.contains(u"الملف أكبر مما يتسع له هذا القرص"_s), qPrintable(error));
        QCOMPARE(fileDigest(ruvelle::databasePath(m_t->folder())), before);
        QCOMPARE(hiddenAndTemporary(m_t->folder()), QStringList());
    }

    void startRemovesScratchOfKilledRuns()
    {
        const QString copies = m_t->file(u"copies"_s);
        QVERIFY(QDir().mkpath(copies));
        // Folder and password must be stored before start(), which is to find the backup folder
        // and open the register.
        m_t->settings.setValue(ruvelle::backups::kFolderSection, ruvelle::backups::kFolderKey, copies);
        m_t->settings.setValue(ruvelle::kPasswordSection, ruvelle::kPasswordKey, kPassword);
        const QDir program(m_t->folder());
        const QStringList scratch{u"Temp.Mdb"_s, u"Temp.Mdb-journal"_s, u".Temp.Mdb.partial-3fa2c9"_s,
                                  u".Data.mdb.restore"_s, u".Data.mdb.restore-journal"_s};
        for (const QString &name : scratch)
            QVERIFY(writeFile(program.filePath(name), "x"));
        QVERIFY(writeFile(QDir(copies).filePath(u".Data4.mdb.partial"_s), "x"));
        // A finished backup next to a partial one: cleaning must tell them apart and leave this
        // one.
        QVERIFY(writeFile(QDir(copies).filePath(u"Data3.mdb"_s), "x"));
        QVERIFY(writeFile(program.filePath(u"notes.txt"_s), "x"));
        ruvelle::RuvelleApp app(m_t->services(), [](int) {});
        QVERIFY(app.start());
        QCOMPARE(hiddenAndTemporary(m_t->folder()), QStringList());
        QVERIFY(QFile::exists(program.filePath(u"notes.txt"_s)));
        QCOMPARE(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList{u"Data3.mdb"_s});
    }

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
};

QTEST_MAIN(TestBackupFailures)
#include "tst_backupfailures.moc"
