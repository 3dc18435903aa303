/*
 * Keeps a history of changes to the tracked tables, written by database triggers and not by the
 * code that makes the changes. historyMigration() creates the table, its indexes and the triggers,
 * which add one row per changed value. The connection's history mode decides whether they record
 * and is stored with the rows; setHistoryMode() switches it and HistoryMark does so for a scope.
 * readHistory() lists the rows, putBack() writes an old value back through an ordinary UPDATE, and
 * the pruning functions delete old entries.
 */
#include "platform/db/history.h"

#include "platform/db/database.h"
#include "platform/db/rowset.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/settingsstore.h"
#include "platform/db/sqldialect.h"

#include <QSysInfo>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// The history table. One row per value: a change of three fields is three
// rows, which is what the window lists and puts back one by one.
TableDef historyTableDef()
{
    TableDef t;
    t.name = kHistoryTable;
    t.columns = {
        {u"table_name"_s, ColumnType::Text},      {u"row_key"_s, ColumnType::Integer}, // the row's hidden identity
        {u"owner"_s, ColumnType::Integer}, // the patient, file or record it belongs to
        {u"column_name"_s, ColumnType::Text},     {u"old_value"_s, ColumnType::Memo},
        {u"new_value"_s, ColumnType::Memo},       {u"changed_at"_s, ColumnType::DateTime},
        {u"changed_by"_s, ColumnType::Text}, // operating-system user, or the server's role
        {u"workstation"_s, ColumnType::Text},     {u"action"_s, ColumnType::Text}, // I, U or D
        {u"program_made"_s, ColumnType::Integer}, // the HistoryMode it was written in
    };
    return t;
}

// Both engines' triggers append a SELECT to this text, so the eleven values there must keep this
// order; a column added here has to be added in both.
const QString kInsertInto = u"INSERT INTO \"_history\" (\"table_name\", \"row_key\", \"owner\", \"column_name\", "
                            "\"old_value\", \"new_value\", \"changed_at\", \"changed_by\", \"workstation\", "
                            "\"action\", \"program_made\") "_s;

// The row identity of a table as a trigger names it: our hidden column, or
// the engine's own where a file made by another tool lacks it.
QString identityOf(Database &db, const QString &table)
{
    const QStringList columns = db.columnsOf(table);
    const bool ours = std::any_of(columns.cbegin(), columns.cend(),
                                  [](const QString &c) { return c.compare(kRowIdColumn, Qt::CaseInsensitive) == 0; });
    // createHistoryTriggers() stores this identity as row_key for SQLite and putBack() searches by
    // it, so the two must agree on the choice or an old value would go to the wrong row.
    return ours || db.dialect().engineRowIdentity().isEmpty() ? quoted(kRowIdColumn) : db.dialect().engineRowIdentity();
}

// The owner is an SQL expression with ROW. standing for the changed row: ROW."patient" becomes
// NEW."patient" in an insert or OLD."patient" in a delete. The hidden column is exchanged for the
// real identity first, because the second replacement uses up the ROW. that the first one looks
// for.
QString ownerOf(const TrackedTable &t, const QString &row, const QString &identity)
{
    QString owner = t.owner;
    owner.replace(u"ROW."_s + quoted(kRowIdColumn), u"ROW."_s + identity);
    return owner.replace(u"ROW."_s, row + u'.');
}

// Names are written into the trigger text as literals because a trigger body cannot hold bound
// parameters. Doubling the quotes keeps a name like a'b in one piece: 'a''b'.
QString literal(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', u"''"_s);
    return u'\'' + inner + u'\'';
}

