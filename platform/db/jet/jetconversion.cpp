#include "platform/db/jet/jetconversion.h"

#include "platform/db/fileplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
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
        return syncFolderOf(to, why);
    const QString linkError = QString::fromLocal8Bit(std::strerror(errno));
    if (QFile::copy(from, to) && QFileInfo(to).size() == QFileInfo(from).size() && syncFile(to))
        return true;
    QFile::remove(to);
    *why = u"The Jet file cannot be kept as %1: %2"_s.arg(to, linkError);
    return false;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The kept names an earlier conversion of this file may have made.
QStringList keptNames(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QStringList paths;
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList({info.completeBaseName() + u" (Jet original*)"_s + suffix}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

// A second name of the Jet file made by a conversion that was killed: the
// file is still in place, so that name is that run's leftover.
QString earlierLink(const QString &databasePath)
{
    for (const QString &path : keptNames(databasePath)) {
        if (sameFile(path, databasePath))
            return path;
    }
    return {};
}

} // namespace

void removeConversionLeftovers(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QDir dir = info.dir();
    // The scratch name importLegacy gives: ".<name>.XXXXXX.importing".
    const QString prefix = u'.' + info.fileName() + u'.';
    for (const QString &name : dir.entryList({prefix + u"*.importing*"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        const qsizetype end = name.indexOf(u".importing"_s, prefix.size());
        const QString tail = name.mid(end + 10);
        if (end - prefix.size() != 6
            || !(tail.isEmpty() || tail == u"-journal"_s || tail == u"-wal"_s || tail == u"-shm"_s))
            continue;
        QFile::remove(dir.filePath(name));
    }
    if (isJetFile(databasePath)) {
        const QString link = earlierLink(databasePath);
        if (!link.isEmpty())
            QFile::remove(link);
    }
}

JetConversionResult convertJetDatabase(const QString &databasePath, const LegacyImportOptions &options,
                                       const JetProcessReader::Options &readerOptions)
{
    JetConversionResult result;
    if (!isJetFile(databasePath)) {
        result.ok = true;
        return result;
    }
    result.wasJet = true;

    JetProcessReader reader;
    if (!reader.open(databasePath, readerOptions)) {
        result.error = reader.errorString();
        result.damaged = reader.isDamaged();
        result.cancelled = reader.wasCancelled();
        return result;
    }
    // A retried conversion keeps the one second name an earlier, killed try made.
    QString kept = earlierLink(databasePath);
    if (kept.isEmpty()) {
        kept = keptOriginalPath(databasePath);
        if (!keepOriginal(databasePath, kept, &result.error))
            return result;
    }

    LegacyImportOptions replacing = options;
    replacing.replaceTarget = true;
    result.import = importLegacy(reader, databasePath, replacing);
    if (!result.import.ok) {
        // The Jet file never left its place; the second name goes again.
        QFile::remove(kept);
        result.error = result.import.error;
        result.damaged = reader.isDamaged();
        result.cancelled = reader.wasCancelled();
        return result;
    }
    reader.close();
    result.keptOriginal = kept;
    result.ok = true;
    return result;
}

std::function<bool(const QString &, const QString &, QVariant &, QString *)> hashingTransform(
    const QList<ColumnRef> &columns, const std::function<QString(const QString &)> &hash)
{
    return [columns, hash](const QString &table, const QString &column, QVariant &value, QString *error) {
        if (value.isNull())
            return true;
        for (const ColumnRef &ref : columns) {
            if (ref.first.compare(table, Qt::CaseInsensitive) != 0
                || ref.second.compare(column, Qt::CaseInsensitive) != 0)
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
