/*
 * Makes writes fail on demand, either by mounting a tiny tmpfs that fill uses up or by lowering
 * the process's file size limit. Both classes undo their change in the destructor.
 */
#include "platform/testing/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace platform::testing {

SmallDisk::SmallDisk(qint64 bytes)
{
    QTemporaryDir dir;
    // The folder is the mount point and must outlive this local object; the destructor removes it.
    dir.setAutoRemove(false);
    if (!dir.isValid())
        return;
    m_path = dir.path();
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted
        = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        == 0;
}

SmallDisk::~SmallDisk()
{
    // Unmounting comes before the removal, and MNT_DETACH lets it succeed even while a file there
    // is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString SmallDisk::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void SmallDisk::fill(const QString &name)
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(4096, '\0');
    // Without the flush, QFile's buffer would accept the block and the full disk would go
    // unnoticed.
    while (file.write(block) == block.size() && file.flush()) { }
    // What a whole block could not take, byte by byte.
    while (file.write(block.left(1)) == 1 && file.flush()) { }
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    m_previousSoft = previous.rlim_cur;
    m_previousHard = previous.rlim_max;
    // SIGXFSZ ends the process by default, so it is ignored before the limit drops and restored
    // only after the limit is back.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    const rlimit previous{rlim_t(m_previousSoft), rlim_t(m_previousHard)};
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace platform::testing