// The values of a row as (column, old, new) rows of a derived table.
// SQLite: a UNION of single-row selects (3.15 has no row values in VALUES
// that name columns); a server: a VALUES list.
QString sqliteValues(const TrackedTable &t, bool withOld, bool withNew)
{
    // Needs at least one tracked column; with none the derived table would be an empty pair of
    // brackets, which is no valid SQL.
    QStringList parts;
    for (const QString &c : t.columns) {
        // An insert has no OLD row and a delete no NEW one, and naming the absent one is an error,
        // so NULL takes its place.
        const QString o = withOld ? u"OLD."_s + quoted(c) : u"NULL"_s;
        const QString n = withNew ? u"NEW."_s + quoted(c) : u"NULL"_s;
        parts << u"SELECT "_s + literal(c) + u" AS c, "_s + o + u" AS o, "_s + n + u" AS n"_s;
    }
    return parts.join(u" UNION ALL "_s);
}

// Three triggers, one per event. They call the suite_history_ functions, so a connection that
// writes to a tracked table must have these registered, or SQLite refuses the statement.
QStringList sqliteTriggers(const TrackedTable &t, const QString &identity)
{
    const QString who = u"strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), suite_history_who(), "
                        "suite_history_place()"_s;
    const auto trigger = [&](const QString &event, const QString &row, const QChar action, bool withOld, bool withNew,
                             const QString &where) -> QString {
        // The lower-case event ends the trigger's name, and createHistoryTriggers() builds the
        // same name to drop it. A mode of 2 or more stops the trigger before it does anything.
        return u"CREATE TRIGGER "_s + quoted(u"_history_"_s + t.table + u'_' + event.toLower()) + u" AFTER "_s + event
            + u" ON "_s + quoted(t.table) + u" FOR EACH ROW WHEN suite_history_mode() < 2 BEGIN "_s + kInsertInto
            + u"SELECT "_s + literal(t.table) + u", "_s + row + u'.' + identity + u", "_s + ownerOf(t, row, identity)
            + u", c, o, n, "_s + who + u", '"_s + action + u"', suite_history_mode() FROM ("_s
            + sqliteValues(t, withOld, withNew) + u") WHERE "_s + where + u"; END"_s;
    };
    // Empty fields of a new or deleted row are left out: a row with ten tracked columns of which
    // three are filled gives three history rows. IS NOT compares NULL like a value, so filling or
    // clearing a field is recorded as a change.
    return {
        trigger(u"INSERT"_s, u"NEW"_s, u'I', false, true, u"n IS NOT NULL"_s),
        // Letter case counts as a change, whatever the column compares by.
        trigger(u"UPDATE"_s, u"NEW"_s, u'U', true, true, u"o IS NOT n COLLATE BINARY"_s),
        trigger(u"DELETE"_s, u"OLD"_s, u'D', true, false, u"o IS NOT NULL"_s),
    };
}

