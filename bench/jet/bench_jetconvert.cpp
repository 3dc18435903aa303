// Converts a Jet file (nwind.mdb by default) into SQLite several times and
// compares the time with mdb-export writing the same tables as CSV.
// Usage: bench_jetconvert [FILE.mdb] [ROUNDS]

#include "platform/db/jet/jetreader.h"
#include "platform/db/jet/legacyimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sorts its own copy, so the caller's list keeps its order. For an even count it takes the upper
// of the two middle values: with 10 rounds that is index 5, the sixth smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

QString defaultFixture()
{
    const QString folder = qEnvironmentVariableIsSet("SUITE_FIXTURES") ? qEnvironmentVariable("SUITE_FIXTURES")
                                                                       : QString::fromUtf8(SUITE_DEFAULT_FIXTURES);
    return QDir(folder).filePath(u"jet/nwind.mdb"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments();
    const QString file = args.size() > 1 ? args.at(1) : defaultFixture();
    // Text that is not a number becomes 0 and is raised to 1, so at least one round runs and the
    // medians have a value.
    const int rounds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 10;
    if (!QFile::exists(file)) {
        out << "no such file: " << file << '\n';
        return 1;
    }
    QTemporaryDir dir;

    QList<double> convertMs;
    QList<double> readMs;
    QList<double> exportMs;
    qint64 rows = 0;
    QStringList tables;
    // A round measures conversion, then reading, then export. The order matters, because the
    // export goes through the table names that the reading pass collected.
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        platform::JetReader reader;
        if (!reader.open(file)) {
            out << reader.errorString() << '\n';
            return 1;
        }
        const QString target = dir.filePath(u"round%1.db"_s.arg(round));
        const platform::LegacyImportResult result = platform::importLegacy(reader, target);
        if (!result.ok) {
            out << result.error << '\n';
            return 1;
        }
        // The time is taken before the target is removed, so deleting the file does not count as
        // conversion.
        convertMs.append(timer.nsecsElapsed() / 1e6);
        rows = result.totalRows();
        QFile::remove(target);

        // Reading alone, to tell libmdb's share from SQLite's.
        timer.restart();
        // A second reader is opened inside the timed stretch, as in the conversion, so both
        // figures include opening the file.
        platform::JetReader again;
        again.open(file);
        tables.clear();
        for (const platform::LegacyTable &table : again.tables()) {
            tables.append(table.name);
            // The callback drops the values, so the figure holds the reading and no use of the
            // rows.
            again.readRows(table.name, [](const QVariantList &) { return true; });
        }
        readMs.append(timer.nsecsElapsed() / 1e6);

        timer.restart();
        for (const QString &table : std::as_const(tables)) {
            // One process is started for each table, so the export figure includes that start-up
            // cost as well.
            QProcess exporter;
            exporter.setStandardOutputFile(QProcess::nullDevice());
            exporter.start(u"mdb-export"_s, {file, table});
            // waitForFinished is also false when the program could not be started or ran longer
            // than 60 seconds, so both cases end the run here.
            if (!exporter.waitForFinished(60000) || exporter.exitCode() != 0) {
                out << "mdb-export failed on " << table << '\n';
                return 1;
            }
        }
        exportMs.append(timer.nsecsElapsed() / 1e6);
    }

    // The row count comes from the last conversion and serves all three lines: 3000 rows in 50 ms
    // print as 60000 rows/s.
    const auto line = [&](const char *what, double ms) {
        out << QString::fromLatin1(what).leftJustified(34) << QString::number(ms, 'f', 1).rightJustified(8) << " ms  "
            << QString::number(rows / (ms / 1000.0), 'f', 0).rightJustified(9) << " rows/s\n";
    };
    out << file << ": " << tables.size() << " tables, " << rows << " rows, median of " << rounds << " rounds\n";
    line("convert to SQLite (read + write)", median(convertMs));
    line("read only (JetReader)", median(readMs));
    line("mdb-export of every table (CSV)", median(exportMs));
    return 0;
}
