#include "platform/db/sqldialect.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// SQLite, plain or encrypted: the two drivers share the engine's SQL.
class SqliteDialect final : public SqlDialect {
public:
    Engine engine() const override { return Engine::Sqlite; }
    QString connectOptions(const QString &driver) const override
    {
        // The encrypting driver waits for a lock by itself (5 s by default).
        return driver == u"QSQLITE"_s ? u"QSQLITE_BUSY_TIMEOUT=5000"_s : QString();
    }
    QString probeStatement() const override { return u"SELECT count(*) FROM sqlite_master"_s; }
    QString tableExistsQuery() const override
    {
        return u"SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"_s;
    }
    ColumnListing columnListing(const QString &table) const override
    {
        // A pragma takes no bound table name; the name is quoted and comes
        // from the program. Rows: cid, name, type, ...
        return {.sql = u"PRAGMA table_info("_s + quoted(table) + u')', .params = {}, .nameField = 1, .typeField = 2};
    }
    QString catalogueQuery() const override
    {
        // A view's columns are not asked for: a view over a missing table
        // would fail the whole statement instead of being reported alone.
        return u"SELECT m.name, p.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p "
               "WHERE m.type = 'table' UNION ALL SELECT name, NULL FROM sqlite_master WHERE type = 'view'"_s;
    }
    QString readVersionStatement() const override { return u"PRAGMA user_version"_s; }
    QString writeVersionStatement(int version) const override
    {
        // A pragma takes no bound value; the number comes from the program.
        return u"PRAGMA user_version = "_s + QString::number(version);
    }
    QString compactIntoStatement() const override { return u"VACUUM INTO ?"_s; }
    QString integrityCheckStatement() const override { return u"PRAGMA integrity_check"_s; }
    QString identityColumnDefinition() const override { return quoted(kRowIdColumn) + u" INTEGER PRIMARY KEY"_s; }
    QString declaredType(ColumnType type) const override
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
    QString engineRowIdentity() const override { return u"rowid"_s; }
    bool nullsSortFirst() const override { return true; }
    QString dataVersionStatement() const override { return u"PRAGMA data_version"_s; }
    QStringList schemaPreamble() const override { return {}; }
    QString tableCountStatement() const override
    {
        return u"SELECT count(*) FROM sqlite_master WHERE type IN ('table','view')"_s;
    }
    QString createViewStatement(const QString &name, const QString &select) const override
    {
        return u"CREATE VIEW IF NOT EXISTS "_s + quoted(name) + u" AS "_s + select;
    }
    QString beginStatement() const override { return u"BEGIN IMMEDIATE"_s; }
    QString lockingRead() const override { return {}; }
    QString returningIdentity() const override { return {}; }
    QString caseInsensitive(const QString &expression) const override { return expression + u" COLLATE NOCASE"_s; }
    QString caseInsensitiveUniqueIndex(const QString &index, const QString &table, const QString &column) const override
    {
        return u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + quoted(index) + u" ON "_s + quoted(table) + u" ("_s
            + quoted(column) + u" COLLATE NOCASE)"_s;
    }
};

// The tables' schema (the first of the search path) on a PostgreSQL server.
const QString kPgSchema = u"(SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema())"_s;

// The kinds of column as domains, so that a column's declared kind reads
// back as SQLite's declared type does ("date", "currency", ...), and the
// record source treats the column the same on both engines. Text is citext:
// comparing, sorting, grouping, unique keys and LIKE ignore letter case on
// the column itself, as NOCASE does, and every statement stays portable.
// Dates and times are kept as text in their stored forms, as in the file.
struct PgKind {
    ColumnType type;
    const char16_t *domain; // nullptr: a type of the engine's own
    const char16_t *base;
    const char16_t *declared; // as the file's column listing says it
};
constexpr PgKind kPgKinds[] = {
    {ColumnType::Integer, nullptr, u"bigint", u"integer"},
    {ColumnType::Real, nullptr, u"double precision", u"real"},
    {ColumnType::Currency, u"suite_currency", u"bigint", u"currency"},
    {ColumnType::Text, u"suite_text", u"citext", u"text"},
    {ColumnType::Memo, u"suite_memo", u"citext", u"longtext"},
    {ColumnType::Date, u"suite_date", u"text", u"date"},
    {ColumnType::DateTime, u"suite_datetime", u"text", u"datetime"},
    {ColumnType::Time, u"suite_time", u"text", u"time"},
    {ColumnType::Bool, u"suite_bool", u"integer", u"boolean"},
    {ColumnType::Binary, nullptr, u"bytea", u"blob"},
};

