/*
 * Turns passwords into Argon2 strings with libsodium and checks typed text against them. The
 * string carries its own salt and cost settings, so verify() needs nothing else. The case-ignoring
 * pair folds the text and then calls the plain pair, so a hash made by one pair belongs with that
 * pair's check.
 */
#include "platform/db/passwordhash.h"

#include <sodium.h>

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace platform::passwords {

namespace {

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString hash(const QString &password)
{
    if (!ready())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &typed)
{
    // Text that is not a hash, such as a clear password, stops here and never matches.
    if (!ready() || !isHash(stored))
        return false;
    const QByteArray s = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString hashIgnoringCase(const QString &password)
{
    return hash(password.toCaseFolded());
}

bool verifyIgnoringCase(const QString &stored, const QString &typed)
{
    return verify(stored, typed.toCaseFolded());
}

bool isHash(const QString &stored)
{
    return stored.startsWith(u"$argon2id$"_s) || stored.startsWith(u"$argon2i$"_s);
}

} // namespace platform::passwords
