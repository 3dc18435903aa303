#include "platform/db/fileplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool syncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, writeErrorText(errno));
    const bool synced = ::fsync(fd) == 0;
    const int why = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename has happened anyway.
    if (!synced && !(flags & O_DIRECTORY && (why == EINVAL || why == ENOTSUP)))
        return failWith(error, writeErrorText(why));
    return true;
}

} // namespace

bool syncFile(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY, error);
}

bool syncFolderOf(const QString &path, QString *error)
{
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY, error);
}

bool placeFile(const QString &from, const QString &to, Placement how, QString *error)
{
    QString why;
    if (!syncFile(from, &why))
        return failWith(error, u"%1 cannot be written to the disk: %2"_s.arg(QDir::toNativeSeparators(from), why));
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int status = how == Placement::Replace
        ? ::rename(source.constData(), target.constData())
        : ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (status != 0)
        return failWith(error,
                        u"%1 cannot take the place of %2: %3"_s.arg(
                            QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), writeErrorText(errno)));
    if (!syncFolderOf(to, &why))
        return failWith(error,
                        u"The folder of %1 cannot be written to the disk: %2"_s.arg(QDir::toNativeSeparators(to), why));
    return true;
}

void removeDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(path + suffix))
            QFile::remove(path + suffix);
    }
}

QString writeErrorText(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT: return u"القرص ممتلئ"_s;
    case EFBIG: return u"الملف أكبر مما يتسع له هذا القرص"_s;
    case EROFS: return u"القرص للقراءة فقط"_s;
    case EACCES:
    case EPERM: return u"لا يسمح بالكتابة في هذا المكان"_s;
    default: return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

void reportOversizeWrites()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
