/*
 * Feeds damaged Jet files, stub helper scripts and the remains of interrupted runs to the Jet
 * conversion and checks the outcome. A test copies fixture bytes, some of them patched in memory,
 * into a fresh temporary folder and runs the jetconvert program, convertJetDatabase or a
 * JetProcessReader on the copy. It then looks at the error text, the input's bytes or the full
 * folder listing. The listing is what catches stray scratch files, so a test must account for
 * every file it puts there. SUITE_FIXTURES and SUITE_BIN say where the fixtures and the program
 * are.
 */
#include "platform/db/jet/jetconversion.h"
#include "platform/db/jet/jetprocessreader.h"
#include "platform/testing/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty string when SUITE_FIXTURES is unset, rather than a path that would be looked up
// relative to the working directory.
QString fixturePath(const QString &name)
{
    const QString folder = qEnvironmentVariable("SUITE_FIXTURES");
    return folder.isEmpty() ? QString() : QDir(folder).filePath(u"jet/"_s + name);
}

QString jetconvertPath()
{
    return QDir(qEnvironmentVariable("SUITE_BIN")).filePath(u"jetconvert"_s);
}

// A file that cannot be opened reads as empty, just like a file without content; copyIn() turns
// both into an empty path.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held and reports success only if write() took the full length.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesIn(const QString &folder)
{
    // Hidden is needed because the scratch names start with a dot. Sorting by name is
    // case-sensitive, so capitals come before small letters: "Kalvaro.mdb" is listed before
    // "crashes", and the expected lists must follow that order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// nwind.mdb with one table definition claiming 2^31 indexes: libmdb would
// allocate for every one of them.
QByteArray hugeIndexCount()
{
    QByteArray bytes = fileBytes(fixturePath(u"nwind.mdb"_s));
    constexpr qsizetype categoriesDefinition = 23 * 2048; // Jet 3 pages
    constexpr qsizetype indexCount = 27;
    // The page starts at 23 * 2048 = 47104, so the four bytes of the count begin at 47131.
    // 0x80000000 is the 2147483648 that the expected message names. A missing or short fixture is
    // left unpatched instead of being written past its end.
    if (bytes.size() > categoriesDefinition + 64)
        qToLittleEndian<quint32>(0x80000000u, bytes.data() + categoriesDefinition + indexCount);
    return bytes;
}

// nwind.mdb whose definition of Orders (830 rows) was overwritten by that of
// an empty system table: libmdb reads the table as empty, with the other
// table's columns, and no error.
QByteArray replacedDefinition()
{
    QByteArray bytes = fileBytes(fixturePath(u"nwind.mdb"_s));
    constexpr qsizetype page = 2048;
    constexpr qsizetype orders = 449;
    constexpr qsizetype emptyTable = 211;
    // Page 449 starts at byte 919552 and page 211 at 432128. One page replaces one page, so the
    // file keeps its size and the other pages stay at their offsets. The size check makes sure
    // that the whole of page 449 is present.
    if (bytes.size() > (orders + 1) * page)
        bytes.replace(orders * page, page, bytes.mid(emptyTable * page, page));
    return bytes;
}

// A stand-in for the reading helper, as a shell script.
QString helperScript(const QString &folder, const QString &name, const QByteArray &body)
{
    const QString path = QDir(folder).filePath(name);
    if (!writeFile(path, "#!/bin/sh\n" + body + '\n'))
        return {};
    // QFile creates files without execute permission; without this step the script could not be
    // started as helperProgram.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestDamagedJet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void jetconvertRefuses_data();
    void jetconvertRefuses();
    void conversionRefusesAndLeavesNothing_data();
    void conversionRefusesAndLeavesNothing();
    void catalogReadInOnePass();
    void hungReaderIsEnded();
    void crashedReaderIsReported();
    void cancelEndsReader();
    void retriedConversionKeepsOneOriginal();
    void leftoversOfKilledRunsGo();
    void jetconvertPastTheFileSizeLimit();
    void readerThatCannotStartIsNotDamage();
    void jetconvertClearsAKilledRunsScratch();

private:
    QString copyIn(const QString &fixture, const QString &name = u"Kalvaro.mdb"_s);
    // Replaced by init(); destroying the old QTemporaryDir deletes its folder with everything in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The other fixtures are not looked for here; copyIn() returns an empty path when one of them
// cannot be read.
void TestDamagedJet::initTestCase()
{
    REQUIRE_FIXTURE(fixturePath(u"damaged/crashes-reader.mdb"_s));
}

// Qt Test calls this before each test function and each data row, so a folder listing shows the
// files of one run only.
void TestDamagedJet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Two names stand for files patched in memory; any other is read as a path below the fixture
// folder. An empty result means that the set-up failed, not the conversion.
QString TestDamagedJet::copyIn(const QString &fixture, const QString &name)
{
    const QString path = m_dir->filePath(name);
    const QByteArray bytes = fixture == u"huge-index-count"_s ? hugeIndexCount()
        : fixture == u"replaced-definition"_s                 ? replacedDefinition()
                                                              : fileBytes(fixturePath(fixture));
    return !bytes.isEmpty() && writeFile(path, bytes) ? path : QString();
}

// Each row pairs an input with a fragment that must occur in the error text. The numbers in the
// fragments belong to the input, for example the 830 rows of Orders against the 0 that the
// replaced definition yields, so a changed fixture needs a changed row.
void TestDamagedJet::jetconvertRefuses_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::newRow("crashes-reader") << u"damaged/crashes-reader.mdb"_s << u"crashed"_s;
    QTest::newRow("loses-tables") << u"damaged/loses-tables.mdb"_s << u"declares 106 objects, but only 84"_s;
    QTest::newRow("huge-index-count") << u"huge-index-count"_s << u"declares 2147483648 indexes"_s;
    QTest::newRow("replaced-definition") << u"replaced-definition"_s
                                         << u"\"Orders\" is damaged: its pages hold 830 rows, but only 0"_s;
}

void TestDamagedJet::jetconvertRefuses()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    const QString old = copyIn(fixture, u"old.mdb"_s);
    QVERIFY(!old.isEmpty());
    const QByteArray before = fileBytes(old);
    const QString target = m_dir->filePath(u"new.db"_s);

    QProcess process;
    process.start(jetconvertPath(), {old, target});
    QVERIFY(process.waitForFinished(60000));
    // QProcess gives a meaningful exit code only after a normal exit, so this check comes first.
    // In the crashes-reader row it also shows that jetconvert outlived the crash it reports.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(fileBytes(old), before);
    // Only the input may remain: neither new.db nor a hidden scratch file.
    QCOMPARE(filesIn(m_dir->path()), QStringList{u"old.mdb"_s});
}

