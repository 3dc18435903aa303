#pragma once

#include <QString>

// Login passwords are kept as salted Argon2id hashes, never as text.
namespace platform::passwords {

// The stored form of a password; empty when hashing failed (out of memory).
QString hash(const QString &password);
// True when the typed text is the password the stored form was made from.
bool verify(const QString &stored, const QString &typed);
// The same for passwords compared without regard to letter case: the hash
// is made of the case-folded text.
QString hashIgnoringCase(const QString &password);
bool verifyIgnoringCase(const QString &stored, const QString &typed);
// True when the text is a stored form made by hash() (not an old clear text).
bool isHash(const QString &stored);

} // namespace platform::passwords
