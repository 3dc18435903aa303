#include "platform/db/schemabuilder.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace platform {

QString declaredType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer: return u"INTEGER"_s;
    case ColumnType::Real: return u"REAL"_s;
    case ColumnType::Currency: return u"CURRENCY"_s;
    case ColumnType::Text: return u"TEXT COLLATE NOCASE"_s;
    case ColumnType::Memo: return u"LONGTEXT COLLATE NOCASE"_s;
    case ColumnType::Date: return u"DATE"_s;
    case ColumnType::DateTime: return u"DATETIME"_s;
    case ColumnType::Time: return u"TIME"_s;
    case ColumnType::Bool: return u"BOOLEAN"_s;
    case ColumnType::Binary: return u"BLOB"_s;
    }
    return u"TEXT"_s;
}

namespace {

QString indexName(const QString &table, const QStringList &columns)
{
    return u"ux_"_s + table + u'_' + columns.join(u'_');
}

QString columnList(const QStringList &columns)
{
    QStringList q;
    for (const QString &c : columns)
        q << quoted(c);
    return q.join(u", "_s);
}

} // namespace

bool createSchema(Database &db, const SchemaDef &schema, DbError *error)
{
    Transaction tx(db);
    for (const TableDef &table : schema.tables) {
        QStringList defs{quoted(kRowIdColumn) + u" INTEGER PRIMARY KEY"_s};
        for (const ColumnDef &c : table.columns) {
            QString def = quoted(c.name) + u' ' + declaredType(c.type);
            if (c.required)
                def += u" NOT NULL"_s;
            defs << def;
        }
        const QString create = u"CREATE TABLE IF NOT EXISTS "_s + quoted(table.name) + u" ("_s
            + defs.join(u", "_s) + u')';
        if (!db.exec(create, {}, error))
            return false;
        QList<QStringList> keys = table.uniqueKeys;
        for (const ColumnDef &c : table.columns) {
            if (c.unique)
                keys.prepend({c.name});
        }
        for (const QStringList &key : keys) {
            const QString sql = u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + quoted(indexName(table.name, key))
                + u" ON "_s + quoted(table.name) + u" ("_s + columnList(key) + u')';
            if (!db.exec(sql, {}, error))
                return false;
        }
    }
    for (const ViewDef &view : schema.views) {
        if (!db.exec(u"CREATE VIEW IF NOT EXISTS "_s + quoted(view.name) + u" AS "_s + view.select, {}, error))
            return false;
    }
    for (const QString &statement : schema.extraStatements) {
        if (!db.exec(statement, {}, error))
            return false;
    }
    return tx.commit(error);
}

bool verifySchema(Database &db, const SchemaDef &schema, DbError *error)
{
    auto missing = [&](const QString &text) {
        const DbError e = DbError::make(DbError::Kind::MissingTable, text);
        if (error)
            *error = e;
        return false;
    };
    for (const TableDef &table : schema.tables) {
        if (!db.hasTable(table.name))
            return missing(u"no such table: "_s + table.name);
        const QStringList have = db.columnsOf(table.name);
        for (const ColumnDef &c : table.columns) {
            if (!have.contains(c.name, Qt::CaseInsensitive))
                return missing(u"no such column: "_s + table.name + u'.' + c.name);
        }
    }
    for (const ViewDef &view : schema.views) {
        if (!db.hasTable(view.name))
            return missing(u"no such table: "_s + view.name);
    }
    return true;
}

} // namespace platform
