/*
 * Reads and writes the rows of TableDataParet through one fixed column order: the SQL for insert,
 * update and select is built by looping over fileColumns(), so a text's position in the list
 * decides its column. Texts are trimmed before they are bound to a statement. Adding and deleting
 * a file also touch the Agent name list, and each of these does its work between opening a
 * transaction and committing it. Failures come back as nullopt or false, with the details in the
 * optional DbError.
 */
#include "register/files/patientfiles.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace ruvelle::patientfiles {

const QStringList &fileColumns()
{
    // Positions count here: NameIndex, isDuplicate() and the print rows of the reports address
    // these columns by number, so a column moved or inserted must be followed there.
    static const QStringList columns{u"NumberPart"_s,  u"NamePart"_s,    u"NameAgent"_s, u"PriceAllPart"_s,
                                     u"NumberBlock"_s, u"PriceMarket"_s, u"Tel"_s,       u"About"_s,
                                     u"Feld1"_s,       u"Feld2"_s,       u"Feld3"_s,     u"Feld4"_s};
    return columns;
}

QStringList trimmed(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << v.trimmed();
    return out;
}

int firstBlank(const QStringList &values)
{
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i).trimmed().isEmpty())
            return i;
    return -1;
}

namespace {

QVariantList params(const QStringList &values)
{
    QVariantList out;
    for (const QString &v : trimmed(values))
        out << v;
    return out;
}

} // namespace

std::optional<bool> isDuplicate(Database &db, const QStringList &values, DbError *error)
{
    const QStringList v = trimmed(values);
    DbError e;
    // The bound values follow the question marks, not the list: 2 is NameAgent, 1 NamePart, 0
    // NumberPart and 4 NumberBlock. The local error lets a failed query be told from a count of 0
    // even when the caller passes no error pointer.
    const QVariant n = db.scalar(u"SELECT count(*) FROM \"TableDataParet\" WHERE \"NameAgent\" = ? AND "
                                 "\"NamePart\" = ? AND \"NumberPart\" = ? AND \"NumberBlock\" = ?"_s,
                                 {v.value(2), v.value(1), v.value(0), v.value(4)}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return n.toInt() > 0;
}

std::optional<qint64> addFile(Database &db, const QStringList &values, DbError *error)
{
    const QStringList v = trimmed(values);
    platform::Transaction tx(db);
    const auto id = db.nextNumber(u"TableDataParet"_s, u"ID"_s, {}, {}, error);
    if (!id)
        return std::nullopt;
    QStringList marks;
    QString columns = u"\"ID\""_s;
    for (const QString &c : fileColumns()) {
        // Column and question mark grow together, so with the ID there are thirteen of each.
        columns += u", "_s + platform::quoted(c);
        marks << u"?"_s;
    }
    QVariantList p{*id};
    p += params(v);
    if (!db.exec(u"INSERT INTO \"TableDataParet\" (%1) VALUES (?, %2)"_s.arg(columns, marks.join(u", "_s)), p, error))
        return std::nullopt;
    // An unknown name gets its own Agent row, numbered separately from the file. A name already
    // listed is left alone, so a second file for it adds nothing here.
    const QVariant known
        = db.scalar(u"SELECT count(*) FROM \"Agent\" WHERE \"AgentName\" = ?"_s, {v.at(NameIndex)}, error);
    if (!known.isValid())
        return std::nullopt;
    if (known.toInt() == 0) {
        const auto agentId = db.nextNumber(u"Agent"_s, u"ID"_s, {}, {}, error);
        if (!agentId
            || !db.exec(u"INSERT INTO \"Agent\" (\"ID\", \"AgentName\") VALUES (?, ?)"_s, {*agentId, v.at(NameIndex)},
                        error))
            return std::nullopt;
    }
    if (!tx.commit(error))
        return std::nullopt;
    return id;
}

std::optional<bool> updateFile(Database &db, qint64 id, const QStringList &values, DbError *error)
{
    QStringList sets;
    for (const QString &c : fileColumns())
        sets << platform::quoted(c) + u" = ?"_s;
    // The ID is bound last because its question mark stands in the WHERE clause, after the twelve
    // in SET.
    QVariantList p = params(values);
    p << id;
    const auto changed
        = db.exec(u"UPDATE \"TableDataParet\" SET %1 WHERE \"ID\" = ?"_s.arg(sets.join(u", "_s)), p, error);
    if (!changed)
        return std::nullopt;
    return *changed > 0;
}

bool deleteFile(Database &db, qint64 id, const QString &name, DbError *error)
{
    const QString n = name.trimmed();
    platform::Transaction tx(db);
    // Counted before the file is deleted, so 1 means that only one file still carries the name and
    // the Agent row goes too; with 3 the name stays. The subquery removes a single Agent row, the
    // one with the lowest _rid, even if the name is listed twice.
    const QVariant count = db.scalar(u"SELECT count(*) FROM \"TableDataParet\" WHERE \"NameAgent\" = ?"_s, {n}, error);
    if (!count.isValid())
        return false;
    if (count.toInt() == 1
        && !db.exec(u"DELETE FROM \"Agent\" WHERE \"_rid\" = (SELECT \"_rid\" FROM \"Agent\" WHERE \"AgentName\" = ? "
                    "ORDER BY \"_rid\" LIMIT 1)"_s,
                    {n}, error))
        return false;
    if (!db.exec(u"DELETE FROM \"TableDataParet\" WHERE \"ID\" = ?"_s, {id}, error))
        return false;
    return tx.commit(error);
}

std::optional<QStringList> readFile(Database &db, qint64 id, DbError *error)
{
    QStringList cols;
    for (const QString &c : fileColumns())
        cols << platform::quoted(c);
    const platform::RowSet rows
        = db.query(u"SELECT %1 FROM \"TableDataParet\" WHERE \"ID\" = ?"_s.arg(cols.join(u", "_s)), {id}, error);
    // No rows means either a missing file or a failed query; the caller tells them apart by
    // looking at error.
    if (!rows.count())
        return std::nullopt;
    QStringList out;
    for (int i = 0; i < fileColumns().size(); ++i)
        out << rows.row(0).value(i).toString();
    return out;
}

} // namespace ruvelle::patientfiles
