/*
 * Adds a visit as a pair of rows, one in tab_visit and one in tab_visit1, joined by the same key.
 * Both entry points take the register's key lock first, then read the next numbers, write and
 * commit, all within one transaction.
 */
#include "clinic/store/visits.h"

#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::visits {

namespace {

// The second INSERT runs only when the first succeeded; undoing half a pair is left to the
// caller's transaction.
bool insertVisit(Database &db, qint64 key, qint64 personId, qint64 number, QDate today, DbError *error)
{
    return db.exec(u"INSERT INTO \"tab_visit\" (\"idkey\", \"id_person\", \"num_visit\", \"date_visit\") "
                   "VALUES (?, ?, ?, ?)"_s,
                   {key, personId, number, platform::dates::storageText(today)}, error)
               .has_value()
        && db.exec(u"INSERT INTO \"tab_visit1\" (\"id_m\") VALUES (?)"_s, {key}, error).has_value();
}

} // namespace

std::optional<qint64> addVisit(Database &db, qint64 personId, QDate today, DbError *error)
{
    platform::Transaction tx(db);
    if (!clinic::lockRegisterKeys(db, error))
        return std::nullopt;
    // The visit number counts within the patient; the key below counts over the whole table, hence
    // no condition there.
    const auto number = NextNumber(db, u"tab_visit"_s, u"num_visit"_s, u"\"id_person\" = ?"_s, {personId}, error);
    if (!number)
        return std::nullopt;
    const auto key = NextNumber(db, u"tab_visit"_s, u"idkey"_s, {}, {}, error);
    if (!key || !insertVisit(db, *key, personId, *number, today, error) || !tx.commit(error))
        return std::nullopt;
    return key;
}

std::optional<qint64> replaceVisits(Database &db, qint64 personId, QDate today, DbError *error)
{
    platform::Transaction tx(db);
    if (!clinic::lockRegisterKeys(db, error))
        return std::nullopt;
    // If this patient held the largest key, say 41, a read after the DELETE could give 41 out
    // again.
    const auto key = NextNumber(db, u"tab_visit"_s, u"idkey"_s, {}, {}, error);
    if (!key)
        return std::nullopt;
    if (!db.exec(u"DELETE FROM \"tab_visit\" WHERE \"id_person\" = ?"_s, {personId}, error))
        return std::nullopt;
    if (!insertVisit(db, *key, personId, 1, today, error) || !tx.commit(error))
        return std::nullopt;
    return key;
}

} // namespace clinic::visits
