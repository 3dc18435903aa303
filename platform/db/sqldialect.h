#pragma once

#include "platform/db/schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

// What differs between database engines, in one place. Everything else the
// programs write is portable SQL: double-quoted names, bound parameters,
// LIMIT, COALESCE, SAVEPOINT. The database layer asks its dialect for the
// rest (the schema catalogue, the file's version, compaction, the integrity
// check, the declared types and the row identity), so that another engine
// is a second dialect, not an edit of every caller.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The dialect of a Qt SQL driver name (QSQLITE, QSQLCIPHER, QPSQL);
    // SQLite's for any driver without a dialect of its own.
    static const SqlDialect &forDriver(const QString &driver);
    static const SqlDialect &sqlite();
    static const SqlDialect &postgres();

    virtual Engine engine() const = 0;
    bool isServer() const { return engine() == Engine::Postgres; }

    // Connect options a new connection is given ("" for none).
    virtual QString connectOptions(const QString &driver) const = 0;
    // A read of the schema catalogue: the first statement on a new
    // connection, which fails on a file that is no database of the engine.
    virtual QString probeStatement() const = 0;
    // One row when a table or view named by the one bound parameter exists,
    // letter case ignored.
    virtual QString tableExistsQuery() const = 0;

    // A table's columns: the statement, and which fields of its rows hold a
    // column's name and declared type.
    struct ColumnListing {
        QString sql;
        QVariantList params;
        int nameField = 0;
        int typeField = 1;
    };
    virtual ColumnListing columnListing(const QString &table) const = 0;
    // Every table and view of the database with its columns, in one
    // statement: rows of (name, column); a view may come with a NULL column.
    virtual QString catalogueQuery() const = 0;

    // The schema version the file records: a statement whose one value is it,
    // and the statement that stores a new one.
    virtual QString readVersionStatement() const = 0;
    virtual QString writeVersionStatement(int version) const = 0;

    // Writes a compacted copy of the database into the file named by the one
    // bound parameter, which must not exist.
    virtual QString compactIntoStatement() const = 0;
    // A check of the whole file whose first row holds "ok" when it is sound.
    virtual QString integrityCheckStatement() const = 0;

    // The definition of the hidden row identity column (kRowIdColumn), which
    // the engine numbers itself on insert.
    virtual QString identityColumnDefinition() const = 0;
    // The declared type a column kind is created with; text kinds compare,
    // sort and match ignoring letter case.
    virtual QString declaredType(ColumnType type) const = 0;
    // The expression of the identity the engine keeps for every row of a
    // table that has no kRowIdColumn (a file made by another tool); empty
    // when the engine keeps none.
    virtual QString engineRowIdentity() const = 0;

    // Statements a new database runs before its first table: the engine's
    // extensions and, where the engine has no version field of its own, the
    // table that holds the schema version.
    virtual QStringList schemaPreamble() const = 0;
    // The one value: how many tables and views the database holds (0 for a
    // database that is still empty).
    virtual QString tableCountStatement() const = 0;
    // Creates a view unless one of that name exists.
    virtual QString createViewStatement(const QString &name, const QString &select) const = 0;
    // Opens the outermost transaction; on SQLite it takes the write lock at
    // once (see Transaction).
    virtual QString beginStatement() const = 0;
    // Appended to a select inside a transaction so that the rows read stay
    // as read until it ends ("" where the transaction holds the whole file).
    virtual QString lockingRead() const = 0;
    // What an INSERT into a table with the hidden identity appends so that
    // the engine answers the new row's identity ("" where the driver reports
    // it by itself).
    virtual QString returningIdentity() const = 0;
    // A text expression compared, grouped and sorted ignoring letter case,
    // whatever the column is declared with.
    virtual QString caseInsensitive(const QString &expression) const = 0;
    // The unique key of a text column ignoring letter case, as an index.
    virtual QString caseInsensitiveUniqueIndex(const QString &index, const QString &table,
                                               const QString &column) const = 0;
    // True when NULL sorts before every value in an ascending order (SQLite),
    // false when after it (PostgreSQL): a record source that pages by its
    // order's keys must know where the rows without a key lie.
    virtual bool nullsSortFirst() const = 0;
    // A statement whose one value changes whenever another connection has
    // committed to the database since this one last asked ("" when the
    // engine has none: every change must then be assumed).
    virtual QString dataVersionStatement() const = 0;
};

} // namespace platform
