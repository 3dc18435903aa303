/*
 * Keeps the login password as rows of usysbas. store replaces them all with one hashed row, while
 * matches tries the typed text against the rows until one fits. The reading functions have three
 * outcomes, and callers must tell nullopt, a failed read, from false.
 */
#include "clinic/store/loginpassword.h"

#include "platform/db/database.h"
#include "platform/db/passwordhash.h"

#include <tuple>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::loginpassword {

QString storedForm(const QString &password)
{
    return platform::passwords::hashIgnoringCase(password);
}

std::optional<bool> isSet(Database &db, DbError *error)
{
    DbError e;
    // The error goes to a local first because the caller's pointer may be null, and a failed count
    // must not pass for "no password set".
    const QVariant n = db.scalar(u"SELECT count(*) FROM \"usysbas\""_s, {}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return n.toInt() > 0;
}

std::optional<bool> matches(Database &db, const QString &typed, DbError *error)
{
    DbError e;
    platform::RowSet rows = db.query(u"SELECT \"_rid\", \"bas\" FROM \"usysbas\""_s, {}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    // A row that does not match only moves the search on; false is returned once no row has
    // matched.
    for (rows.moveFirst(); !rows.isAfterLast(); rows.moveNext()) {
        const QString stored = rows.value(1).toString();
        if (platform::passwords::isHash(stored)) {
            if (platform::passwords::verifyIgnoringCase(stored, typed))
                return true;
        } else if (!rows.value(1).isNull() && stored.compare(typed, Qt::CaseInsensitive) == 0) {
            // A password still in clear text (an old file) is replaced by its hash on first use.
            // The password matched, so the login stands; a failed rewrite
            // leaves the clear text, which is tried again at the next login.
            std::ignore = db.exec(u"UPDATE \"usysbas\" SET \"bas\" = ? WHERE \"_rid\" = ?"_s,
                                  {storedForm(typed), rows.value(0)});
            return true;
        }
    }
    return false;
}

bool store(Database &db, const QString &password, DbError *error)
{
    // Hashed before the delete, so a failure here leaves the stored password untouched.
    const QString hashed = storedForm(password);
    if (hashed.isEmpty()) {
        if (error)
            *error = DbError::make(DbError::Kind::Other, u"The password could not be protected."_s);
        return false;
    }
    platform::Transaction tx(db);
    // This tests whether the statement ran, not how many rows it deleted: with no password stored
    // yet, deleting 0 rows still goes on to the insert.
    if (!db.exec(u"DELETE FROM \"usysbas\""_s, {}, error))
        return false;
    if (!db.exec(u"INSERT INTO \"usysbas\" (\"bas\") VALUES (?)"_s, {hashed}, error))
        return false;
    return tx.commit(error);
}

bool clear(Database &db, DbError *error)
{
    return db.exec(u"DELETE FROM \"usysbas\""_s, {}, error).has_value();
}

} // namespace clinic::loginpassword