// One function per table serves the three events and branches on TG_OP. Running the statements
// again is possible because the function is replaced and the trigger dropped before it is created.
QStringList postgresTriggers(const TrackedTable &t)
{
    const QString name = quoted(u"_history_"_s + t.table);
    const auto values = [&](bool withOld, bool withNew) -> QString {
        QStringList rows;
        // The casts bring columns of different types to text, since a column of a VALUES list can
        // have only one type.
        for (const QString &c : t.columns)
            rows << u'(' + literal(c) + u", "_s + (withOld ? u"OLD."_s + quoted(c) + u"::text"_s : u"NULL::text"_s)
                    + u", "_s + (withNew ? u"NEW."_s + quoted(c) + u"::text"_s : u"NULL::text"_s) + u')';
        return u"(VALUES "_s + rows.join(u", "_s) + u") AS v(c, o, n)"_s;
    };
    // localtimestamp is the start of the transaction, so changes stored together carry the same
    // time. The workstation is the suite's own setting, or else the application name, or else the
    // client's address; NULLIF makes an empty setting count as missing.
    const QString common = u"to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'), current_user::text, "
                           "COALESCE(NULLIF(current_setting('suite.workstation', true), ''), "
                           "NULLIF(current_setting('application_name', true), ''), host(inet_client_addr())), "_s;
    const auto insert
        = [&](const QString &row, QChar action, bool withOld, bool withNew, const QString &where) -> QString {
        return kInsertInto + u"SELECT "_s + literal(t.table) + u", "_s + row + u".\"_rid\", "_s
            + ownerOf(t, row, quoted(kRowIdColumn)) + u", c, o, n, "_s + common + u'\'' + action + u"', mode FROM "_s
            + values(withOld, withNew) + u" WHERE "_s + where + u';';
    };
    // The mode setting is read with true as second argument, which gives NULL instead of an error
    // where it was never set; that counts as 0, so such a session is recorded. An AFTER trigger's
    // result is ignored, hence RETURN NULL.
    return {
        u"CREATE OR REPLACE FUNCTION "_s + name
            + u"() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE mode integer := "
              "COALESCE(NULLIF(current_setting('suite.history_mode', true), '')::integer, 0); BEGIN "
              "IF mode >= 2 THEN RETURN NULL; END IF; "
              "IF TG_OP = 'INSERT' THEN "_s
            + insert(u"NEW"_s, u'I', false, true, u"n IS NOT NULL"_s) + u" ELSIF TG_OP = 'UPDATE' THEN "_s
            + insert(u"NEW"_s, u'U', true, true, u"o IS DISTINCT FROM n"_s) + u" ELSE "_s
            + insert(u"OLD"_s, u'D', true, false, u"o IS NOT NULL"_s) + u" END IF; RETURN NULL; END $$"_s,
        u"DROP TRIGGER IF EXISTS "_s + name + u" ON "_s + quoted(t.table),
        u"CREATE TRIGGER "_s + name + u" AFTER INSERT OR UPDATE OR DELETE ON "_s + quoted(t.table)
            + u" FOR EACH ROW EXECUTE FUNCTION "_s + name + u"()"_s,
    };
}

