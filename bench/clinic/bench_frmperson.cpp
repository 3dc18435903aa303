// Times the main window on a large register: opening it, one step to the
// next patient and adding a patient, and the resident memory after.
//   bench_frmperson [patients] [visits]   (default 100000 1000000, then 1000 10000)
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Picks the number out of the VmRSS line: "VmRSS:   51200 kB" gives 51200. Where /proc is missing
// or has no such line the answer is -1, which is printed as it is.
long residentKiB()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Fills the register in one transaction, first all the patients and then all the visits, so that
// each visit's patient is already there.
bool generate(const QString &path, qint64 patients, qint64 visits)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, path, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    platform::Transaction tx(db);
    const QString day = platform::dates::storageText(QDate(2025, 1, 1));
    for (qint64 id = 1; id <= patients; ++id)
        if (!db.exec(u"INSERT INTO tab_person (id, names, tel, age) VALUES (?, ?, ?, ?)"_s,
                     {id, u"مريض رقم %1"_s.arg(id), u"0999%1"_s.arg(id), u"40"_s}))
            return false;
    for (qint64 key = 1; key <= visits; ++key) {
        // Deals the visits out in turn. With 1000 patients, key 1000 is visit 1 of patient 1000
        // and key 1001 is visit 2 of patient 1. The number of patients must be at least 1 if there
        // are visits, as it is the divisor.
        const qint64 person = (key - 1) % patients + 1;
        const qint64 number = (key - 1) / patients + 1;
        if (!db.exec(u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, ?, ?, ?)"_s,
                     {key, person, number, day, u"صداع"_s}))
            return false;
        if (!db.exec(u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s, {key}))
            return false;
    }
    return tx.commit(&e);
}

void run(qint64 patients, qint64 visits)
{
    // Declared before the windows, so that it is destroyed after them; they use its services and a
    // register in its folder.
    platform::testing::TestServices t;
    QElapsedTimer timer;
    timer.start();
    if (!generate(clinic::databasePath(t.folder()), patients, visits))
        return;
    std::printf("%lld patients, %lld visits: generated in %lld ms, resident %ld KiB before the window\n",
                static_cast<long long>(patients), static_cast<long long>(visits),
                static_cast<long long>(timer.elapsed()), residentKiB());

    timer.restart();
    clinic::FrmPerson w(t.services());
    if (!w.openRegister())
        return;
    w.resize(1280, 800);
    w.show();
    // Handles the events that show() has queued, so that the first drawing counts in the opening
    // time.
    QApplication::processEvents();
    const double open = timer.nsecsElapsed() / 1e6;

    // Found by object name: if the form renames a button, findChild() gives null and the click
    // below fails.
    auto *next = w.findChild<QToolButton *>(u"CmdTol(2)"_s);
    auto *add = w.findChild<QToolButton *>(u"CmdTol(7)"_s);
    const int steps = 200;
    timer.restart();
    for (int i = 0; i < steps; ++i) {
        next->click();
        QApplication::processEvents();
    }
    // A mean over all the steps, not a median, so one slow step raises the figure.
    const double step = timer.nsecsElapsed() / 1e6 / steps;

    const int adds = 20;
    timer.restart();
    for (int i = 0; i < adds; ++i) {
        add->click();
        QApplication::processEvents();
    }
    const double added = timer.nsecsElapsed() / 1e6 / adds;
    std::printf("  first open %.1f ms (builds the lookup indexes), next patient %.2f ms, new patient %.1f ms, "
                "resident %ld KiB\n",
                open, step, added, residentKiB());
    w.close();

    // Started after the close, which is therefore not in the later opening time.
    timer.restart();
    // The first window is closed but lives until run() returns, so the resident memory printed
    // below covers both window objects.
    clinic::FrmPerson again(t.services());
    if (!again.openRegister())
        return;
    again.resize(1280, 800);
    again.show();
    QApplication::processEvents();
    std::printf("  later open %.1f ms, resident %ld KiB\n", timer.nsecsElapsed() / 1e6, residentKiB());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both numbers are needed; with only one given, it is ignored and the two default registers
    // are run.
    if (argc >= 3) {
        run(QString::fromLocal8Bit(argv[1]).toLongLong(), QString::fromLocal8Bit(argv[2]).toLongLong());
        return 0;
    }
    run(1000, 10000);
    // Runs in the same process as the small register, so its memory figures include whatever that
    // run left behind.
    run(100000, 1000000);
    return 0;
}
