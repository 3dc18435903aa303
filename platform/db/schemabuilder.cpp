/*
 * Creates a database from a schema definition, carries an older one forward, and checks that its
 * tables and views are present. Creating and upgrading share one migration runner, which is given
 * the version to start from and stores the schema's version at the end. Both check the order of
 * the migrations before touching the database, and both commit only as their last step, so each
 * early return leaves the work uncommitted. Errors travel through an optional pointer that may be
 * null.
 */
#include "platform/db/schemabuilder.h"

#include "platform/db/database.h"
#include "platform/db/keylock.h"
#include "platform/db/sqldialect.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// Table "visit" with columns "day" and "room" gives "ux_visit_day_room". Creation with IF NOT
// EXISTS goes by this name alone, so a key listed twice is made once.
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

// Always returns false, so that a caller can store the error and fail in one return statement.
bool failWith(DbError *out, const DbError &e)
{
    if (out)
        *out = e;
    return false;
}

// A list whose versions do not climb would run steps twice or skip them.
bool checkOrder(const SchemaDef &schema, DbError *error)
{
    // Starting at 0 reserves that version for the base schema: the first migration must be 1 or
    // higher. Gaps are allowed, so 1, 2, 5 passes, while 1, 3, 3 fails at the second 3.
    int previous = 0;
    for (const Migration &m : schema.migrations) {
        if (m.version <= previous)
            return failWith(
                error,
                DbError::make(
                    DbError::Kind::Other,
                    u"The migrations are out of order: version %1 follows %2."_s.arg(m.version).arg(previous)));
        previous = m.version;
    }
    return true;
}

// Runs the migrations above `from` and stores the schema's version, inside
// the caller's transaction.
bool runMigrations(Database &db, const SchemaDef &schema, int from, DbError *error)
{
    for (const Migration &m : schema.migrations) {
        // With `from` at 2 and steps 1, 2 and 3, only step 3 runs.
        if (m.version <= from)
            continue;
        DbError e;
        bool ok = true;
        for (const QString &statement : m.statements + m.engineStatements.of(db.dialect().engine())) {
            if (!db.exec(statement, {}, &e)) {
                ok = false;
                break;
            }
        }
        // The data fix runs only once all the step's statements have succeeded, since it may rely
        // on the tables and columns they made.
        if (ok && m.apply && !m.apply(db, &e)) {
            ok = false;
            if (!e)
                e = DbError::make(DbError::Kind::Other, u"The step gave no reason."_s);
        }
        if (!ok) {
            // The engine's text is kept at the end of the message, behind the version and summary
            // of the step that failed.
            e.message = u"Updating the file to version %1 (%2) failed: %3"_s.arg(m.version).arg(m.summary, e.message);
            return failWith(error, e);
        }
    }
    // Written once, after the last step, and also when there were no steps to run; a schema
    // without migrations stores 0.
    return db.exec(db.dialect().writeVersionStatement(schema.version()), {}, error).has_value();
}

} // namespace

std::optional<int> storedVersion(Database &db, DbError *error)
{
    DbError e;
    const QVariant v = db.scalar(db.dialect().readVersionStatement(), {}, &e);
    // A statement that succeeds but yields no value is a failure too, not version 0; otherwise
    // every migration would run again.
    if (e || !v.isValid()) {
        failWith(error, e ? e : DbError::make(DbError::Kind::Other, u"The file's version cannot be read."_s));
        return std::nullopt;
    }
    return v.toInt();
}

bool upgradeSchema(Database &db, const SchemaDef &schema, DbError *error, bool verifyTables)
{
    if (!checkOrder(schema, error))
        return false;
    const std::optional<int> stored = storedVersion(db, error);
    if (!stored)
        return false;
    if (*stored > schema.version())
        return failWith(
            error,
            DbError::make(DbError::Kind::NewerVersion,
                          u"The file is of version %1; this program knows versions up to %2."_s.arg(*stored).arg(
                              schema.version())));
    // This comes before the test for a current version, so a file that needs no migration is still
    // checked for missing tables.
    if (verifyTables && !verifySchema(db, schema, error))
        return false;
    // Leaving before the transaction opens spares a current file the write lock.
    if (*stored == schema.version())
        return true;
    Transaction tx(db);
    if (!tx.isActive())
        return failWith(error, db.lastError());
    // Another workstation may be updating the same register at this moment:
    // the version is read again under the lock, so that it waits for that
    // update and runs no step a second time.
    if (!lockForNewKeys(db, u"platform.schema"_s, error))
        return false;
    const std::optional<int> now = storedVersion(db, error);
    if (!now)
        return false;
    // The other workstation finished the update while this one waited; nothing is left to run.
    if (*now == schema.version())
        return tx.commit(error);
    if (*now > schema.version())
        return failWith(
            error,
            DbError::make(
                DbError::Kind::NewerVersion,
                u"The file is of version %1; this program knows versions up to %2."_s.arg(*now).arg(schema.version())));
    // Starts from the version read under the lock, not the first one. If `stored` was 3 and
    // another workstation has since reached 5, steps 4 and 5 are skipped.
    if (!runMigrations(db, schema, *now, error))
        return false;
    return tx.commit(error);
}

