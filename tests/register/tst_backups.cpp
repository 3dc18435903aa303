/*
 * Drives the backup and restore windows, and the functions beneath them, against real encrypted
 * registers in a temporary folder. init() makes a register with two known patients and points the
 * settings at a backup folder. A test then prepares copies, queues answers for the message boxes,
 * calls the button handlers directly and checks messages, grids and files. Patient names tell
 * which register ended up where, digests prove that a file was left alone, and leftovers() looks
 * for scratch files. The last tests go through the main window, which gives up its database
 * connection while such a window is open.
 */
#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "register/backups/backupwindows.h"
#include "register/backups/registerbackups.h"
#include "register/files/patientfiles.h"
#include "register/shell/frmmain.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::columnTexts;
using platform::testing::fileDigest;
using platform::testing::headings;
using namespace ruvelle;

namespace {

const QString kPassword = u"velquard"_s;

// One patient row of twelve fields in the order addFile() is given them. The name, at index 2, is
// the part that varies, and it is what namesIn() reads back.
QStringList file(const QString &name)
{
    return {u"F-1"_s,  u"2026/03/14"_s, name,         u"1029"_s,    u"سعودي"_s,   u"0555"_s,
            u"0666"_s, u"الرياض"_s,     u"لا يوجد"_s, u"لا يوجد"_s, u"لا يوجد"_s, u"لا يوجد"_s};
}

// A register at the path holding files of these names.
bool makeRegister(const QString &path, const QStringList &names, const QString &password = kPassword)
{
    platform::Database db;
    if (!openRegisterDatabase(db, path, password, true))
        return false;
    for (const QString &n : names)
        if (!patientfiles::addFile(db, file(n)))
            return false;
    return true;
}

// Opens without creating, so a missing file is not turned into an empty register. A failed open
// yields a marker entry, which a comparison can tell from a register without rows.
QStringList namesIn(const QString &path, const QString &password = kPassword)
{
    platform::Database db;
    if (!openRegisterDatabase(db, path, password, false))
        return {u"<does not open>"_s};
    // Ordered by ID, so that comparing whole lists does not depend on the order in which the
    // database happens to return rows.
    const platform::RowSet rows = db.query(u"SELECT \"NameAgent\" FROM \"TableDataParet\" ORDER BY \"ID\""_s);
    QStringList out;
    for (int i = 0; i < rows.count(); ++i)
        out << rows.row(i).value(0).toString();
    return out;
}

// Sets the modification time, which the backup window sorts on. ReadWrite keeps the contents,
// where WriteOnly alone would truncate the file; setFileTime() needs the file open. The function
// returns void because QVERIFY leaves it with a bare return.
void stamp(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Answers the key prompt of the restore window when it shows: types `key`
// and confirms, or cancels when there is none. Tells whether it was asked.
class KeyPromptAnswer : public QObject {
public:
    // Create it before calling Command1(): that call does not return until the prompt is closed,
    // so the answer has to come from a timer that fires while the prompt is waiting.
    explicit KeyPromptAnswer(std::optional<QString> key) : m_key(std::move(key))
    {
        // A child of this object, so the polling stops when the object goes out of scope at the
        // end of the test.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *prompt = qobject_cast<QInputDialog *>(w);
                // Matches on the object name and on visibility. A prompt that was already answered
                // is hidden and so is not answered again at the next tick, 20 ms later.
                if (!prompt || prompt->objectName() != u"BackupKey"_s || !prompt->isVisible())
                    continue;
                m_asked = true;
                // Read while the prompt is still open, since the dialog may be gone by the time
                // the test asks.
                m_echo = prompt->textEchoMode();
                // An unset optional means cancel, which is not the same as confirming an empty
                // text.
                if (m_key) {
                    prompt->setTextValue(*m_key);
                    prompt->accept();
                } else {
                    prompt->reject();
                }
            }
        });
        timer->start(20);
    }
    bool asked() const { return m_asked; }
    QLineEdit::EchoMode echo() const { return m_echo; }

private:
    std::optional<QString> m_key;
    bool m_asked = false;
    // Starts as Normal, so a later comparison with Password succeeds just when a real prompt was
    // seen in that mode.
    QLineEdit::EchoMode m_echo = QLineEdit::Normal;
};

} // namespace

