#pragma once

#include <QByteArray>
#include <QString>

// What a test reads of a file to show it written, damaged or left untouched.
namespace platform::testing {

// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);
// The SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString &path);
// Replaces the file's content; false unless every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace platform::testing
