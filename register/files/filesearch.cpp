/*
 * Runs the file searches and the renumbering on the table TableDataParet. Both searches hand their
 * SQL and one bound value to collect(), which turns rows into Found entries, so the ID has to be
 * the first selected column and the rest must stand in grid order. Renumbering works inside one
 * transaction with the help of a temporary table.
 */
#include "register/files/filesearch.h"

#include "platform/db/database.h"
#include "platform/db/namefold.h"

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace ruvelle::filesearch {

namespace {

// An empty list means that nothing was found; nullopt means that the query failed.
std::optional<QList<Found>> collect(Database &db, const QString &sql, const QVariantList &params, DbError *error)
{
    // A local error is used so that a failure is noticed even when the caller passes no pointer
    // for it.
    DbError e;
    const platform::RowSet rows = db.query(sql, params, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    QList<Found> out;
    for (int r = 0; r < rows.count(); ++r) {
        Found f;
        f.id = rows.row(r).value(0).toLongLong();
        for (int c = 1; c < rows.columns().size(); ++c)
            f.texts << rows.row(r).value(c).toString();
        out << f;
    }
    return out;
}

} // namespace

std::optional<QList<Found>> byName(Database &db, const QString &text, DbError *error)
{
    return collect(db,
                   u"SELECT \"ID\", \"NameAgent\", \"PriceMarket\", \"NamePart\", \"NumberPart\", \"NumberBlock\", "
                   "\"Tel\", \"PriceAllPart\" FROM \"TableDataParet\" WHERE fold_name(\"NameAgent\") LIKE ? "
                   "ORDER BY \"NameAgent\", \"ID\""_s,
                   // Both sides folded, however the letters were written; the
                   // register's own wildcards (% and _) pass through the folding.
                   {QVariant(platform::foldForMatch(text) + u'%')}, error);
}

std::optional<QList<Found>> byNumber(Database &db, const QString &text, DbError *error)
{
    // The value is cast to text before sorting, so "10" comes before "9"; the ID settles ties.
    return collect(db,
                   u"SELECT \"ID\", \"NamePart\", \"NumberPart\", \"NumberBlock\", \"PriceMarket\", \"PriceAllPart\" "
                   "FROM \"TableDataParet\" WHERE \"NumberPart\" = ? COLLATE NOCASE "
                   "ORDER BY CAST(\"PriceAllPart\" AS TEXT), \"ID\""_s,
                   {QVariant(text)}, error);
}

std::optional<int> renumberByName(Database &db, DbError *error)
{
    platform::Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // The name order is numbered once in a temporary table, whose row ids
    // count up in the order the rows are inserted; one update then copies
    // them (the engine has no window functions).
    if (!db.exec(u"DROP TABLE IF EXISTS temp.\"NameOrder\""_s, {}, error)
        || !db.exec(u"CREATE TEMP TABLE \"NameOrder\" (\"Serial\" INTEGER PRIMARY KEY, \"FileId\" INTEGER UNIQUE)"_s,
                    {}, error)
        || !db.exec(u"INSERT INTO temp.\"NameOrder\" (\"FileId\") SELECT \"ID\" FROM \"TableDataParet\" "
                    "ORDER BY \"NameAgent\", \"ID\""_s,
                    {}, error))
        return std::nullopt;
    // Looks up the serial of each file by its ID; the UNIQUE column gives that lookup an index, so
    // the temporary table is not scanned once per file.
    const auto count = db.exec(u"UPDATE \"TableDataParet\" SET \"No\" = (SELECT \"Serial\" FROM temp.\"NameOrder\" "
                               "WHERE \"FileId\" = \"TableDataParet\".\"ID\")"_s,
                               {}, error);
    // The temporary table is dropped before the commit, and a failed step returns without
    // committing, so the new numbers are not kept half written.
    if (!count || !db.exec(u"DROP TABLE temp.\"NameOrder\""_s, {}, error) || !tx.commit(error))
        return std::nullopt;
    return *count;
}

} // namespace ruvelle::filesearch
