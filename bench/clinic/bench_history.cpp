// The cost of the change history: the main window's writes with the history
// recorded and with it switched off on the same connection, in one run, and
// the history window opened on a patient with 1,000 changes.
//   bench_history [patients]        (default 100000; on a file)
// With SUITE_DB_ENGINE=postgres and SUITE_PG_* set, on that server instead.
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/history.h"
#include "platform/forms/frmhistory.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds the register in two committed steps: the patients with one visit each while the history
// is off, then updates with it on. The window is thus timed against a history that already has
// rows.
bool generate(const QString &location, qint64 patients)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, location, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    // Keeps the inserts out of the history, so that its starting size comes from the updates below
    // alone.
    const platform::HistoryMark quiet(db, platform::HistoryMode::Off);
    platform::Transaction tx(db);
    const QString day = platform::dates::storageText(QDate(2025, 1, 1));
    for (qint64 id = 1; id <= patients; ++id) {
        if (!db.exec(u"INSERT INTO tab_person (id, names, tel, age) VALUES (?, ?, ?, ?)"_s,
                     {id, u"مريض رقم %1"_s.arg(id), u"0999%1"_s.arg(id), u"40"_s})
            || !db.exec(
                u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, 1, ?, ?)"_s,
                {id, id, day, u"صداع"_s})
            || !db.exec(u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s, {id}))
            return false;
    }
    if (!tx.commit(&e))
        return false;
    // A history of a size a practice gathers: three changes for every patient.
    platform::Transaction more(db);
    const platform::HistoryMark recorded(db, platform::HistoryMode::ByUser);
    // Each round is one statement over all patients. The ages go from 40 to 41, 42 and 43, so
    // every round really changes every row; 100000 patients make 300000 changes.
    for (int round = 0; round < 3; ++round) {
        if (!db.exec(u"UPDATE tab_person SET age = ?"_s, {QString::number(41 + round)}, &e)) {
            std::fprintf(stderr, "history: %s\n", qPrintable(e.message));
            return false;
        }
    }
    return more.commit(&e);
}

// Types into the telephone and steps to the next patient, which stores it:
// the main window's write of one field.
double editAndStep(clinic::FrmPerson &w, int steps, int round)
{
    auto *tel = w.findChild<QLineEdit *>(u"TxtTel"_s);
    auto *next = w.findChild<QToolButton *>(u"CmdTol(2)"_s);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i) {
        // Round and step together make each text new, such as "0933 2 15", so no edit stores a
        // value that an earlier one has typed.
        tel->setText(u"0933 %1 %2"_s.arg(round).arg(i));
        // setText() does not emit textEdited, which Qt keeps for the user's typing, so the signal
        // is sent by hand.
        emit tel->textEdited(tel->text());
        next->click();
        QApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6 / steps;
}

// Gives the mean milliseconds of one press of the add button, the events it causes included. The
// patients stay in the register, so later rounds work on a slightly larger one.
double addPatients(clinic::FrmPerson &w, int adds)
{
    auto *add = w.findChild<QToolButton *>(u"CmdTol(7)"_s);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < adds; ++i) {
        add->click();
        QApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6 / adds;
}

// Sorts its own copy, leaving the caller's list as it was. Three values give the one at index 1;
// an even count gives the upper of the two middle ones. The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void run(qint64 patients)
{
    platform::testing::TestServices t;
    std::unique_ptr<platform::testing::FreshDatabase> server;
    QString location = clinic::databasePath(t.folder());
    if (platform::testing::onServer()) {
        // Held outside this block because the window works on this database until run() ends. It
        // is declared before the window and so is destroyed after it.
        server = std::make_unique<platform::testing::FreshDatabase>(t.folder());
        if (!server->failure().isEmpty()) {
            std::fprintf(stderr, "server: %s\n", qPrintable(server->failure()));
            return;
        }
        // Has to happen before the window is made, so that the window opens the database that
        // generate() fills at this location.
        server->pointSettings(t.settings);
        location = server->location();
    }
    QElapsedTimer timer;
    timer.start();
    if (!generate(location, patients))
        return;
    std::printf("%s, %lld patients: generated in %lld ms\n", platform::testing::onServer() ? "server" : "file",
                static_cast<long long>(patients), static_cast<long long>(timer.elapsed()));

    clinic::FrmPerson w(t.services());
    if (!w.openRegister())
        return;
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();

    // Alternating rounds, so that the machine's load falls on both alike.
    QList<double> stepOn, stepOff, addOn, addOff;
    // Rounds 0, 2 and 4 record the history and rounds 1, 3 and 5 do not, which gives each median
    // three values.
    for (int round = 0; round < 6; ++round) {
        const bool on = round % 2 == 0;
        // Set on the window's own connection, since that is the one the clicks write through. The
        // mark lives for one round, and the next round makes its own.
        const platform::HistoryMark mark(w.database(), on ? platform::HistoryMode::ByUser : platform::HistoryMode::Off);
        (on ? stepOn : stepOff) << editAndStep(w, 100, round);
        (on ? addOn : addOff) << addPatients(w, 10);
    }
    std::printf("  edit a field and step: %.2f ms with the history, %.2f ms without (%.2fx)\n", median(stepOn),
                median(stepOff), median(stepOn) / median(stepOff));
    std::printf("  new patient:           %.2f ms with the history, %.2f ms without (%.2fx)\n", median(addOn),
                median(addOff), median(addOn) / median(addOff));

    // Patient 2 gathers 1,000 changes of its own.
    platform::Database &db = w.database();
    {
        // The block ends the transaction before anything is counted or timed.
        platform::Transaction tx(db);
        // The texts t0 to t999 all differ, so each update is a real change of the row. The count
        // of history rows and the number of listed entries printed below show what was recorded.
        for (int i = 0; i < 1000; ++i)
            (void)db.exec(u"UPDATE tab_person SET tel = ? WHERE id = 2"_s, {u"t%1"_s.arg(i)});
        (void)tx.commit();
    }
    std::printf("  history rows: %lld\n",
                static_cast<long long>(db.scalar(u"SELECT count(*) FROM \"_history\""_s).toLongLong()));
    QList<double> opens;
    int listed = 0;
    // Each pass makes a new window, and its destruction falls after the time is taken. The restart
    // follows the filling of the subject, so only the window itself is timed.
    for (int i = 0; i < 5; ++i) {
        platform::HistorySubject subject;
        subject.tables = clinic::historyTables();
        // The same patient that the updates above changed; the register needs at least two
        // patients for this part.
        subject.owner = 2;
        timer.restart();
        platform::FrmHistory h(db, t.services(), subject);
        h.show();
        QApplication::processEvents();
        opens << timer.nsecsElapsed() / 1e6;
        listed = int(h.entries().size());
    }
    std::printf("  history window of a patient with %d changes: %.1f ms to open (median of 5)\n", listed,
                median(opens));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before any window exists, so that all of them are laid out from right to left from the
    // start.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    run(argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000);
    return 0;
}
