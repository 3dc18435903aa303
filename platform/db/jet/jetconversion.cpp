#include "platform/db/jet/jetconversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

QString keptOriginalPath(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.completeBaseName();
    for (int n = 1;; ++n) {
        const QString label = n == 1 ? u"Jet original"_s : u"Jet original %1"_s.arg(n);
        const QString candidate = info.dir().filePath(u"%1 (%2)%3"_s.arg(base, label, suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

namespace {

// A second name for the same file: the original stays byte for byte as it
// was, and the database path never lacks a file. Where the file system has
// no links, a copy checked for its size.
bool keepOriginal(const QString &from, const QString &to, QString *why)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const QString linkError = QString::fromLocal8Bit(std::strerror(errno));
    if (QFile::copy(from, to) && QFileInfo(to).size() == QFileInfo(from).size())
        return true;
    QFile::remove(to);
    *why = u"The Jet file cannot be kept as %1: %2"_s.arg(to, linkError);
    return false;
}

} // namespace

JetConversionResult convertJetDatabase(const QString &databasePath, const LegacyImportOptions &options,
                                       const JetReader::Options &readerOptions)
{
    JetConversionResult result;
    if (!isJetFile(databasePath)) {
        result.ok = true;
        return result;
    }
    result.wasJet = true;

    JetReader reader;
    if (!reader.open(databasePath, readerOptions)) {
        result.error = reader.errorString();
        return result;
    }
    const QString kept = keptOriginalPath(databasePath);
    if (!keepOriginal(databasePath, kept, &result.error))
        return result;

    LegacyImportOptions replacing = options;
    replacing.replaceTarget = true;
    result.import = importLegacy(reader, databasePath, replacing);
    reader.close();
    if (!result.import.ok) {
        // The Jet file never left its place; the second name goes again.
        QFile::remove(kept);
        result.error = result.import.error;
        return result;
    }
    result.keptOriginal = kept;
    result.ok = true;
    return result;
}

std::function<bool(const QString &, const QString &, QVariant &, QString *)>
hashingTransform(const QList<ColumnRef> &columns, const std::function<QString(const QString &)> &hash)
{
    return [columns, hash](const QString &table, const QString &column, QVariant &value, QString *error) {
        if (value.isNull())
            return true;
        for (const ColumnRef &ref : columns) {
            if (ref.first.compare(table, Qt::CaseInsensitive) != 0 || ref.second.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const QString hashed = hash(value.toString());
            if (hashed.isEmpty()) {
                *error = u"the stored password cannot be hashed."_s;
                return false;
            }
            value = hashed;
            return true;
        }
        return true;
    };
}

} // namespace platform