class PostgresDialect final : public SqlDialect {
public:
    Engine engine() const override { return Engine::Postgres; }
    QString connectOptions(const QString &) const override
    {
        // An unreachable server is answered within seconds, not minutes.
        return u"connect_timeout=10"_s;
    }
    QString probeStatement() const override { return u"SELECT count(*) FROM pg_catalog.pg_class"_s; }
    QString tableExistsQuery() const override
    {
        return u"SELECT 1 FROM pg_catalog.pg_class WHERE relkind IN ('r','v','m','p') AND relnamespace = "_s + kPgSchema
            + u" AND lower(relname) = lower(?)"_s;
    }
    ColumnListing columnListing(const QString &table) const override
    {
        QString kind = u"CASE t.typname"_s;
        for (const PgKind &k : kPgKinds) {
            const QString name = k.domain ? QString::fromUtf16(k.domain)
                                          : (k.type == ColumnType::Integer    ? u"int8"_s
                                                 : k.type == ColumnType::Real ? u"float8"_s
                                                                              : u"bytea"_s);
            kind += u" WHEN '"_s + name + u"' THEN '"_s + QString::fromUtf16(k.declared) + u"'"_s;
        }
        kind += u" ELSE format_type(a.atttypid, a.atttypmod) END"_s;
        return {.sql = u"SELECT a.attname, "_s + kind
                    + u" FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                      "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                      "WHERE c.relnamespace = "_s
                    + kPgSchema
                    + u" AND lower(c.relname) = lower(?) AND a.attnum > 0 AND NOT a.attisdropped "
                      "ORDER BY a.attnum"_s,
                .params = {table},
                .nameField = 0,
                .typeField = 1};
    }
    QString catalogueQuery() const override
    {
        return u"SELECT c.relname, a.attname FROM pg_catalog.pg_class c LEFT JOIN pg_catalog.pg_attribute a "
               "ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
               "WHERE c.relkind IN ('r','v','m','p') AND c.relnamespace = "_s
            + kPgSchema;
    }
    // The server has no version field for a database of ours: a table of
    // one row holds it (see schemaPreamble).
    QString readVersionStatement() const override { return u"SELECT \"version\" FROM \"_schema_version\""_s; }
    QString writeVersionStatement(int version) const override
    {
        return u"UPDATE \"_schema_version\" SET \"version\" = "_s + QString::number(version);
    }
    // The server compacts by itself (autovacuum); a copy is made by the
    // backup, not by the engine.
    QString compactIntoStatement() const override { return {}; }
    // The server checks its pages itself (checksums, WAL): a connection that
    // answers is sound.
    QString integrityCheckStatement() const override { return u"SELECT 'ok'"_s; }
    QString identityColumnDefinition() const override
    {
        // BY DEFAULT: a moved register keeps its rows' identities.
        return quoted(kRowIdColumn) + u" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s;
    }
    QString declaredType(ColumnType type) const override
    {
        for (const PgKind &k : kPgKinds)
            if (k.type == type)
                return QString::fromUtf16(k.domain ? k.domain : k.base);
        return u"suite_text"_s;
    }
    // A row's place (ctid) changes with every update: no identity to edit by.
    QString engineRowIdentity() const override { return {}; }
    QStringList schemaPreamble() const override
    {
        // Both extensions are trusted: the database's owner creates them.
        QStringList s{u"CREATE EXTENSION IF NOT EXISTS citext"_s, u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s};
        for (const PgKind &k : kPgKinds)
            if (k.domain)
                s << u"CREATE DOMAIN "_s + QString::fromUtf16(k.domain) + u" AS "_s + QString::fromUtf16(k.base);
        s << u"CREATE TABLE \"_schema_version\" (\"version\" integer NOT NULL)"_s
          << u"INSERT INTO \"_schema_version\" (\"version\") VALUES (0)"_s;
        return s;
    }
    QString tableCountStatement() const override
    {
        return u"SELECT count(*) FROM pg_catalog.pg_class WHERE relkind IN ('r','v','m','p') AND relnamespace = "_s
            + kPgSchema;
    }
    QString createViewStatement(const QString &name, const QString &select) const override
    {
        return u"CREATE OR REPLACE VIEW "_s + quoted(name) + u" AS "_s + select;
    }
    QString beginStatement() const override { return u"BEGIN"_s; }
    QString lockingRead() const override { return u" FOR UPDATE"_s; }
    QString returningIdentity() const override { return u" RETURNING "_s + quoted(kRowIdColumn); }
    QString caseInsensitive(const QString &expression) const override
    {
        return u"lower(("_s + expression + u")::text)"_s;
    }
    QString caseInsensitiveUniqueIndex(const QString &index, const QString &table, const QString &column) const override
    {
        return u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + quoted(index) + u" ON "_s + quoted(table) + u" ("_s
            + caseInsensitive(quoted(column)) + u')';
    }
    bool nullsSortFirst() const override { return false; }
    // The server's snapshot (the transactions begun and not yet ended) moves
    // with every writer's start and commit, on any database of the server: a
    // change of it may be no change here, but a commit here always changes it.
    QString dataVersionStatement() const override { return u"SELECT pg_current_snapshot()::text"_s; }
};

} // namespace

const SqlDialect &SqlDialect::sqlite()
{
    static const SqliteDialect dialect;
    return dialect;
}

const SqlDialect &SqlDialect::postgres()
{
    static const PostgresDialect dialect;
    return dialect;
}

const SqlDialect &SqlDialect::forDriver(const QString &driver)
{
    return driver == u"QPSQL"_s ? postgres() : sqlite();
}

} // namespace platform
