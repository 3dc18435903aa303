/*
 * Runs pdftotext on a PDF, with "-" sending the text to standard output, and cleans the result for
 * comparison; a missing tool, a timeout of 30 seconds or a failed exit gives an empty string.
 */
#include "platform/testing/pdftext.h"

#include "platform/db/dates.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace platform::testing {

QString pdfText(const QString &path)
{
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(tool.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    return dates::withoutDirectionMarks(text);
}

} // namespace platform::testing
