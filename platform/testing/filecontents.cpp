/*
 * Reads, hashes and writes whole files in one call, reporting failure through the return value.
 */
#include "platform/testing/filecontents.h"

#include <QCryptographicHash>
#include <QFile>

namespace platform::testing {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    // An empty file still has a 32-byte digest, so an empty result means that the file could not
    // be opened.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace platform::testing
