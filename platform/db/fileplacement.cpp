/*
 * Puts files in place so that their contents survive a crash, and words the failures. placeFile()
 * relies on a fixed order: sync the data, rename, then sync the folder that holds the new name.
 * copyFile() writes a new file and removes it again on failure, while the two remove functions
 * clear a database's companion files and leftover temporaries. Failures come back as false, with
 * the text in an optional out parameter.
 */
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

// Returns false so that a caller can store the text and fail in one statement; a null pointer
// means the caller wants no text.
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
    // Kept before close(), which may change errno.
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
    // The data must reach the disk before the rename does; otherwise a crash could leave the
    // target's name on a file with missing contents.
    if (!syncFile(from, &why))
        return failWith(error, u"%1 cannot be written to the disk: %2"_s.arg(QDir::toNativeSeparators(from), why));
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // rename() swaps the target in one step. RENAME_NOREPLACE makes the kernel itself refuse an
    // existing target, so there is no gap between a check and the rename in which another process
    // could create one.
    const int status = how == Placement::Replace
        ? ::rename(source.constData(), target.constData())
        : ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (status != 0)
        return failWith(error,
                        u"%1 cannot take the place of %2: %3"_s.arg(
                            QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), writeErrorText(errno)));
    // The rename is already done at this point: false from here means that it may not outlast a
    // power cut, not that the old target is still there.
    if (!syncFolderOf(to, &why))
        return failWith(error,
                        u"The folder of %1 cannot be written to the disk: %2"_s.arg(QDir::toNativeSeparators(to), why));
    return true;
}

// The companions have to go too, since SQLite could apply a journal left behind to a new database
// of the same name. The empty suffix stands for the database itself.
void removeDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(path + suffix))
            QFile::remove(path + suffix);
    }
}

// For target clinic.db and what "part", the name .clinic.db.a1B2c3D4.part-wal splits into the tag
// a1B2c3D4, the suffix .part and the journal ending -wal, and is removed. The names start with a
// dot, so the listing needs QDir::Hidden.
void removeTemporariesOf(const QString &target, const QString &what)
{
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    const QString prefix = u'.' + info.fileName() + u'.';
    const QString suffix = u'.' + what;
    for (const QString &name :
         dir.entryList({prefix + u"*"_s + suffix + u"*"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The wildcard also catches temporaries of other targets. With target a.db,
        // .a.db.old.Ab12Cd34.part gives the tag "old.Ab12", whose dot rules it out.
        const QString tag = name.mid(prefix.size(), 8);
        const QString tail = name.mid(prefix.size() + 8);
        bool tagged = tag.size() == 8;
        for (const QChar c : tag)
            tagged = tagged && c.isLetterOrNumber() && c.unicode() < 128;
        if (!tagged || !tail.startsWith(suffix))
            continue;
        const QString journal = tail.mid(suffix.size());
        if (journal.isEmpty() || journal == u"-journal"_s || journal == u"-wal"_s || journal == u"-shm"_s)
            QFile::remove(dir.filePath(name));
    }
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(to).absolutePath());
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failWith(error,
                        u"تعذرت قراءة الملف %1: %2"_s.arg(QDir::toNativeSeparators(from), writeErrorText(errno)));
    // O_EXCL refuses an existing file, and this failure returns before the unlink() below, so only
    // a file created here is ever deleted. Mode 0600 keeps the copy to its owner.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int why = errno;
        ::close(in);
        return failWith(error, folderWriteErrorText(why, folder));
    }
    int failure = 0;
    bool readFailed = false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errno;
            readFailed = true;
            break;
        }
        if (n == 0)
            break;
        // write() may take only part of the buffer, so the loop goes on from where it stopped.
        for (ssize_t done = 0; done < n && !failure;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write that takes nothing and sets no error counts as a full disk; otherwise the
            // loop would never end.
            if (w <= 0)
                failure = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (failure)
            break;
    }
    if (!failure && ::fsync(out) != 0)
        failure = errno;
    // Closing can still report a delayed write error, so it counts as a failure, but the first
    // error found is the one kept.
    if (::close(out) != 0 && !failure)
        failure = errno;
    ::close(in);
    if (!failure)
        return true;
    ::unlink(QFile::encodeName(to).constData());
    return failWith(error,
                    readFailed
                        ? u"تعذرت قراءة الملف %1: %2"_s.arg(QDir::toNativeSeparators(from), writeErrorText(failure))
                        : folderWriteErrorText(failure, folder));
}

QString folderWriteErrorText(int errnum, const QString &folder)
{
    const QString where = QDir::toNativeSeparators(folder);
    switch (errnum) {
    case ENOSPC:
    case EDQUOT: return u"القرص الذي عليه المجلد %1 ممتلئ: أفرغ مكاناً عليه أو اختر مجلداً على قرص آخر."_s.arg(where);
    case EFBIG: return u"الملف أكبر من الحجم الذي يسمح به النظام أو القرص للملفات في المجلد %1."_s.arg(where);
    default: return u"تعذرت الكتابة في المجلد %1: %2"_s.arg(where, writeErrorText(errnum));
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

// By default SIGXFSZ ends the process. Once it is ignored, the write fails with EFBIG, which the
// functions above can put into words. The setting holds for the whole process.
void reportOversizeWrites()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
