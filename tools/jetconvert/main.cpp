#include "platform/db/fileplacement.h"
#include "platform/db/jet/jetconversion.h"
#include "platform/db/jet/jetprocessreader.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

enum ExitCode { Converted = 0, Failed = 1, Usage = 2 };

void printCounts(QTextStream &out, const platform::LegacyImportResult &result)
{
    const QString tableHeading = u"Table"_s;
    const QString rowsHeading = u"Rows"_s;
    qsizetype nameWidth = tableHeading.size();
    qsizetype countWidth = rowsHeading.size();
    for (const platform::ImportedTable &table : result.tables) {
        nameWidth = qMax(nameWidth, table.source.size());
        countWidth = qMax(countWidth, QString::number(table.rows).size());
    }
    out << tableHeading.leftJustified(nameWidth) << u"  "_s << rowsHeading.rightJustified(countWidth) << u'\n';
    out << QString(nameWidth, u'-') << u"  "_s << QString(countWidth, u'-') << u'\n';
    for (const platform::ImportedTable &table : result.tables) {
        out << table.source.leftJustified(nameWidth) << u"  "_s
            << QString::number(table.rows).rightJustified(countWidth) << u'\n';
    }
    out << u"%1 rows in %2 tables\n"_s.arg(result.totalRows()).arg(result.tables.size());
}

// jetconvert --serve OLD.mdb [--charset NAME] [--max-value-bytes N]: the
// reading helper the programs (and the conversion below) start, speaking
// frames on stdin and stdout.
int serve(const QStringList &args)
{
    platform::JetReader::Options options;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--charset"_s)
            options.jet3Charset = args.at(i + 1).toLatin1();
        else if (args.at(i) == u"--max-value-bytes"_s)
            options.maxValueBytes = args.at(i + 1).toLongLong();
        else
            return Usage;
    }
    return platform::serveJetFile(args.at(1), options, fileno(stdin), fileno(stdout));
}

} // namespace

int main(int argc, char *argv[])
{
    if (platform::printVersionIfAsked(argc, argv, "jetconvert"))
        return 0;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"jetconvert"_s);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() >= 2 && args.first() == QLatin1String(platform::kJetServeArgument))
        return serve(args);
    if (args.size() != 2 || args.first().startsWith(u'-')) {
        err << u"Usage: jetconvert OLD.mdb NEW.db\n"
               u"Converts a Jet (Access) database into a new SQLite database and prints the rows per table.\n"_s;
        return Usage;
    }
    const QString &oldPath = args.at(0);
    const QString &newPath = args.at(1);

    // A write past the file size limit fails and is reported; the scratch
    // file goes with the failed conversion.
    platform::reportOversizeWrites();
    // What a killed conversion to this name left.
    platform::removeConversionLeftovers(newPath);
    if (QFileInfo::exists(newPath)) {
        err << u"jetconvert: %1 already exists; choose a new file name.\n"_s.arg(newPath);
        return Failed;
    }
    // The file is read by a second jetconvert, so that a damaged one that
    // crashes or hangs the reading library ends in a message here.
    platform::JetProcessReader reader;
    platform::JetProcessReader::Options readerOptions;
    readerOptions.helperProgram = QCoreApplication::applicationFilePath();
    if (!reader.open(oldPath, readerOptions)) {
        err << u"jetconvert: "_s << reader.errorString() << u'\n';
        return Failed;
    }

    platform::LegacyImportOptions options;
    options.replaceTarget = false;
    const platform::LegacyImportResult result = platform::importLegacy(reader, newPath, options);
    if (!result.ok) {
        err << u"jetconvert: the conversion failed, nothing was written. "_s << result.error << u'\n';
        return Failed;
    }
    out << u"%1 (%2) -> %3\n"_s.arg(oldPath, reader.formatName(), newPath);
    printCounts(out, result);
    return Converted;
}
