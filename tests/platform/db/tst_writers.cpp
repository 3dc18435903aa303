/*
 * Checks that several connections, each in its own thread, can add numbered rows to one file
 * without losing an add or using a number twice. addPatient does one add inside a transaction and
 * reports failure through its result and text, so threads can call it without test macros. One
 * test forces two writers to overlap by means of semaphores; the other lets two or four writers
 * run freely.
 */
#include "platform/db/database.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One add as the programs make it: the next number is read, then the row
// written with it, in one unit.
bool addPatient(platform::Database &db, QString *why)
{
    // The transaction must begin before the number is read. Otherwise two writers could both read
    // the same next number, and the UNIQUE column would refuse the second insert.
    platform::Transaction t(db);
    if (!t.isActive()) {
        *why = db.lastError().message;
        return false;
    }
    const auto number = db.nextNumber(u"patients"_s, u"number"_s);
    if (!number || !db.exec(u"INSERT INTO patients (number) VALUES (?)"_s, {*number})) {
        *why = db.lastError().message;
        return false;
    }
    platform::DbError e;
    if (!t.commit(&e)) {
        *why = e.message;
        return false;
    }
    return true;
}

} // namespace

class TestWriters : public QObject {
    Q_OBJECT

private slots:
    void init();
    void secondWriterWaitsForTheFirst();
    void concurrentWritersAllSucceed_data();
    void concurrentWritersAllSucceed();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestWriters::init()
{
    // A new directory for each test and data row, so numbering starts again at 1.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"clinic.db"_s);
    platform::Database db;
    QVERIFY(db.open(m_path, platform::Database::Options::creating()));
    QVERIFY(db.exec(u"CREATE TABLE patients (number INTEGER NOT NULL UNIQUE)"_s));
}

void TestWriters::secondWriterWaitsForTheFirst()
{
    QSemaphore firstHasRead;
    QSemaphore secondIsComing;
    bool firstOk = false;
    QString firstWhy;
    std::thread first([&] {
        platform::Database db;
        if (!db.open(m_path)) {
            // Released on failure too, or the main thread would wait in acquire() forever.
            firstHasRead.release();
            return;
        }
        platform::Transaction t(db);
        const auto number = db.nextNumber(u"patients"_s, u"number"_s);
        firstHasRead.release();
        // Holds the transaction open until the second writer is about to start; after ten seconds
        // it goes on anyway.
        secondIsComing.tryAcquire(1, 10000);
        firstOk
            = t.isActive() && number && db.exec(u"INSERT INTO patients (number) VALUES (?)"_s, {*number}) && t.commit();
        if (!firstOk)
            firstWhy = db.lastError().message;
    });
    platform::Database db;
    QVERIFY(db.open(m_path));
    firstHasRead.acquire();
    secondIsComing.release();
    QString why;
    const bool secondOk = addPatient(db, &why);
    first.join();
    QVERIFY2(firstOk, qPrintable(firstWhy));
    QVERIFY2(secondOk, qPrintable(why));
    // The second writer got 2, so it read its number only after the first had committed 1.
    QCOMPARE(db.scalar(u"SELECT group_concat(number) FROM (SELECT number FROM patients ORDER BY number)"_s).toString(),
             u"1,2"_s);
}

void TestWriters::concurrentWritersAllSucceed_data()
{
    QTest::addColumn<int>("writers");
    QTest::newRow("two") << 2;
    QTest::newRow("four") << 4;
}

void TestWriters::concurrentWritersAllSucceed()
{
    QFETCH(int, writers);
    // 150 adds each for two writers, 75 for four: 300 in total either way.
    const int addsEach = 300 / writers;
    std::atomic<int> failed{0};
    QString firstFailure;
    std::atomic_flag noted = ATOMIC_FLAG_INIT;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&] {
            platform::Database db;
            if (!db.open(m_path)) {
                // A writer that cannot open the file counts all its adds as failed.
                failed += addsEach;
                return;
            }
            for (int i = 0; i < addsEach; ++i) {
                QString why;
                if (!addPatient(db, &why)) {
                    ++failed;
                    // Only the first thread to set the flag writes the text, and it is read after
                    // all threads have joined.
                    if (!noted.test_and_set())
                        firstFailure = why;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QVERIFY2(failed == 0, qPrintable(u"%1 adds failed: %2"_s.arg(failed.load()).arg(firstFailure)));
    platform::Database db;
    QVERIFY(db.open(m_path));
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM patients"_s).toInt(), writers * addsEach);
    // Since the numbers are unique and start at 1, a count and a maximum of 300 together mean that
    // none was skipped.
    QCOMPARE(db.scalar(u"SELECT MAX(number) FROM patients"_s).toInt(), writers * addsEach);
}

QTEST_GUILESS_MAIN(TestWriters)
#include "tst_writers.moc"
