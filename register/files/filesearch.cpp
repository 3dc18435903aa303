#include "register/files/filesearch.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace ruvelle::filesearch {

namespace {

std::optional<QList<Found>> collect(Database &db, const QString &sql, const QVariantList &params, DbError *error)
{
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
                   "\"Tel\", \"PriceAllPart\" FROM \"TableDataParet\" WHERE \"NameAgent\" LIKE ? "
                   "ORDER BY \"NameAgent\", \"ID\""_s,
                   {QVariant(text + u'%')}, error);
}

std::optional<QList<Found>> byNumber(Database &db, const QString &text, DbError *error)
{
    return collect(db,
                   u"SELECT \"ID\", \"NamePart\", \"NumberPart\", \"NumberBlock\", \"PriceMarket\", \"PriceAllPart\" "
                   "FROM \"TableDataParet\" WHERE \"NumberPart\" = ? COLLATE NOCASE "
                   "ORDER BY CAST(\"PriceAllPart\" AS TEXT), \"ID\""_s,
                   {QVariant(text)}, error);
}

std::optional<int> renumberByName(Database &db, DbError *error)
{
    platform::Transaction tx(db);
    DbError e;
    const platform::RowSet rows =
        db.query(u"SELECT \"ID\" FROM \"TableDataParet\" ORDER BY \"NameAgent\", \"ID\""_s, {}, &e);
    if (e || !tx.isActive()) {
        if (error)
            *error = e ? e : db.lastError();
        return std::nullopt;
    }
    for (int i = 0; i < rows.count(); ++i) {
        if (!db.exec(u"UPDATE \"TableDataParet\" SET \"No\" = ? WHERE \"ID\" = ?"_s, {QVariant(i + 1), rows.row(i).value(0)},
                     error))
            return std::nullopt;
    }
    if (!tx.commit(error))
        return std::nullopt;
    return rows.count();
}

} // namespace ruvelle::filesearch
