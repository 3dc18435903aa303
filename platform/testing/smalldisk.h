#pragma once

#include <QString>

namespace platform::testing {

// A folder on a disk of its own, a few hundred kilobytes large, so that a
// test can fill it: a RAM file system mounted for the test (needs the right
// to mount, which test machines running as root have; isMounted() says).
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;
    // Writes a file of zeros until the disk is full.
    void fill(const QString &name = QStringLiteral("filler"));

private:
    QString m_path;
    bool m_mounted = false;
};

// Writes past this many bytes fail (EFBIG) for the whole process while the
// object lives, as on a disk whose files cannot grow that large; SIGXFSZ is
// ignored meanwhile, as the programs ignore it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    quint64 m_previousSoft = 0;
    quint64 m_previousHard = 0;
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace platform::testing