class TestBackups : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    // Path of the backup folder. init() does not create it: tests that put copies there before a
    // window is opened call mkpath() first, the others rely on the window's constructor.
    QString m_folder;

    QString data() const { return databasePath(m_t->folder()); }
    QString backup(const QString &name) const { return QDir(m_folder).filePath(name); }
    // Files of the program folder and the backup folder, hidden ones too.
    QStringList leftovers() const
    {
        // Collects bare names from both folders, recognised by four fragments in exact letter
        // case. A test that names its own file with one of them, such as "restore", would be
        // reported here as having left rubbish.
        QStringList out;
        for (const QString &folder : {m_t->folder(), m_folder})
            for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                if (n.contains(u"partial"_s) || n.contains(u"restore"_s) || n.contains(u"Temp"_s)
                    || n.contains(u"journal"_s))
                    out << n;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Date texts depend on the locale, and QLocale() takes this default. Fixing it keeps the
        // expected texts the same on machines with other regional settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::registerCipherDriver();
    }
    // Qt Test calls this before each test function and again for each data row, so a row does not
    // see files that an earlier row changed.
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_folder = m_t->file(u"copies"_s);
        m_t->settings.setValue(backups::kFolderSection, backups::kFolderKey, m_folder);
        QVERIFY(makeRegister(data(), {u"أحمد"_s, u"بكر"_s}));
    }
    void cleanup() { m_t.reset(); }

    void folderDefaultsToDocumentsAndIsCreated()
    {
        // Takes away the folder setting that init() stored, so the default has to be worked out.
        m_t->settings.values.clear();
        const QString expected = QDir(m_t->folder()).filePath(u"نسخ أحتياطى لبرنامج Ostravin"_s);
        QCOMPARE(backups::backupFolder(m_t->services().settings, m_t->services().documentsFolder), expected);
        // Asking for the folder merely computes a path. The directory appears when the backup
        // window is constructed, which the last check confirms.
        QVERIFY(!QFileInfo::exists(expected));
        FrmExprotCopy w(m_t->services());
        QVERIFY(QFileInfo(expected).isDir());
    }

    // Each row pairs a listing, in grid order, with the name the next backup must get: one more
    // than the highest number found, or Data1.mdb when no name carries a usable number.
    void nextName_data()
    {
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QString>("next");
        QTest::newRow("first backup") << QStringList{} << u"Data1.mdb"_s;
        QTest::newRow("Data12 sorts last")
            << QStringList{u"Data1.mdb"_s, u"Data5.mdb"_s, u"Data12.mdb"_s} << u"Data13.mdb"_s;
        // The last row would give 4 + 1 = 5; the highest number gives 12 + 1 = 13.
        QTest::newRow("the highest number, not the last row")
            << QStringList{u"Data12.mdb"_s, u"Data4.mdb"_s} << u"Data13.mdb"_s;
        QTest::newRow("letter case") << QStringList{u"DATA7.MDB"_s} << u"Data8.mdb"_s;
        // 007 is read as the number 7, so the next name is 8, without the zeros.
        QTest::newRow("leading zeros") << QStringList{u"Data007.mdb"_s} << u"Data8.mdb"_s;
        QTest::newRow("odd name among them")
            << QStringList{u"Data3.mdb"_s, u"Data9.mdb"_s, u"Data2.mdb"_s, u"نسخة يدوية.mdb"_s} << u"Data10.mdb"_s;
        // Data.mdb has no digits and is passed over, which leaves 4 + 1 = 5.
        QTest::newRow("Data without a number") << QStringList{u"Data4.mdb"_s, u"Data.mdb"_s} << u"Data5.mdb"_s;
        // The number must reach right up to the extension. "Data2 old.mdb" therefore does not
        // count and numbering starts at 1.
        QTest::newRow("number followed by text") << QStringList{u"Data2 old.mdb"_s} << u"Data1.mdb"_s;
        // Twenty nines exceed what a 64-bit integer can hold. The name is passed over, and does
        // not wrap round to some other number.
        QTest::newRow("number too long to read") << QStringList{u"Data99999999999999999999.mdb"_s} << u"Data1.mdb"_s;
    }
    void nextName()
    {
        QFETCH(QStringList, sorted);
        QFETCH(QString, next);
        QList<backups::FileRow> rows;
        // The name is what these cases vary; the size is a dummy and the dates stay empty.
        for (const QString &n : sorted)
            rows << backups::FileRow{n, 1, {}, {}};
        QCOMPARE(backups::nextBackupName(rows), next);
    }

    void emptyFolderShowsHeadingAndEightRows()
    {
        FrmExprotCopy w(m_t->services());
        // Eight blank rows stand for an empty folder. Once there are files the grid has one row
        // per file, so a folder with a single backup shows one row.
        QCOMPARE(w.grid()->rowCount(), 8);
        QCOMPARE(
            headings(w.grid()),
            (QStringList{u"أسم الملف      "_s, u"            حجم الملف          "_s, u"تاريخ ووقت أنشاء الملف   "_s}));
        // QStringList(8) is a list of eight null strings, which compare equal to empty cell texts.
        QCOMPARE(columnTexts(w.grid(), 0), QStringList(8));
    }

    void listingSortsOnTheRealDate()
    {
        QDir().mkpath(m_folder);
        // "3/9/26" sorts after "3/14/26" as text although it is older.
        const QList<std::pair<QString, QDateTime>> files{{u"Data3.mdb"_s, QDateTime(QDate(2026, 3, 14), QTime(9, 0))},
                                                         {u"Data12.mdb"_s, QDateTime(QDate(2026, 3, 9), QTime(9, 0))},
                                                         {u"Data1.mdb"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                                                         {u"notes.txt"_s, QDateTime(QDate(2026, 3, 20), QTime(9, 0))}};
        for (const auto &[name, when] : files) {
            QVERIFY(QFile::copy(data(), backup(name)));
            // Stamped after copying, because the copy is a new file with a modification time of
            // its own.
            stamp(backup(name), when);
        }
        FrmExprotCopy w(m_t->services());
        // Oldest first: 1 March, 9 March, 14 March. notes.txt has the latest date of all but is
        // not listed, as it is not an .mdb file.
        QCOMPARE(columnTexts(w.grid(), 0), (QStringList{u"Data1.mdb"_s, u"Data12.mdb"_s, u"Data3.mdb"_s}));
        const QString size = QString::number(QFileInfo(data()).size()) + u" bytes"_s;
        QCOMPARE(columnTexts(w.grid(), 1), (QStringList{size, size, size}));
        QCOMPARE(w.grid()->item(1, 2)->text(),
                 backups::dateTimeText(QDateTime(QDate(2026, 3, 9), QTime(9, 0)), QLocale()));
        // Data12 sits in the middle row and Data3 in the last; the next name still comes from 12.
        QCOMPARE(backups::nextBackupName(w.rows()), u"Data13.mdb"_s);
    }

    void firstBackupIsData1()
    {
        FrmExprotCopy w(m_t->services());
        // Queue the answer before Command1(), which asks its question during the call. The closing
        // notice needs no answer in the script.
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command1();
        // Texts in the order shown: the question first, then the notice of success.
        QCOMPARE(m_t->messages.texts(),
                 (QStringList{u"سيتم تنظيم وضغط قاعدة البيانات قبل النسخ سيستغرق ذلك بعض الوقت"_s,
                              u"تمت عملية تنظيم وضغط وعمل نسخ إحتياطى من ملف قاعدة البيانات"_s}));
        QCOMPARE(m_t->messages.last().title, u"تمت العملية بنجاح"_s);
        QCOMPARE(namesIn(backup(u"Data1.mdb"_s)), (QStringList{u"أحمد"_s, u"بكر"_s}));
        // The working database is compacted as part of a backup, so it has to be opened again too,
        // not just the copy.
        QCOMPARE(namesIn(data()), (QStringList{u"أحمد"_s, u"بكر"_s}));
        QCOMPARE(columnTexts(w.grid(), 0), QStringList{u"Data1.mdb"_s});
        QCOMPARE(leftovers(), QStringList{});
        QVERIFY(w.isEnabled());
        QVERIFY(w.findChild<QPushButton *>(u"Command1"_s)->isEnabled());
        // A null override cursor means that a busy cursor set during the work was taken off again.
        QVERIFY(!QApplication::overrideCursor());

        // The next one follows it; the copy is encrypted with the same password.
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command1();
        QCOMPARE(columnTexts(w.grid(), 0).size(), 2);
        QVERIFY(QFileInfo::exists(backup(u"Data2.mdb"_s)));
        QVERIFY(platform::cipherVerify(backup(u"Data2.mdb"_s), kPassword));
        // Trying a password that must fail shows that the check above depends on the key.
        QVERIFY(!platform::cipherVerify(backup(u"Data2.mdb"_s), u"other"_s));
    }

    void backupAfterData12IsData13()
    {
        QDir().mkpath(m_folder);
        for (int i = 1; i <= 12; ++i) {
            const QString name = u"Data%1.mdb"_s.arg(i);
            QVERIFY(QFile::copy(data(), backup(name)));
            // The minute follows the number: Data1 at 10:01 up to Data12 at 10:12. The date order
            // therefore ends with Data12, while a text order of the names would end with Data9.
            stamp(backup(name), QDateTime(QDate(2025, 1, 1), QTime(10, i)));
        }
        FrmExprotCopy w(m_t->services());
        QCOMPARE(w.rows().last().name, u"Data12.mdb"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command1();
        QVERIFY(QFileInfo::exists(backup(u"Data13.mdb"_s)));
        // Twelve copies and the new one: the grid grows past its eight blank rows and was
        // refreshed after the backup.
        QCOMPARE(w.grid()->rowCount(), 13);
    }

    // Backups of 25 Nov and 3 Dec, and one made earlier on 21 Dec: as text,
    // "12/21/26" sorts before "12/3/26", but the new backup must neither
    // take Data3.mdb's name nor replace it.
    void backupNeverReplacesAnEarlierOne()
    {
        QDir().mkpath(m_folder);
        QVERIFY(QFile::copy(data(), backup(u"Data1.mdb"_s)));
        QVERIFY(QFile::copy(data(), backup(u"Data2.mdb"_s)));
        // Holds another patient than the working register, so its contents would change visibly if
        // the new backup took its place.
        QVERIFY(makeRegister(backup(u"Data3.mdb"_s), {u"زيد"_s}));
        stamp(backup(u"Data1.mdb"_s), QDateTime(QDate(2026, 11, 25), QTime(9, 0)));
        stamp(backup(u"Data2.mdb"_s), QDateTime(QDate(2026, 12, 3), QTime(9, 0)));
        stamp(backup(u"Data3.mdb"_s), QDateTime(QDate(2026, 12, 21), QTime(8, 0)));
        const QByteArray before = fileDigest(backup(u"Data3.mdb"_s));
        FrmExprotCopy w(m_t->services());
        QCOMPARE(columnTexts(w.grid(), 0), (QStringList{u"Data1.mdb"_s, u"Data2.mdb"_s, u"Data3.mdb"_s}));
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command1();
        QCOMPARE(m_t->messages.last().title, u"تمت العملية بنجاح"_s);
        QCOMPARE(fileDigest(backup(u"Data3.mdb"_s)), before);
        // The highest number is 3, so the backup of today's register goes to Data4.mdb.
        QCOMPARE(namesIn(backup(u"Data4.mdb"_s)), (QStringList{u"أحمد"_s, u"بكر"_s}));
        QCOMPARE(columnTexts(w.grid(), 0),
                 (QStringList{u"Data1.mdb"_s, u"Data2.mdb"_s, u"Data3.mdb"_s, u"Data4.mdb"_s}));
    }

    void refusingTheFirstQuestionLeavesTheGrid()
    {
        FrmExprotCopy w(m_t->services());
        // Added after the window has listed the folder. A refresh would bring the grid down to one
        // row, so the eight rows checked below prove that none took place.
        QVERIFY(QFile::copy(data(), backup(u"Data4.mdb"_s)));
        const QByteArray before = fileDigest(data());
        m_t->messages.scriptAnswers({Message::Answer::No});
        w.Command1();
        QCOMPARE(m_t->messages.last().text, u"تم إيقاف عملية النسخ الإحتياطى"_s);
        QCOMPARE(m_t->messages.last().title, u"تم إيقاف عملية النسخ"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QCOMPARE(w.grid()->rowCount(), 8); // not refreshed
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{u"Data4.mdb"_s});
        QCOMPARE(fileDigest(data()), before);
    }

    void compactionKeepsPasswordAndRows()
    {
        {
            // The block closes this connection before the window compacts the same file, and
            // before its size is taken.
            platform::Database db;
            QVERIFY(openRegisterDatabase(db, data(), kPassword, false));
            for (int i = 0; i < 200; ++i)
                QVERIFY(patientfiles::addFile(db, file(u"مريض %1"_s.arg(i))));
            // Deleted rows leave unused room in the file. That is what compaction can win back,
            // and the size check at the end relies on it.
            QVERIFY(db.exec(u"DELETE FROM \"TableDataParet\" WHERE \"NameAgent\" LIKE 'مريض%'"_s));
        }
        const qint64 before = QFileInfo(data()).size();
        // A stale Temp.Mdb is removed first.
        QFile stale(backups::tempPath(m_t->folder()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();
        FrmExprotCopy w(m_t->services());
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command3();
        QCOMPARE(m_t->messages.last().text, u"تمت عملية تنظيم وضغط ملف قاعدة البيانات بنجاح "_s);
        QCOMPARE(m_t->messages.last().title, u"نجاح العمليه"_s);
        QCOMPARE(namesIn(data()), (QStringList{u"أحمد"_s, u"بكر"_s}));
        QVERIFY(QFileInfo(data()).size() < before);
        // The same letters in capitals must not open the file: the password still heeds letter
        // case after compaction.
        QVERIFY(!platform::cipherVerify(data(), u"VELQUARD"_s));
        QCOMPARE(leftovers(), QStringList{});
    }

    void refusedCompaction()
    {
        FrmExprotCopy w(m_t->services());
        // The digest is taken after the window was built, so the comparison covers the refused
        // action alone.
        const QByteArray before = fileDigest(data());
        m_t->messages.scriptAnswers({Message::Answer::No});
        w.Command3();
        QCOMPARE(m_t->messages.last().text, u"تم إيقاف عملية تنظيم وضغط قاعدة البيانات"_s);
        QCOMPARE(fileDigest(data()), before);
    }

    // A compaction that cannot be done (here: the database does not open with
    // the stored password) leaves Data.mdb as it was and writes no backup.
    void failedBackupLeavesTheDatabase()
    {
        // init() encrypted Data.mdb with kPassword. Changing just the stored setting makes the two
        // disagree, so the file cannot be opened for compaction.
        m_t->settings.setValue(kPasswordSection, kPasswordKey, u"wrong"_s);
        const QByteArray before = fileDigest(data());
        FrmExprotCopy w(m_t->services());
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        w.Command1();
        QCOMPARE(m_t->messages.last().title, u"رسالة خطأ"_s);
        QCOMPARE(fileDigest(data()), before);
        // The window created this folder when it opened. Hidden files are listed as well, so a
        // partial copy would show up.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(leftovers(), QStringList{});
        QVERIFY(w.isEnabled());
    }

    // An existing copy of the chosen name is replaced only by a complete,
    // verified one.
    void failedCopyKeepsTheOldBackup()
    {
        QDir().mkpath(m_folder);
        QVERIFY(makeRegister(backup(u"Data3.mdb"_s), {u"زيد"_s}));
        const QByteArray before = fileDigest(backup(u"Data3.mdb"_s));
        QString error;
        // Fails on the password while the target already exists: the old file must stay byte for
        // byte the same, with no scratch file beside it.
        QVERIFY(!backups::copyBackup(m_t->folder(), u"wrong"_s, backup(u"Data3.mdb"_s), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileDigest(backup(u"Data3.mdb"_s)), before);
        QCOMPARE(leftovers(), QStringList{});
        // Same target with the right password. The earlier patient gives way to the two of the
        // working register, so replacing an existing copy is allowed once the new one is good.
        QVERIFY(backups::copyBackup(m_t->folder(), kPassword, backup(u"Data3.mdb"_s), &error));
        QCOMPARE(namesIn(backup(u"Data3.mdb"_s)), (QStringList{u"أحمد"_s, u"بكر"_s}));
    }

    void progressIsReported()
    {
        QDir().mkpath(m_folder);
        QList<int> seen;
        // The error pointer may be null when the caller does not want the text. Progress runs from
        // 0 to 100 and both ends must be reported.
        QVERIFY(backups::compactDatabase(m_t->folder(), kPassword, nullptr, [&](int p) { seen << p; }));
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 100);
        seen.clear();
        QVERIFY(
            backups::copyBackup(m_t->folder(), kPassword, backup(u"Data1.mdb"_s), nullptr, [&](int p) { seen << p; }));
        QCOMPARE(seen.last(), 100);
        // is_sorted() accepts equal neighbours: a percentage may be repeated but must not go back,
        // even where one stage of the work hands over to the next.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // A long step shows how far it has come and keeps the window painted.
    void longStepShowsProgress()
    {
        QWidget owner;
        owner.show();
        // -1 means that no dialog has been seen. The probe stores the first value it catches and
        // ignores the later ones.
        int shownAt = -1;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            auto *dialog = owner.findChild<QProgressDialog *>(u"Progress"_s);
            if (dialog && dialog->isVisible() && shownAt < 0)
                shownAt = dialog->value();
        });
        // The probe ticks when events are processed, so a reading taken during the step also shows
        // that the window is still being served.
        probe.start(20);
        const bool ok = runWithProgress(&owner, u"نسخ"_s, [](const backups::Progress &progress) {
            // Eleven reports, 90 ms apart, make a step of about one second, long enough for the
            // dialog to come up and for a probe at 20 ms to catch it.
            for (int p = 0; p <= 100; p += 10) {
                progress(p);
                std::this_thread::sleep_for(std::chrono::milliseconds(90));
            }
            return true;
        });
        QVERIFY(ok);
        QVERIFY2(shownAt >= 0, "no progress dialog");
        // The first reading must lie above 0: the dialog comes up once the step has made some
        // progress, and shows how much.
        QVERIFY(shownAt > 0);
        // The dialog has to be gone from the owner's children, not just hidden, when the call
        // returns.
        QVERIFY(!owner.findChild<QProgressDialog *>(u"Progress"_s));
    }

    void restoreWindowStartsWithTheCurrentFile()
    {
        QDir().mkpath(m_folder);
        QVERIFY(QFile::copy(data(), backup(u"Data2.mdb"_s)));
        QVERIFY(QFile::copy(data(), backup(u"Data10.mdb"_s)));
        FrmImportCopy w(m_t->services());
        QStringList listed;
        for (int i = 0; i < w.files()->count(); ++i)
            listed << w.files()->item(i)->text();
        // The expected order is that of plain text: "Data10" comes before "Data2" because 1 sorts
        // below 2.
        QCOMPARE(listed, (QStringList{u"Data10.mdb"_s, u"Data2.mdb"_s}));
        QCOMPARE(headings(w.current()).first(), u"أسم الملف   "_s);
        QCOMPARE(columnTexts(w.current(), 0), QStringList{u"Data.mdb"_s});
        QCOMPARE(columnTexts(w.current(), 1), QStringList{QString::number(QFileInfo(data()).size()) + u" bytes"_s});
        // With nothing picked the lower grid has one blank row and the restore button is off.
        // pick() fills the row and turns the button on.
        QCOMPARE(columnTexts(w.picked(), 0), QStringList{QString()});
        QVERIFY(!w.findChild<QPushButton *>(u"Command1"_s)->isEnabled());
        w.pick(u"Data2.mdb"_s);
        QCOMPARE(columnTexts(w.picked(), 0), QStringList{u"Data2.mdb"_s});
        QVERIFY(w.findChild<QPushButton *>(u"Command1"_s)->isEnabled());
    }

    void restoreReplacesTheDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a numbered copy") << u"Data1.mdb"_s;
        QTest::newRow("any other name becomes Data.mdb") << u"نسخة قديمة.mdb"_s;
    }
    void restoreReplacesTheDatabase()
    {
        QFETCH(QString, name);
        QDir().mkpath(m_folder);
        QVERIFY(makeRegister(backup(name), {u"زيد"_s}));
        // A date well in the past, seconds included. It lets the test tell the copy's own date
        // from the moment of the restore.
        stamp(backup(name), QDateTime(QDate(2025, 6, 1), QTime(8, 15, 30)));
        // An empty Temp.Mdb from an earlier run must not get in the way, and must be gone at the
        // end, as leftovers() would report it.
        QFile stale(backups::tempPath(m_t->folder()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        FrmImportCopy w(m_t->services());
        w.pick(name);
        // Restore asks twice before it touches the database, so two answers are queued.
        m_t->messages.scriptAnswers({Message::Answer::Yes, Message::Answer::Yes});
        w.Command1();
        QCOMPARE(m_t->messages.last().text, u"تمت عملية أستبدال الملف الأحتياطى بالملف المستخدم بنجاح"_s);
        QCOMPARE(namesIn(data()), QStringList{u"زيد"_s});
        // The upper grid shows the restored file; restore waits for another click.
        const backups::FileRow restored = backups::describe(backup(name), QLocale());
        QCOMPARE(columnTexts(w.current(), 0), QStringList{u"Data.mdb"_s});
        QCOMPARE(columnTexts(w.current(), 1), QStringList{backups::sizeText(restored.size)});
        QCOMPARE(columnTexts(w.current(), 2), QStringList{restored.dateText});
        QVERIFY(!w.findChild<QPushButton *>(u"Command1"_s)->isEnabled());
        QVERIFY(w.findChild<QPushButton *>(u"Command2"_s)->isEnabled());
        QCOMPARE(columnTexts(w.picked(), 0), QStringList{QString()});
        QVERIFY(QFileInfo::exists(backup(name)));
        QCOMPARE(leftovers(), QStringList{});
    }

    // Each row lists the answers up to and including the refusal, so the length of the list tells
    // which question was refused. The two stop texts differ slightly.
    void restoreQuestionsRefused_data()
    {
        QTest::addColumn<QList<Message::Answer>>("answers");
        QTest::addColumn<QString>("stop");
        QTest::newRow("first") << QList<Message::Answer>{Message::Answer::No}
                               << u"تم إيقاف عملية الأستبدال للملف الإحتياطى"_s;
        QTest::newRow("second") << QList<Message::Answer>{Message::Answer::Yes, Message::Answer::No}
                                << u"تم إيقاف عملية أستبدال للملف الإحتياطى"_s;
    }
    void restoreQuestionsRefused()
    {
        QFETCH(QList<Message::Answer>, answers);
        QFETCH(QString, stop);
        QDir().mkpath(m_folder);
        QVERIFY(makeRegister(backup(u"Data1.mdb"_s), {u"زيد"_s}));
        const QByteArray before = fileDigest(data());
        FrmImportCopy w(m_t->services());
        w.pick(u"Data1.mdb"_s);
        m_t->messages.scriptAnswers(answers);
        w.Command1();
        // The questions asked plus one stop notice: 1 + 1 = 2 when the first is refused, 2 + 1 = 3
        // when the second is.
        QCOMPARE(m_t->messages.count(), answers.size() + 1);
        // The notice is the last message, so the refused question is the one before it, at index
        // size - 1.
        QCOMPARE(m_t->messages.shown().at(answers.size() - 1).title,
                 answers.size() == 1 ? u"رسالة التحذير الأولى"_s : u"رسالة التحذير الثانيه"_s);
        QCOMPARE(m_t->messages.last().text, stop);
        QCOMPARE(m_t->messages.last().title, u"إيقاف العمليه"_s);
        QCOMPARE(fileDigest(data()), before);
    }

    // Five ways in which a file can fail to be a usable register. All must end in an error message
    // with the database untouched; they differ in whether a key is asked for.
    void restoreRefusesWhatIsNotOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << u"garbage"_s;
        QTest::newRow("empty file") << u"empty"_s;
        QTest::newRow("another password") << u"password"_s;
        QTest::newRow("another program's database") << u"foreign"_s;
        QTest::newRow("a broken Jet file") << u"jet"_s;
    }
    void restoreRefusesWhatIsNotOurs()
    {
        QFETCH(QString, kind);
        QDir().mkpath(m_folder);
        const QString bad = backup(u"Data7.mdb"_s);
        if (kind == u"password"_s) {
            QVERIFY(makeRegister(bad, {u"زيد"_s}, u"another"_s));
        } else if (kind == u"foreign"_s) {
            platform::Database db;
            platform::Database::Options o;
            o.createIfMissing = true;
            o.driver = QString(platform::CipherDriverName);
            // Encrypted with the register's own password, so this database does open. The refusal
            // has to come from its contents, which lack the register's tables.
            o.password = kPassword;
            QVERIFY(db.open(bad, o));
            QVERIFY(db.exec(u"CREATE TABLE tab_person (id INTEGER, names TEXT)"_s));
        } else {
            // For "empty" neither branch below writes anything and the file stays at zero bytes.
            // Leaving the block closes the file, so its contents are on disk before the window
            // reads it.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == u"garbage"_s)
                f.write(QByteArray(64 * 1024, 'x'));
            else if (kind == u"jet"_s)
                f.write(QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(4096, '\x7f'));
        }
        const QByteArray before = fileDigest(data());
        FrmImportCopy w(m_t->services());
        w.pick(u"Data7.mdb"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes, Message::Answer::Yes});
        // A file the register's key does not open may be a copy from before
        // a key change: its key is asked for, and a wrong one changes nothing.
        KeyPromptAnswer prompt(u"wrong"_s);
        w.Command1();
        // Garbage and a file under another password both fail to open with the register's key, so
        // both lead to the prompt. The empty, foreign and Jet files are refused without one.
        QCOMPARE(prompt.asked(), kind == u"garbage"_s || kind == u"password"_s);
        QCOMPARE(m_t->messages.last().title, u"رسالة خطأ"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QCOMPARE(fileDigest(data()), before);
        // Beyond the equal digest, the database must still open with its own password and show its
        // two patients.
        QCOMPARE(namesIn(data()), (QStringList{u"أحمد"_s, u"بكر"_s}));
        QCOMPARE(leftovers(), QStringList{});
        QVERIFY(w.isEnabled());
    }

    // A copy taken before the key was changed is restored with the key of
    // its day, and takes the place re-encrypted with today's key.
    void restoreAsksTheKeyOfAnOlderCopy_data()
    {
        // An unset value makes KeyPromptAnswer cancel the prompt.
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("restores");
        QTest::addColumn<QString>("says");
        QTest::newRow("key-of-its-day") << std::optional<QString>(u"مفتاح قديم"_s) << true
                                        << u"تمت عملية أستبدال الملف الأحتياطى بالملف المستخدم بنجاح"_s;
        // Part of the message is enough here, since the test looks for the text with contains().
        QTest::newRow("wrong-key") << std::optional<QString>(u"غير صحيحة"_s) << false << u"كلمة السر التى كتبتها"_s;
        QTest::newRow("cancelled") << std::optional<QString>() << false
                                   << u"تم إيقاف عملية الأستبدال للملف الإحتياطى"_s;
    }
    void restoreAsksTheKeyOfAnOlderCopy()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, restores);
        QFETCH(QString, says);
        QDir().mkpath(m_folder);
        // Encrypted with an older key, while the stored password stays the one init() used for
        // Data.mdb.
        QVERIFY(makeRegister(backup(u"Data3.mdb"_s), {u"زيد"_s, u"عمرو"_s}, u"مفتاح قديم"_s));
        const QByteArray before = fileDigest(data());
        const QByteArray copy = fileDigest(backup(u"Data3.mdb"_s));
        FrmImportCopy w(m_t->services());
        w.pick(u"Data3.mdb"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes, Message::Answer::Yes});
        KeyPromptAnswer prompt(typed);
        w.Command1();
        QVERIFY(prompt.asked());
        // The prompt must mask what is typed.
        QCOMPARE(prompt.echo(), QLineEdit::Password);
        QVERIFY2(m_t->messages.last().text.contains(says), qPrintable(m_t->messages.last().text));
        QCOMPARE(fileDigest(backup(u"Data3.mdb"_s)), copy); // the copy itself is never changed
        QCOMPARE(leftovers(), QStringList{});
        // After a wrong key or a cancelled prompt the register is as it was; the checks further
        // down are for the row that restores.
        if (!restores) {
            QCOMPARE(fileDigest(data()), before);
            QCOMPARE(namesIn(data()), (QStringList{u"أحمد"_s, u"بكر"_s}));
            return;
        }
        QCOMPARE(namesIn(data()), (QStringList{u"زيد"_s, u"عمرو"_s}));
        // The old key must no longer open Data.mdb, which gives the marker from namesIn(). With
        // the line above, this shows that the data was encrypted anew and not copied as it stood.
        QCOMPARE(namesIn(data(), u"مفتاح قديم"_s), QStringList{u"<does not open>"_s});
    }

    // A copy the register's key opens is restored without a question.
    void restoreOfACurrentCopyAsksNoKey()
    {
        QDir().mkpath(m_folder);
        QVERIFY(makeRegister(backup(u"Data4.mdb"_s), {u"زيد"_s}));
        FrmImportCopy w(m_t->services());
        w.pick(u"Data4.mdb"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes, Message::Answer::Yes});
        // Present although no prompt is expected: if one did appear it would be answered and
        // recorded, and the test would fail instead of waiting for input.
        KeyPromptAnswer prompt(u"unused"_s);
        w.Command1();
        QVERIFY(!prompt.asked());
        QCOMPARE(namesIn(data()), QStringList{u"زيد"_s});
    }

    void mainWindowClosesAndReopensTheConnection()
    {
        // The main window works on this session, closing and reopening its connection. Declared
        // first, the session outlives the window.
        Session session(m_t->services());
        QVERIFY(openRegisterDatabase(session.db, data(), kPassword, false));
        session.captions = readCaptions(session.db);
        frmMain main(session);
        main.show();
        QDir().mkpath(m_folder);
        QVERIFY(makeRegister(backup(u"Data1.mdb"_s), {u"زيد"_s, u"عمرو"_s}));
        {
            // Gives the copy captions of its own, so that the end of the test can tell whether
            // they were read again after the restore. The block closes the connection before the
            // copy is restored.
            platform::Database db;
            QVERIFY(openRegisterDatabase(db, backup(u"Data1.mdb"_s), kPassword, false));
            QVERIFY(saveCaptions(db, {u"أ"_s, u"ب"_s, u"ج"_s, u"د"_s}));
        }

        main.findChild<QAction *>(u"Mak"_s)->trigger();
        auto *exprot = qobject_cast<FrmExprotCopy *>(main.backupWindow());
        QVERIFY(exprot);
        QVERIFY(exprot->isWindow());
        // While the backup window is open the register's file must be free, so the session lets go
        // of it, and the main window is disabled because it has no database to work on.
        QVERIFY(!session.db.isOpen());
        QVERIFY(!main.isEnabled());
        // This button closes the backup window, upon which the connection comes back and the main
        // window is enabled again.
        exprot->findChild<QPushButton *>(u"Command2"_s)->click();
        QVERIFY(session.db.isOpen());
        QVERIFY(main.isEnabled());

        main.findChild<QAction *>(u"back"_s)->trigger();
        auto *import = qobject_cast<FrmImportCopy *>(main.backupWindow());
        QVERIFY(import);
        QVERIFY(!session.db.isOpen());
        import->pick(u"Data1.mdb"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes, Message::Answer::Yes});
        import->Command1();
        import->close();
        QVERIFY(main.isEnabled());
        // Both registers hold two patients, so the count shows that the reopened connection works.
        // The caption below is what identifies the restored file.
        QCOMPARE(session.db.scalar(u"SELECT count(*) FROM \"TableDataParet\""_s).toInt(), 2);
        QCOMPARE(session.captions.first(), u"أ"_s);
    }

    // Data.mdb spoiled from outside while the window was open: the program
    // says so and ends instead of running without its database.
    void unusableDatabaseAfterwardsEndsTheProgram()
    {
        Session session(m_t->services());
        QVERIFY(openRegisterDatabase(session.db, data(), kPassword, false));
        frmMain main(session);
        // Counts the signals, so that a second request to end would be noticed too.
        int exits = 0;
        connect(&main, &frmMain::exitConfirmed, this, [&exits] { ++exits; });
        main.show();
        main.findChild<QAction *>(u"back"_s)->trigger();
        QFile spoiled(data());
        // Spoiled after the restore window opened, when the session no longer holds the file. It
        // is closed before the window is, so the reopening meets the bad bytes.
        QVERIFY(spoiled.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoiled.write(QByteArray(8192, 'z'));
        spoiled.close();
        main.backupWindow()->close();
        // Readable straight after close(): the signal is delivered directly within the same
        // thread, with no event loop in between.
        QCOMPARE(exits, 1);
        QVERIFY(!session.db.isOpen());
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
    }
};

QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