void TestDamagedJet::conversionRefusesAndLeavesNothing_data()
{
    // The in-place call must refuse the same inputs with the same messages as the program, so both
    // tests share one table.
    jetconvertRefuses_data();
}

void TestDamagedJet::conversionRefusesAndLeavesNothing()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    const QString path = copyIn(fixture);
    QVERIFY(!path.isEmpty());
    const QByteArray before = fileBytes(path);
    const platform::JetConversionResult result = platform::convertJetDatabase(path, {});
    // wasJet stays true on failure, and damaged is reported apart from cancelled, so a caller can
    // tell a bad file from a stopped run.
    QVERIFY(result.wasJet);
    QVERIFY(!result.ok);
    QVERIFY(result.damaged);
    QVERIFY(!result.cancelled);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(filesIn(m_dir->path()), QStringList{u"Kalvaro.mdb"_s});
}

void TestDamagedJet::catalogReadInOnePass()
{
    // libmdb's table-only catalog pass loops forever on this file; the pass
    // over all objects reads it, every row as in the undamaged original.
    const QString damaged = copyIn(u"damaged/hangs-reader.mdb"_s, u"damaged.mdb"_s);
    const QString original = copyIn(u"DateTestDatabase.mdb"_s, u"original.mdb"_s);
    QVERIFY(!damaged.isEmpty() && !original.isEmpty());
    QVERIFY2(platform::convertJetDatabase(damaged, {}).ok, "the damaged copy");
    QVERIFY(platform::convertJetDatabase(original, {}).ok);
    // Joins the first eight columns of each row into one string. A failed open or query gives an
    // empty list.
    const auto dump = [](const QString &path) {
        QStringList rows;
        {
            // db and q live in an inner block because removeDatabase() must run after the last
            // handle to the connection is gone. The next call can then use the same connection
            // name again.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"dump"_s);
            db.setDatabaseName(path);
            QSqlQuery q(db);
            if (db.open() && q.exec(u"SELECT * FROM DateTest ORDER BY 1"_s)) {
                while (q.next()) {
                    QStringList values;
                    for (int i = 0; i < 8; ++i)
                        values << q.value(i).toString();
                    rows << values.join(u'|');
                }
            }
        }
        QSqlDatabase::removeDatabase(u"dump"_s);
        return rows;
    };
    // Checked first because two failed reads would both give an empty list and compare equal.
    QCOMPARE(dump(damaged).size(), 6);
    QCOMPARE(dump(damaged), dump(original));
}