// The pointer leads into the caller's list and is good only as long as that list is unchanged.
const TrackedTable *trackedTable(const QList<TrackedTable> &tables, const QString &name)
{
    for (const TrackedTable &t : tables) {
        if (t.table.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool failWith(DbError *out, const DbError &e)
{
    if (out)
        *out = e;
    return false;
}

} // namespace

// Stops at the first statement that fails and opens no transaction of its own, so the statements
// before it are undone only if the caller has one open.
bool createHistoryTriggers(Database &db, const QList<TrackedTable> &tables, DbError *error)
{
    for (const TrackedTable &t : tables) {
        // A file may lack a table its program makes only when a window needs it.
        if (!db.hasTable(t.table))
            continue;
        QStringList statements;
        if (db.dialect().isServer()) {
            statements = postgresTriggers(t);
        } else {
            for (const QString &event : {u"insert"_s, u"update"_s, u"delete"_s})
                statements << u"DROP TRIGGER IF EXISTS "_s + quoted(u"_history_"_s + t.table + u'_' + event);
            statements << sqliteTriggers(t, identityOf(db, t.table));
        }
        for (const QString &s : statements) {
            // exec() gives an optional count, and the test asks whether there is one: a statement
            // that touched 0 rows is still a success.
            if (!db.exec(s, {}, error))
                return false;
        }
    }
    return true;
}

// The table list is captured by value, so the migration can run after the caller's list is gone.
// The steps are joined by && and stop at the first failure, with the table made before the indexes
// and triggers that refer to it.
Migration historyMigration(int version, const QList<TrackedTable> &tables)
{
    return {.version = version,
            .summary = u"a change history of every record, kept by the store"_s,
            .apply = [tables](Database &db, DbError *error) {
                // The window reads one record's changes newest first; putting
                // back and pruning read one row's.
                return createTable(db, historyTableDef(), error)
                    && db.exec(u"CREATE INDEX IF NOT EXISTS \"_history_by_owner\" ON \"_history\" "
                               "(\"owner\", \"_rid\")"_s,
                               {}, error)
                    && db.exec(u"CREATE INDEX IF NOT EXISTS \"_history_by_row\" ON \"_history\" "
                               "(\"table_name\", \"row_key\", \"_rid\")"_s,
                               {}, error)
                    && createHistoryTriggers(db, tables, error);
            }};
}

QString historyUser()
{
    // getpwuid() returns storage that later calls may overwrite, so the name is copied at once.
    // The effective user counts, and USER is asked only when the system has no entry for it.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString historyWorkstation()
{
    return QSysInfo::machineHostName();
}

// Returns the mode that was in force, for the caller to restore, or nothing when reading or
// switching failed.
std::optional<HistoryMode> setHistoryMode(Database &db, HistoryMode mode, DbError *error)
{
    const int value = int(mode);
    QVariant previous;
    if (db.isServer()) {
        // The old mode has to be read before set_config() overwrites it. Its last argument, false,
        // makes the new value last for the session and not just for the current transaction.
        previous
            = db.scalar(u"SELECT COALESCE(NULLIF(current_setting('suite.history_mode', true), ''), '0')"_s, {}, error);
        if (!previous.isValid()
            || !db.scalar(u"SELECT set_config('suite.history_mode', ?, false)"_s, {QString::number(value)}, error)
                    .isValid())
            return std::nullopt;
    } else {
        // One call does both here: it sets the new mode, and its result is taken as the previous
        // one.
        previous = db.scalar(u"SELECT suite_history_set_mode(?)"_s, {value}, error);
        if (!previous.isValid())
            return std::nullopt;
    }
    return HistoryMode(previous.toInt());
}

// If the switch fails, m_previous stays empty: the scope then runs in the mode it found, and the
// destructor has nothing to restore.
HistoryMark::HistoryMark(Database &db, HistoryMode mode) : m_db(db), m_previous(setHistoryMode(db, mode))
{
}

// Restores the earlier mode and not a fixed one, so nested marks unwind correctly. A failure has
// no way out of a destructor and is dropped.
HistoryMark::~HistoryMark()
{
    if (m_previous)
        (void)setHistoryMode(m_db, *m_previous);
}

QList<HistoryEntry> readHistory(Database &db, const QStringList &tables, const QVariant &owner,
                                const HistoryFilter &filter, DbError *error)
{
    QList<HistoryEntry> out;
    // Returns early because PostgreSQL does not accept an empty IN () list.
    if (tables.isEmpty())
        return out;
    QString sql = u"SELECT \"_rid\", \"table_name\", \"row_key\", \"owner\", \"column_name\", \"old_value\", "
                  "\"new_value\", \"changed_at\", \"changed_by\", \"workstation\", \"action\", \"program_made\" "
                  "FROM \"_history\" WHERE \"owner\" = ? AND \"table_name\" IN ("_s;
    QVariantList params{owner};
    // The placeholders are bound by position, so a parameter must be added in the same order as
    // its question mark: owner, tables, dates, then the column filter.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        sql += i ? u", ?"_s : u"?"_s;
        params << tables.at(i);
    }
    sql += u')';
    if (filter.from.isValid()) {
        sql += u" AND \"changed_at\" >= ?"_s;
        params << filter.from.toString(u"yyyy-MM-dd"_s);
    }
    if (filter.to.isValid()) {
        // The upper bound is the start of the next day, so the last day counts in full: with to =
        // 2024-05-31, a change at 23:59:59 is below 2024-06-01 and is listed.
        sql += u" AND \"changed_at\" < ?"_s;
        params << filter.to.addDays(1).toString(u"yyyy-MM-dd"_s);
    }
    if (!filter.column.isEmpty()) {
        // The table is needed as well, since two of the listed tables may have a column of the
        // same name.
        sql += u" AND \"table_name\" = ? AND \"column_name\" = ?"_s;
        params << filter.table << filter.column;
    }
    // Ordered by _rid because changed_at has only whole seconds, and the rows of one change share
    // the same time.
    sql += u" ORDER BY \"_rid\" DESC"_s;
    DbError e;
    const RowSet rows = db.query(sql, params, &e);
    if (e.kind != DbError::Kind::None) {
        // The list returned is empty here just as it is for a record without changes; only *error
        // tells the two apart.
        failWith(error, e);
        return out;
    }
    out.reserve(rows.count());
    for (int i = 0; i < rows.count(); ++i) {
        const QVariantList &r = rows.row(i);
        HistoryEntry h;
        // The positions follow the column order of the SELECT above and must change with it.
        h.id = r.at(0).toLongLong();
        h.table = r.at(1).toString();
        h.rowKey = r.at(2).toLongLong();
        h.owner = r.at(3);
        h.column = r.at(4).toString();
        h.oldValue = r.at(5);
        h.newValue = r.at(6);
        h.changedAt = r.at(7).toString();
        h.changedBy = r.at(8).toString();
        h.workstation = r.at(9).toString();
        const QString action = r.at(10).toString();
        h.action = action.isEmpty() ? QChar() : action.at(0);
        h.programMade = r.at(11).toInt() == int(HistoryMode::ByProgram);
        out << h;
    }
    return out;
}

// The UPDATE fires the table's own trigger, so unless the mode turns recording off, putting a
// value back becomes a new history entry and can itself be put back.
bool putBack(Database &db, const HistoryEntry &entry, const QList<TrackedTable> &tables, DbError *error)
{
    // The names come from the history rows: only those the history records
    // are written to.
    const TrackedTable *t = trackedTable(tables, entry.table);
    // Table and column names go into the SQL as text and cannot be bound, so they must first be
    // found in the tracked list. The table is matched without regard to case, the column exactly.
    if (!t || !t->columns.contains(entry.column))
        return failWith(error,
                        DbError::make(DbError::Kind::Other,
                                      u"The history does not record %1.%2."_s.arg(entry.table, entry.column)));
    const std::optional<int> changed = db.exec(u"UPDATE "_s + quoted(t->table) + u" SET "_s + quoted(entry.column)
                                                   + u" = ? WHERE "_s + identityOf(db, t->table) + u" = ?"_s,
                                               {entry.oldValue, entry.rowKey}, error);
    if (!changed)
        return false;
    // Both engines count matched rows even when the value stays the same, so 0 means that no row
    // has this identity any more.
    if (*changed == 0)
        return failWith(error, DbError::make(DbError::Kind::Other, u"The row no longer exists."_s));
    return true;
}

// With 2 years and today 2024-05-10, entries before 2022-05-10 go and those of that day stay. Zero
// or a negative number deletes nothing and reports 0 rows.
std::optional<int> pruneHistory(Database &db, int years, QDate today, DbError *error)
{
    if (years <= 0)
        return 0;
    return db.exec(u"DELETE FROM \"_history\" WHERE \"changed_at\" < ?"_s,
                   {today.addYears(-years).toString(u"yyyy-MM-dd"_s)}, error);
}

void keepHistoryAsSet(Database &db, const SettingsStore &settings, QDate today)
{
    // A missing setting or one that is no number becomes 0, so the history is then kept without
    // limit.
    const int years = settings.value(u"History"_s, u"Years"_s).trimmed().toInt();
    if (years <= 0)
        return;
    DbError e;
    // A failure is only logged and the caller is not told; the old entries stay until a later call
    // removes them.
    if (!pruneHistory(db, years, today, &e))
        qWarning("The change history could not be pruned: %s", qUtf8Printable(e.message));
}

// Removes the rows but not the triggers, so recording goes on with the next change.
std::optional<int> emptyHistory(Database &db, DbError *error)
{
    return db.exec(u"DELETE FROM \"_history\""_s, {}, error);
}

} // namespace platform