bool createTable(Database &db, const TableDef &table, DbError *error)
{
    // The identity column comes first, so the definition list is never empty, even for a table
    // without columns of its own.
    QStringList defs{db.dialect().identityColumnDefinition()};
    for (const ColumnDef &c : table.columns) {
        QString def = quoted(c.name) + u' ' + db.dialect().declaredType(c.type);
        if (c.required)
            def += u" NOT NULL"_s;
        defs << def;
    }
    const QString create = u"CREATE TABLE IF NOT EXISTS "_s + quoted(table.name) + u" ("_s + defs.join(u", "_s) + u')';
    if (!db.exec(create, {}, error))
        return false;
    // Single-column keys and keys over several columns go through the same index statement below;
    // the table definition itself carries no UNIQUE clause.
    QList<QStringList> keys = table.uniqueKeys;
    for (const ColumnDef &c : table.columns) {
        if (c.unique)
            keys.prepend({c.name});
    }
    for (const QStringList &key : keys) {
        const QString sql = u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + quoted(indexName(table.name, key)) + u" ON "_s
            + quoted(table.name) + u" ("_s + columnList(key) + u')';
        if (!db.exec(sql, {}, error))
            return false;
    }
    return true;
}

bool createSchema(Database &db, const SchemaDef &schema, DbError *error)
{
    if (!checkOrder(schema, error))
        return false;
    Transaction tx(db);
    // The preamble must run before the first table: on PostgreSQL it creates the domains that the
    // column types name and the table that holds the version.
    for (const QString &statement : db.dialect().schemaPreamble()) {
        if (!db.exec(statement, {}, error))
            return false;
    }
    for (const TableDef &table : schema.tables) {
        if (!createTable(db, table, error))
            return false;
    }
    // Views follow the tables because their selects read from them.
    for (const ViewDef &view : schema.views) {
        if (!db.exec(db.dialect().createViewStatement(view.name, view.select), {}, error))
            return false;
    }
    for (const QString &statement : schema.extraStatements + schema.engineStatements.of(db.dialect().engine())) {
        if (!db.exec(statement, {}, error))
            return false;
    }
    // Starting from 0 runs every migration, as the order check admits only versions above 0.
    if (!runMigrations(db, schema, 0, error))
        return false;
    return tx.commit(error);
}

namespace {

// Lower-case table and view names, each with its lower-case column names.
using Catalogue = QHash<QString, QSet<QString>>;

// The whole catalogue in one statement; nullopt when the engine cannot
// answer it, and the checks then ask table by table.
std::optional<Catalogue> readCatalogue(Database &db)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.exec(db.dialect().catalogueQuery()))
        return std::nullopt;
    Catalogue out;
    while (q.next()) {
        // The lookup inserts the name even when the column is NULL, so a view listed without
        // columns still counts as existing, with an empty set.
        QSet<QString> &columns = out[q.value(0).toString().toLower()];
        if (!q.value(1).isNull())
            columns.insert(q.value(1).toString().toLower());
    }
    return out;
}

} // namespace

bool verifySchema(Database &db, const SchemaDef &schema, DbError *error)
{
    auto missing = [&](const QString &text) {
        const DbError e = DbError::make(DbError::Kind::MissingTable, text);
        if (error)
            *error = e;
        return false;
    };
    // Opening reads the catalogue once, not a statement per table.
    const std::optional<Catalogue> catalogue = readCatalogue(db);
    // Both sides are lowered because the hash compares exactly; this makes the lookup ignore
    // letter case as the dialects' own table query does.
    auto hasTable
        = [&](const QString &name) { return catalogue ? catalogue->contains(name.toLower()) : db.hasTable(name); };
    for (const TableDef &table : schema.tables) {
        if (!hasTable(table.name))
            return missing(u"no such table: "_s + table.name);
        // Only one of these two is filled: the set from the catalogue, or the list asked from the
        // database when there is no catalogue.
        const QSet<QString> listed = catalogue ? catalogue->value(table.name.toLower()) : QSet<QString>();
        const QStringList have = catalogue ? QStringList() : db.columnsOf(table.name);
        for (const ColumnDef &c : table.columns) {
            const bool present
                = catalogue ? listed.contains(c.name.toLower()) : have.contains(c.name, Qt::CaseInsensitive);
            if (!present)
                return missing(u"no such column: "_s + table.name + u'.' + c.name);
        }
    }
    // Views are checked by name only, since the catalogue may hold no columns for them.
    for (const ViewDef &view : schema.views) {
        if (!hasTable(view.name))
            return missing(u"no such table: "_s + view.name);
    }
    return true;
}

} // namespace platform