void TestDamagedJet::hungReaderIsEnded()
{
    // What the library does on a looping catalog: no answer, and its
    // warning at megabytes per second.
    const QString helper
        = helperScript(m_dir->path(), u"hangs"_s,
                       "while :; do echo 'Warning: mdb_col_to_string called on unsupported data type 0.' >&2; done");
    const QString path = copyIn(u"nwind.mdb"_s);
    platform::JetProcessReader reader;
    platform::JetProcessReader::Options options;
    options.helperProgram = helper;
    // The script writes to stderr without pause, so the reader is ended only if that output does
    // not count as progress.
    options.stallTimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!reader.open(path, options));
    // Twenty times the stall time leaves room for a slow machine; only an end that comes far too
    // late fails here.
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(reader.isDamaged());
    QVERIFY2(reader.errorString().contains(u"stopped responding"_s), qPrintable(reader.errorString()));
    QVERIFY(reader.diagnostics().startsWith(u"Warning: mdb_col_to_string"_s));
    // The script writes far more than this before the stall limit is reached, so the kept text has
    // to be capped.
    QVERIFY(reader.diagnostics().size() <= 4096);
}

// The doubled backslashes leave \000 and \001 for the shell's printf to decode. Real zero bytes in
// the literal would cut the body short, since a QByteArray made from a C string stops at the first
// one. $$ is the script's own process number, so the script ends itself with SIGSEGV.
void TestDamagedJet::crashedReaderIsReported()
{
    // It says it runs (the frame of length 1 holding 'S'), then crashes on the file.
    const QString helper = helperScript(m_dir->path(), u"crashes"_s,
                                        "printf '\\000\\000\\000\\001S'; echo 'about to fail' >&2; kill -SEGV $$");
    const QString path = copyIn(u"nwind.mdb"_s);
    const QByteArray before = fileBytes(path);
    platform::JetProcessReader::Options options;
    options.helperProgram = helper;
    const platform::JetConversionResult result = platform::convertJetDatabase(path, {}, options);
    QVERIFY(!result.ok);
    QVERIFY(result.damaged);
    QVERIFY2(result.error.contains(u"crashed"_s), qPrintable(result.error));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(filesIn(m_dir->path()), QStringList({u"Kalvaro.mdb"_s, u"crashes"_s}));
}

// exec replaces the shell with sleep under the same process number, so the number printed on
// stderr is that of the process that has to be gone at the end.
void TestDamagedJet::cancelEndsReader()
{
    // A reader that takes its time: Cancel must not wait for it. (It may
    // write no file, so it tells its process number on stderr.)
    const QString helper = helperScript(m_dir->path(), u"slow"_s, "echo $$ >&2; exec sleep 600");
    const QString path = copyIn(u"nwind.mdb"_s);
    const QByteArray before = fileBytes(path);
    int asked = 0;
    int refusedAt = 0;
    platform::JetProcessReader reader;
    platform::JetProcessReader::Options options;
    options.helperProgram = helper;
    // Ten minutes, as long as the sleep itself, so that the stall limit is not what ends the
    // reader.
    options.stallTimeoutMs = 600000;
    // Cancel once the reader has run a while and has told its number (on a
    // loaded machine the shell may take longer than a few slices to start).
    options.keepGoing = [&] {
        ++asked;
        // If the number is there early, calls one to four return true and the fifth returns false.
        // If it is late, the calls go on returning true until it arrives.
        if (asked < 5 || reader.diagnostics().trimmed().isEmpty())
            return true;
        refusedAt = asked;
        return false;
    };
    QVERIFY(!reader.open(path, options));
    QVERIFY2(reader.wasCancelled(), qPrintable(reader.errorString()));
    QVERIFY(!reader.isDamaged());
    QCOMPARE(asked, refusedAt); // asked no more once told to stop
    const qint64 pid = reader.diagnostics().trimmed().toLongLong();
    // toLongLong() gives 0 for text that is no number, and kill() takes 0 as the caller's whole
    // process group, so the value is checked before it is used.
    QVERIFY(pid > 0);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for still exists, so -1 shows that the reader was reaped as well.
    QCOMPARE(::kill(pid_t(pid), 0), -1); // ended and gone
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(filesIn(m_dir->path()), QStringList({u"Kalvaro.mdb"_s, u"slow"_s}));
}

void TestDamagedJet::retriedConversionKeepsOneOriginal()
{
    const QString path = copyIn(u"nwind.mdb"_s);
    // What a conversion killed half-way leaves: the second name of the Jet file.
    const QString earlier = m_dir->filePath(u"Kalvaro (Jet original).mdb"_s);
    // link() adds a second name for the same file rather than a copy. The conversion is expected
    // to take that name as the kept original, so no further "(Jet original 2)" may appear.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(earlier).constData()), 0);
    const platform::JetConversionResult result = platform::convertJetDatabase(path, {});
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.keptOriginal, earlier);
    QCOMPARE(filesIn(m_dir->path()), QStringList({u"Kalvaro (Jet original).mdb"_s, u"Kalvaro.mdb"_s}));
}

