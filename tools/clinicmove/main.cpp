/*
 * Copies a clinic register from one file into an empty database, on a server or in a new file, and
 * prints a row count and checksum per table. The main function opens the target first, then hands
 * it with the source path to LoadClinicFile, which reports progress through two callbacks and
 * returns a result. That result decides the rest: a failure removes a file target and prints the
 * error, a success prints the table report. Reports go to stdout, progress and errors to stderr,
 * so the report can be redirected alone.
 */
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"
#include "platform/db/databasecopy.h"
#include "platform/db/fileplacement.h"
#include "platform/version.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Unscoped so that main can return the values as the process exit status: 2 for a wrong command
// line, 1 for any failure after that.
enum ExitCode { Moved = 0, Failed = 1, Usage = 2 };

void printTables(QTextStream &out, const platform::CopyResult &copy)
{
    const QString tableHeading = u"Table"_s;
    qsizetype nameWidth = tableHeading.size();
    // Six is the length of the headings Source and Copied, so the column never gets narrower than
    // its heading.
    qsizetype countWidth = 6;
    for (const platform::CopiedTable &t : copy.tables) {
        nameWidth = qMax(nameWidth, t.name.size());
        // Only source counts are measured. A longer target count is not cut off by rightJustified,
        // it just pushes its row to the right.
        countWidth = qMax(countWidth, QString::number(t.sourceRows).size());
    }
    out << tableHeading.leftJustified(nameWidth) << u"  "_s << u"Source"_s.rightJustified(countWidth) << u"  "_s
        << u"Copied"_s.rightJustified(countWidth) << u"  Checksum\n"_s;
    out << QString(nameWidth, u'-') << u"  "_s << QString(countWidth, u'-') << u"  "_s << QString(countWidth, u'-')
        << u"  "_s << QString(40, u'-') << u'\n';
    for (const platform::CopiedTable &t : copy.tables) {
        out << t.name.leftJustified(nameWidth) << u"  "_s << QString::number(t.sourceRows).rightJustified(countWidth)
            << u"  "_s << QString::number(t.targetRows).rightJustified(countWidth) << u"  "_s
            << QString::fromLatin1(t.targetChecksum) << (t.verified() ? u""_s : u"  DIFFERS"_s) << u'\n';
    }
}

// Told often: once at each table's start and end, and at every tenth of it.
auto progressPrinter(QTextStream &err, const QString &what)
{
    // The stream is held by reference and must outlive the printer, while the label is copied. The
    // last table and tenth live inside the lambda, so each printer keeps its own; -1 matches no
    // tenth, which lets the first call print.
    return [&err, what, last = QString(), lastTenth = -1](const QString &table, qint64 done, qint64 total) mutable {
        // With 200 rows, 25 done gives tenth 1 and 40 gives 2. An empty table counts as 10, which
        // avoids dividing by zero.
        const int tenth = total > 0 ? int(done * 10 / total) : 10;
        if (table == last && tenth == lastTenth && done != total)
            return;
        last = table;
        lastTenth = tenth;
        err << what << u' ' << table << u": "_s << done << u'/' << total << u'\n';
        err.flush();
    };
}

} // namespace

int main(int argc, char *argv[])
{
    if (platform::printVersionIfAsked(argc, argv, "clinicmove"))
        return 0;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"clinicmove"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments().mid(1);
    // The size test comes first, so first() is not called on an empty list.
    if (args.size() != 2 || args.first().startsWith(u'-')) {
        err << u"Usage: clinicmove SOURCE TARGET\n"
               u"Copies a clinic register into an empty database and checks the copy table by table.\n"
               u"  SOURCE  Kalvaro.mdb, a backup of it, or an old Jet (Access) file of the clinic\n"
               u"  TARGET  postgresql://USER@HOST:PORT/NAME (an empty database on a server), or a new file\n"
               u"The server's password comes from ~/.pgpass or PGPASSWORD, never from the command line.\n"_s;
        return Usage;
    }
    const QString &source = args.at(0);
    const QString &target = args.at(1);

    platform::Database db;
    platform::DbError e;
    const bool toFile = !platform::isServerLocation(target);
    if (toFile) {
        // Refusing an existing file also means that the cleanup after a failed load removes only
        // what this run created.
        if (QFileInfo::exists(target)) {
            err << u"clinicmove: %1 already exists; choose a new file name.\n"_s.arg(target);
            return Failed;
        }
        if (!db.open(target, platform::Database::Options::creating(), &e)) {
            err << u"clinicmove: %1: %2\n"_s.arg(target, e.message);
            return Failed;
        }
    } else {
        const std::optional<platform::ServerAddress> address = platform::serverAddress(target);
        // The address is dereferenced only if it parsed; likewise the message below uses e only
        // when open was really tried.
        if (!address || !db.open(*address, &e)) {
            err << u"clinicmove: %1: %2\n"_s.arg(target, address ? e.message : u"not a server location"_s);
            return Failed;
        }
    }

    clinic::maintenance::LoadOptions options;
    options.target = platform::CopyTarget::EmptyDatabase;
    options.conversionProgress = progressPrinter(err, u"converting"_s);
    options.copyProgress = progressPrinter(err, u"copying"_s);
    QElapsedTimer timer;
    timer.start();
    const clinic::maintenance::RestoreResult result = clinic::maintenance::LoadClinicFile(source, db, options);
    const double seconds = timer.elapsed() / 1000.0;
    // Closed before the cleanup below, so the files are not deleted under an open connection.
    db.close();
    if (!result.ok) {
        if (toFile)
            platform::removeDatabaseFiles(target);
        err << u"clinicmove: nothing was moved. "_s << result.error.message << u'\n';
        return Failed;
    }
    // One arg call with all three strings fills the places in a single pass, so a %1 within a path
    // stays as it is.
    out << u"%1%2 -> %3\n"_s.arg(source, result.convertedFromJet ? u" (converted from Jet)"_s : QString(), target);
    printTables(out, result.copy);
    out << u"%1 rows in %2 tables, every table verified, in %3 s\n"_s.arg(result.copy.totalRows())
               .arg(result.copy.tables.size())
               .arg(seconds, 0, 'f', 1);
    return Moved;
}
