#include "register/shell/registerlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ruvelle {

RegisterLock::~RegisterLock()
{
    release();
}

QString RegisterLock::lockPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(kLockFileName);
}

RegisterLock::Result RegisterLock::acquire(const QString &programFolder, Mode mode, QString *error)
{
    release();
    m_path = QFile::encodeName(lockPath(programFolder));
    // The last holder removes the file as it lets go; a lock taken on a file
    // that was removed meanwhile protects nothing, so it is taken again on
    // the file now at the path.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return Result::Failed;
        }
        int rc;
        do
            rc = ::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        const int cause = rc != 0 ? errno : 0;
        struct stat held {
        }, named{};
        const bool current = ::fstat(fd, &held) == 0 && ::stat(m_path.constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (rc != 0) {
            ::close(fd);
            // A holder that was letting go and removing the file: try again.
            if (cause == EWOULDBLOCK && !current)
                continue;
            if (cause == EWOULDBLOCK)
                return Result::InUse;
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(cause));
            return Result::Failed;
        }
        if (current) {
            m_fd = fd;
            return Result::Held;
        }
        ::close(fd);
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(EAGAIN));
    return Result::Failed;
}

void RegisterLock::release()
{
    if (m_fd < 0)
        return;
    // The file goes only when no one else holds it, so that the folder
    // holds no trace of a program that has ended.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(m_path.constData());
    ::close(m_fd); // closing drops the flock
    m_fd = -1;
}

} // namespace ruvelle
