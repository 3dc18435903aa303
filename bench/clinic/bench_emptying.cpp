// Emptying the patients of a large register (the emptying window's first
// group) beside the bare deletes of the same rows through the cascade rules,
// and a backup and a check of the same file.
//
//   bench_emptying [patients] [visits]     default 100000 1000000

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// All rows go in under one transaction. A refused insert returns before the commit, and main()
// then ends with code 1 without timing anything.
bool generate(const QString &path, qint64 patients, qint64 visits)
{
    QFile::remove(path);
    platform::Database db;
    if (!clinic::openClinicDatabase(db, path))
        return false;
    platform::Transaction tx(db);
    qint64 key = 0;
    for (qint64 p = 1; p <= patients; ++p) {
        if (!db.exec(u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s, {p, u"مريض %1"_s.arg(p)}))
            return false;
        // Shares the visits out evenly, the remainder going one each to the first patients: 10
        // visits over 3 patients give 4, 3 and 3. With no patients the loop is never entered, so
        // nothing is divided by zero.
        const qint64 n = visits / patients + (p <= visits % patients ? 1 : 0);
        for (qint64 v = 1; v <= n; ++v) {
            // The key runs on through the whole register, while v starts again at 1 for each
            // patient.
            ++key;
            if (!db.exec(
                    u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, ?, ?, ?)"_s,
                    {key, p, v, u"2010-01-01"_s, u"صداع"_s}))
                return false;
            if (!db.exec(u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s, {key}))
                return false;
            // Every third visit gets a medicine, so 1000000 visits make 333333 medicine rows for
            // the deletes to deal with.
            if (key % 3 == 0)
                if (!db.exec(u"INSERT INTO Tab_Medicine_Per (id_m, N_D) VALUES (?, 'Amoxil')"_s, {key}))
                    return false;
        }
    }
    return tx.commit();
}

// Gives the elapsed whole milliseconds whether or not the work succeeded; the caller has to look
// at ok to know if the figure means anything.
qint64 timed(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = work();
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 patients = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;
    const qint64 visits = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString path = clinic::databasePath(dir.path());
    const QString copy = dir.filePath(u"register.copy"_s);
    QElapsedTimer t;
    t.start();
    // The copy is taken only after generate() has returned and its Database is gone, so both ways
    // of deleting start from the same committed rows.
    if (!generate(path, patients, visits) || !QFile::copy(path, copy)) {
        std::fprintf(stderr, "could not generate the register\n");
        return 1;
    }
    std::printf("%lld patients, %lld visits: generated in %lld ms, %lld MB\n", patients, visits, t.elapsed(),
                QFileInfo(path).size() / (1024 * 1024));

    bool ok = false;
    // The backup has to come before the emptying, or it would be measured on a register without
    // its patients.
    const qint64 backup
        = timed([&] { return clinic::maintenance::BackupDatabase(path, dir.filePath(u"b.dat"_s)); }, &ok);
    std::printf("backup (compact, check, rename): %lld ms%s\n", backup, ok ? "" : " FAILED");

    int steps = 0;
    // Opening the database counts in this figure and in the bare one below, so the two stay
    // comparable.
    const qint64 emptying = timed(
        [&] {
            platform::Database db;
            return db.open(path)
                && clinic::maintenance::EmptyTables(db, {clinic::maintenance::EmptyGroup::Patients},
                                                    QDate(2026, 12, 21), [&](int, int) { ++steps; });
        },
        &ok);
    std::printf("emptying the patients (%d steps, one transaction): %lld ms%s\n", steps, emptying, ok ? "" : " FAILED");

    // The same rows deleted the plain way: the patients alone, the cascade
    // rules taking their visits.
    const qint64 bare = timed(
        [&] {
            platform::Database db;
            if (!db.open(copy))
                return false;
            platform::Transaction tx(db);
            // Tab_Print_Per is emptied by a statement of its own, ahead of the patients and in the
            // same transaction.
            return db.exec(u"DELETE FROM \"Tab_Print_Per\""_s) && db.exec(u"DELETE FROM \"tab_person\""_s)
                && tx.commit();
        },
        &ok);
    std::printf("bare DELETE through the cascade rules: %lld ms%s\n", bare, ok ? "" : " FAILED");
    return 0;
}
