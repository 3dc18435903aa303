#include "platform/db/keylock.h"

#include "platform/db/database.h"

#include <QCryptographicHash>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// A number of the name that every process computes alike (qHash is seeded
// per process).
qint64 lockKey(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(u"keys:"_s.append(name).toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

} // namespace

bool lockForNewKeys(Database &db, const QString &name, DbError *error)
{
    // Outside a unit that began, the file's lock is not held, and the
    // server's would end with the statement that takes it.
    if (!db.inTransaction()) {
        const DbError failed = db.unitFailure();
        const DbError e = failed
            ? failed
            : DbError::make(DbError::Kind::Other, u"New keys are given only inside a unit of work that began."_s);
        if (error)
            *error = e;
        return false;
    }
    if (!db.connection().driverName().contains(u"PSQL"_s, Qt::CaseInsensitive))
        return true;
    // The lock's own value is void; the row says it was taken.
    return db.scalar(u"SELECT 1 FROM (SELECT pg_advisory_xact_lock(?)) AS taken"_s, {lockKey(name)}, error).isValid();
}

} // namespace platform
