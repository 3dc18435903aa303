#include "platform/db/sqldialect.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// SQLite, plain or encrypted: the two drivers share the engine's SQL.
class SqliteDialect final : public SqlDialect {
public:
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
};

} // namespace

const SqlDialect &SqlDialect::sqlite()
{
    static const SqliteDialect dialect;
    return dialect;
}

const SqlDialect &SqlDialect::forDriver(const QString &)
{
    return sqlite();
}

} // namespace platform