// Nine files are in the folder before the call: the database, a second link to it, three scratch
// files and four others. The link and the three scratch files must go, which leaves five.
void TestDamagedJet::leftoversOfKilledRunsGo()
{
    const QString path = copyIn(u"nwind.mdb"_s);
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(m_dir->filePath(u"Kalvaro (Jet original 3).mdb"_s)).constData()),
             0);
    // These names have six characters between the database's name and ".importing", where the kept
    // "notmine" has seven.
    const QStringList scratch{u".Kalvaro.mdb.aB3xYz.importing"_s, u".Kalvaro.mdb.aB3xYz.importing-journal"_s,
                              u".Kalvaro.mdb.Q1w2E3.importing-wal"_s};
    // Not ours: another file's scratch, a name of another form, a real copy of the original.
    const QStringList others{u".Other.mdb.aB3xYz.importing"_s, u".Kalvaro.mdb.notmine.importing"_s,
                             u"Kalvaro (Jet original).mdb"_s, u"notes.txt"_s};
    for (const QString &name : scratch + others)
        QVERIFY(writeFile(m_dir->filePath(name), "x"));
    platform::removeConversionLeftovers(path);
    QStringList expected = others;
    expected << u"Kalvaro.mdb"_s;
    // filesIn() returns sorted names, so the expected list needs the same case-sensitive order.
    expected.sort();
    QCOMPARE(filesIn(m_dir->path()), expected);
    // The removed link was a name for this very file, so the database itself has to be shown to
    // have survived.
    QVERIFY(platform::isJetFile(path));
}

void TestDamagedJet::readerThatCannotStartIsNotDamage()
{
    // Too little memory for the helper to start at all: the file is sound,
    // and the message says what failed.
    const QString path = copyIn(u"nwind.mdb"_s);
    const QByteArray before = fileBytes(path);
    platform::JetProcessReader::Options options;
    options.helperProgram = jetconvertPath();
    // 4 << 20 is 4194304 bytes, the "4 MB" that the message has to name.
    options.memoryLimitBytes = 4 << 20;
    const platform::JetConversionResult result = platform::convertJetDatabase(path, {}, options);
    QVERIFY(!result.ok);
    // A helper that did not start has read nothing, so its failure tells nothing about the file.
    QVERIFY(!result.damaged);
    QVERIFY2(result.error.contains(u"could not start"_s), qPrintable(result.error));
    QVERIFY2(result.error.contains(u"4 MB of memory"_s), qPrintable(result.error));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(filesIn(m_dir->path()), QStringList{u"Kalvaro.mdb"_s});
}

void TestDamagedJet::jetconvertPastTheFileSizeLimit()
{
    // Under a file size limit the kernel would end the process at the first
    // write past it; the conversion fails instead, says why and where, and
    // takes its scratch file away.
    const QString old = copyIn(u"nwind.mdb"_s, u"old.mdb"_s);
    QVERIFY(!old.isEmpty());
    QProcess process;
    // The modifier runs in the child after the fork and before the program starts, so the limit
    // applies to jetconvert and not to this test. Only the soft limit is lowered, to 65536 bytes.
    // In a forked child it should do no more than plain system calls.
    process.setChildProcessModifier([] {
        const rlimit limit{64 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(jetconvertPath(), {old, m_dir->filePath(u"new.db"_s)});
    QVERIFY(process.waitForFinished(60000));
    // Writing past the limit raises SIGXFSZ, which by default ends the process; a normal exit
    // shows that this did not happen.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(u"الملف أكبر من الحجم الذي يسمح به"_s), qPrintable(err));
    QVERIFY2(err.contains(m_dir->path()), qPrintable(err));
    QCOMPARE(filesIn(m_dir->path()), QStringList{u"old.mdb"_s});
}

void TestDamagedJet::jetconvertClearsAKilledRunsScratch()
{
    const QString old = copyIn(u"DateTestDatabase.mdb"_s, u"old.mdb"_s);
    QVERIFY(!old.isEmpty());
    // The scratch name is built from the target's name, new.db, and not from the input's. The run
    // must clear both remains and still leave its own result beside the input.
    QVERIFY(writeFile(m_dir->filePath(u".new.db.aB3xYz.importing"_s), QByteArray(4096, 'x')));
    QVERIFY(writeFile(m_dir->filePath(u".new.db.aB3xYz.importing-journal"_s), "x"));
    QProcess process;
    process.start(jetconvertPath(), {old, m_dir->filePath(u"new.db"_s)});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(filesIn(m_dir->path()), QStringList({u"new.db"_s, u"old.mdb"_s}));
}

// The tests open no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestDamagedJet)
#include "tst_damagedjet.moc"
