// Opens a record source on a table of realistic size and times what a
// window does with it: the re-read, a step, a jump to the end, a store.
#include "platform/db/database.h"
#include "platform/db/recordsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

// Restarts the timer as it reads it, so successive calls cut the run into adjoining stretches.
// Whatever stands between two calls is charged to the later one.
static double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    platform::Database db;
    if (!db.open(dir.filePath(u"bench.db"_s), platform::Database::Options::creating()))
        return 1;
    if (!db.exec(u"CREATE TABLE person (_rid INTEGER PRIMARY KEY, id INTEGER UNIQUE, names TEXT COLLATE NOCASE, "
                 "tel TEXT, born DATE)"_s))
        return 1;
    QElapsedTimer t;
    t.start();
    {
        // One transaction holds all the inserts. Without it SQLite would commit after each row,
        // and the fill time would mostly measure commits.
        platform::Transaction tx(db);
        for (int i = 1; i <= rows; ++i)
            if (!db.exec(u"INSERT INTO person (id, names, tel, born) VALUES (?, ?, ?, '1980-01-01')"_s,
                         {i, u"مريض رقم %1"_s.arg(i), u"0933%1"_s.arg(i)}))
                return 1;
        if (!tx.commit())
            return 1;
    }
    const double fill = ms(t);
    platform::RecordSource src;
    src.setDatabase(&db);
    src.setTable(u"person"_s, {}, {}, u"id"_s);
    if (!src.requery())
        return 1;
    // This stretch covers setting up the source as well as the first requery().
    const double open = ms(t);
    const int count = src.rowCount();
    const double counted = ms(t);
    if (!src.moveLast())
        return 1;
    // Read inside the timed stretch, so the jump includes fetching a value; the exit code later
    // depends on it not being empty.
    const QString last = src.value(u"names"_s).toString();
    const double toLast = ms(t);
    if (!src.moveFirst())
        return 1;
    const double toFirst = ms(t);
    qsizetype seen = 0;
    // From row 1 the loop ends on row 1001 and the store below moves on to row 1002, so the table
    // needs more than a thousand rows for these moves to land on data.
    for (int i = 0; i < 1000; ++i) {
        if (!src.moveNext())
            return 1;
        seen += src.value(u"names"_s).toString().size(); // a window shows the row it moved to
    }
    const double steps = ms(t) / 1000.0;
    // No update() is called here: the edit is left to the move that follows, which is why the
    // figure is printed as a store on move.
    src.setValue(u"tel"_s, u"changed"_s);
    if (!src.moveNext())
        return 1;
    const double store = ms(t);
    // A new row joins the source as its last.
    if (!src.addNew() || !src.setValue(u"id"_s, rows + 1) || !src.update() || src.rowCount() != count + 1)
        return 1;
    const double add = ms(t);
    if (!src.moveFirst() || !src.moveLast() || src.value(u"id"_s).toInt() != rows + 1)
        return 1;
    // Both jumps fall in one stretch, so it is halved: 3 ms for the pair prints as 1.5 ms.
    const double ends = ms(t) / 2;
    std::printf("rows %d: fill %.0f ms, open (re-read) %.2f ms, count %.2f ms, move last %.2f ms, move first %.2f ms, "
                "next %.3f ms, store on move %.2f ms, add a row %.2f ms, first/last after %.3f ms\n",
                rows, fill, open, counted, toLast, toFirst, steps, store, add, ends);
    // Linux lists the resident memory of the process here; where the file cannot be opened, the
    // line is left out and the run still counts as good.
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS"))
                std::printf("%s\n", line.constData());
    }
    return (last.isEmpty() || seen == 0) ? 1 : 0;
}
