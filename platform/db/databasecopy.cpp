/*
 * Copies a whole database into another, possibly between SQLite and PostgreSQL, and proves the
 * result by reading it back. copyDatabase() first compares versions and checks the target, then
 * opens one transaction on the target that covers everything it writes. For each table,
 * planTable() settles the columns and the reading order, copyTable() moves batches from a
 * BatchReader into multi-row inserts while hashing them, and resetIdentity() moves the identity
 * counter. Once all tables are written, verifyTable() reads them back with the same TablePlan,
 * whose column order makes both hashes comparable. A failure on the way returns early, and the
 * transaction's destructor then rolls the target back.
 */
#include "platform/db/databasecopy.h"

#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/history.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/sqldialect.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// Most engines take at most a few tens of thousands of values per
// statement (SQLite 32766, PostgreSQL 65535).
constexpr qsizetype kValuesPerStatement = 30000;

// Decides by the Qt driver name, such as "QPSQL". The callers here treat a connection on any other
// driver as SQLite and read sqlite_master.
bool isPostgres(const Database &db)
{
    return db.connection().driverName().contains(u"PSQL"_s, Qt::CaseInsensitive);
}

// The result is false whatever the error, so that a function returning bool can report and leave
// in one statement. Callers that return an optional ignore it and return nullopt themselves.
bool failWith(DbError *out, const DbError &e)
{
    if (out)
        *out = e;
    return false;
}

// Takes the result by value and keeps its list of tables, so a failed copy still shows which
// tables had been written before the error, although the rollback removes their rows from the
// target.
CopyResult failed(CopyResult result, const DbError &e)
{
    result.ok = false;
    result.error = e;
    return result;
}

// A declared type as the other engine creates it. Our own types come back as
// their kind; anything else by the usual words.
ColumnType kindOfDeclared(const QString &declared)
{
    // The order of the tests matters, because they look for parts of words: "datetime" also
    // contains "date" and "time", and "timestamp" contains "time", so the longer words come first.
    // For example "timestamp without time zone" gives DateTime, "bigint" gives Integer, "double
    // precision" gives Real, and "varchar(80)" matches nothing and falls through to Text.
    const QString t = declared.toLower();
    if (t.contains(u"currency"_s))
        return ColumnType::Currency;
    if (t.contains(u"longtext"_s) || t.contains(u"memo"_s))
        return ColumnType::Memo;
    if (t.contains(u"datetime"_s) || t.contains(u"timestamp"_s))
        return ColumnType::DateTime;
    if (t.contains(u"date"_s))
        return ColumnType::Date;
    if (t.contains(u"time"_s))
        return ColumnType::Time;
    if (t.contains(u"bool"_s))
        return ColumnType::Bool;
    if (t.contains(u"int"_s))
        return ColumnType::Integer;
    if (t.contains(u"real"_s) || t.contains(u"double"_s) || t.contains(u"float"_s) || t.contains(u"numeric"_s))
        return ColumnType::Real;
    if (t.contains(u"blob"_s) || t.contains(u"bytea"_s) || t.contains(u"binary"_s))
        return ColumnType::Binary;
    return ColumnType::Text;
}

// One value in a form both engines give alike: a whole number however it
// is typed, a day, hour or moment in the stored text forms, a yes/no as 0/1.
void addToChecksum(QCryptographicHash &hash, const QVariant &v)
{
    // A null gets a mark of its own without a length, so it cannot be taken for an empty string,
    // which is hashed as "0:".
    if (v.isNull()) {
        hash.addData(QByteArrayView("N;"));
        return;
    }
    QByteArray text;
    // The type itself is not hashed, only the text, because one engine may return a value typed
    // where the other returns a plain number or a string. A true from PostgreSQL and a 1 from
    // SQLite both end up as "1:1".
    switch (v.typeId()) {
    case QMetaType::Bool: text = v.toBool() ? "1" : "0"; break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: text = QByteArray::number(v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A whole number held as a double is written like an integer, so 3.0 and 3 hash alike.
        // Below 1e15 the conversion to qint64 is exact; the finite test keeps infinities and NaN
        // away from it. Other values get 17 significant digits, enough to tell any two different
        // doubles apart.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            text = QByteArray::number(qint64(d));
        else
            text = QByteArray::number(d, 'g', 17);
        break;
    }
    case QMetaType::QDate: text = v.toDate().toString(dates::kStoredDate).toUtf8(); break;
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // Milliseconds are written only when there are some, so that a typed 08:30 gives
        // "08:30:00", the same text as a column that holds the time as a string without them.
        text = t.toString(t.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s).toUtf8();
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        text = t.toString(t.time().msec() ? dates::kStoredDateTime + u".zzz"_s : dates::kStoredDateTime).toUtf8();
        break;
    }
    case QMetaType::QByteArray: text = v.toByteArray(); break;
    default: text = v.toString().toUtf8(); break;
    }
    // The length in front keeps neighbouring values apart: "ab" followed by "c" is hashed as
    // "2:ab1:c", while "a" followed by "bc" is "1:a2:bc". Without it both would be "abc", and text
    // that slipped from one column into the next would go unnoticed.
    hash.addData(QByteArray(QByteArray::number(text.size()) + ':'));
    hash.addData(text);
}

// A table the engine keeps for itself beside a full-text index: the target
// builds its own index from the copied rows.
struct SourceTables {
    QStringList tables; // base tables, the engine's index tables excepted
};

std::optional<SourceTables> sourceTables(Database &db, DbError *error)
{
    SourceTables out;
    DbError e;
    if (isPostgres(db)) {
        const RowSet rs = db.query(u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"_s,
                                   {}, &e);
        if (e) {
            failWith(error, e);
            return std::nullopt;
        }
        for (int i = 0; i < rs.count(); ++i) {
            // The server keeps the schema's version in a table of its own;
            // the target has its own after creating the schema.
            const QString name = rs.row(i).at(0).toString();
            if (name != u"_schema_version"_s)
                out.tables << name;
        }
        return out;
    }
    // The underscore is a wildcard in LIKE, hence the ESCAPE: without it a table named "sqlitex1"
    // would be skipped as one of the engine's own.
    const RowSet rs = db.query(u"SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"_s,
                               {}, &e);
    if (e) {
        failWith(error, e);
        return std::nullopt;
    }
    // The virtual tables are gathered in a pass of their own, because the next loop must know all
    // of them before it can judge any name, wherever the index tables stand in the list.
    QStringList virtualTables;
    for (int i = 0; i < rs.count(); ++i) {
        if (rs.row(i).at(1).toString().startsWith(u"CREATE VIRTUAL TABLE"_s, Qt::CaseInsensitive))
            virtualTables << rs.row(i).at(0).toString();
    }
    static const QStringList shadowSuffixes{u"_data"_s,   u"_idx"_s,      u"_content"_s, u"_docsize"_s,
                                            u"_config"_s, u"_segments"_s, u"_segdir"_s,  u"_stat"_s};
    for (int i = 0; i < rs.count(); ++i) {
        const QString name = rs.row(i).at(0).toString();
        // A name is left out when it is a virtual table or exactly a virtual table's name plus one
        // of the suffixes. With a virtual table "notes_fts", "notes_fts_data" is dropped, but an
        // ordinary "notes_data" is still copied.
        const bool derived
            = virtualTables.contains(name)
            || std::any_of(virtualTables.cbegin(), virtualTables.cend(), [&](const QString &vt) {
                   return std::any_of(shadowSuffixes.cbegin(), shadowSuffixes.cend(),
                                      [&](const QString &s) { return name.compare(vt + s, Qt::CaseInsensitive) == 0; });
               });
        if (!derived)
            out.tables << name;
    }
    return out;
}

// The target's spelling of each source column (letter case may differ),
// adding the columns the target lacks.
struct TablePlan {
    QString sourceName;
    QString targetName;
    QStringList sourceColumns; // without the identity
    QStringList targetColumns;
    bool hasIdentity = false; // the source table has kRowIdColumn
    QString sourceOrder; // the identity the source is read in order of
};

// Besides planning, this changes the target: it creates the table or adds columns where they are
// missing. It must therefore run inside the caller's transaction and before copyTable(), which
// inserts into the columns listed here.
std::optional<TablePlan> planTable(Database &source, Database &target, const QString &table, DbError *error)
{
    TablePlan plan;
    plan.sourceName = table;
    plan.targetName = table;
    const auto sourceTypes = source.columnTypes(table);
    // An empty column list is taken to mean that the table does not exist.
    if (sourceTypes.isEmpty()) {
        failWith(error, DbError::make(DbError::Kind::MissingTable, u"no such table: "_s + table));
        return std::nullopt;
    }
    QList<std::pair<QString, QString>> dataColumns;
    for (const auto &column : sourceTypes) {
        if (column.first.compare(kRowIdColumn, Qt::CaseInsensitive) == 0)
            plan.hasIdentity = true;
        else
            dataColumns << column;
    }
    // The text goes into the SELECT, WHERE and ORDER BY of BatchReader as it stands, so the hidden
    // column is quoted here already. A table without that column is read in the order of the
    // engine's own row identity; if the dialect names none, there is no stable order to read in
    // batches and the copy is refused.
    plan.sourceOrder = plan.hasIdentity ? quoted(kRowIdColumn) : source.dialect().engineRowIdentity();
    if (plan.sourceOrder.isEmpty()) {
        failWith(error,
                 DbError::make(DbError::Kind::Other,
                               u"The table %1 has no row identity to copy it in order by."_s.arg(table)));
        return std::nullopt;
    }

    if (!target.hasTable(table)) {
        QStringList defs{target.dialect().identityColumnDefinition()};
        for (const auto &[name, type] : dataColumns)
            defs << quoted(name) + u' ' + target.dialect().declaredType(kindOfDeclared(type));
        if (!target.exec(u"CREATE TABLE "_s + quoted(table) + u" ("_s + defs.join(u", "_s) + u')', {}, error))
            return std::nullopt;
    }
    // Read after the CREATE TABLE above, so that a table just created shows its columns here and
    // only a table that existed before can need an ALTER TABLE.
    const QStringList have = target.columnsOf(table);
    for (const auto &[name, type] : dataColumns) {
        const auto found = std::find_if(have.cbegin(), have.cend(),
                                        [&](const QString &c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
        QString targetName = name;
        if (found != have.cend()) {
            targetName = *found;
        } else if (!target.exec(u"ALTER TABLE "_s + quoted(table) + u" ADD COLUMN "_s + quoted(name) + u' '
                                    + target.dialect().declaredType(kindOfDeclared(type)),
                                {}, error)) {
            return std::nullopt;
        }
        // Both lists grow together, so position i names the same column on both sides. The inserts
        // and the two checksums depend on this pairing, even where the spelling differs, as with
        // "Name" and "name".
        plan.sourceColumns << name;
        plan.targetColumns << targetName;
    }
    return plan;
}

QString columnList(const QStringList &columns)
{
    QStringList q;
    q.reserve(columns.size());
    for (const QString &c : columns)
        q << quoted(c);
    return q.join(u", "_s);
}

// The rows of a table in identity order, a batch at a time; each batch's
// first value is the identity it is ordered by.
class BatchReader {
public:
    // Builds two statements: one for the first batch without a lower bound, so that no smallest
    // identity has to be assumed (negative ones are read too), and one that continues after the
    // last identity seen. The order expression must be unique in the table, as rows sharing a
    // value across a batch's edge would be skipped.
    BatchReader(Database &db, const QString &table, const QString &order, const QStringList &columns, qint64 batch)
        : m_db(db), m_batch(batch)
    {
        QString select = order;
        if (!columns.isEmpty())
            select += u", "_s + columnList(columns);
        m_sql = u"SELECT "_s + select + u" FROM "_s + quoted(table) + u" WHERE "_s + order + u" > ? ORDER BY "_s + order
            + u" LIMIT "_s + QString::number(batch);
        m_first = u"SELECT "_s + select + u" FROM "_s + quoted(table) + u" ORDER BY "_s + order + u" LIMIT "_s
            + QString::number(batch);
    }

    // The next batch; empty at the end, nullopt on failure.
    std::optional<RowSet> next(DbError *error)
    {
        DbError e;
        // Continuing by identity instead of by offset spares the engine from walking over the rows
        // already read, and gaps do no harm. With 500 rows a batch and identities 1 to 1200, the
        // reads start at the beginning, after 500, after 1000 and after 1200; the last is empty
        // and ends the caller's loop.
        RowSet rs = m_started ? m_db.query(m_sql, {m_last}, &e) : m_db.query(m_first, {}, &e);
        m_started = true;
        if (e) {
            failWith(error, e);
            return std::nullopt;
        }
        if (rs.count() > 0)
            m_last = rs.row(rs.count() - 1).at(0);
        return rs;
    }

private:
    Database &m_db;
    qint64 m_batch;
    QString m_sql;
    QString m_first;
    QVariant m_last;
    bool m_started = false;
};

std::optional<qint64> countRows(Database &db, const QString &table, DbError *error)
{
    DbError e;
    const QVariant n = db.scalar(u"SELECT count(*) FROM "_s + quoted(table), {}, &e);
    if (e || !n.isValid()) {
        failWith(error, e ? e : DbError::make(DbError::Kind::Other, u"The rows of %1 cannot be counted."_s.arg(table)));
        return std::nullopt;
    }
    return n.toLongLong();
}

bool copyTable(Database &source, Database &target, const TablePlan &plan, const CopyOptions &options,
               CopiedTable *copied, DbError *error)
{
    // Counted before reading and later compared with the target's count. If another connection
    // adds a row to the source in between and the reader picks it up, the counts differ and
    // verifyTable() fails the copy.
    const auto total = countRows(source, plan.sourceName, error);
    if (!total)
        return false;
    copied->name = plan.targetName;
    copied->sourceRows = *total;
    if (options.progress)
        options.progress(plan.targetName, 0, *total);

    QStringList insertColumns = plan.targetColumns;
    if (plan.hasIdentity)
        insertColumns.prepend(kRowIdColumn);
    const qsizetype perRow = qMax<qsizetype>(1, insertColumns.size());
    // Keeps a statement within both the batch size and the limit on bound values, but never below
    // one row. With 20 data columns and the identity, 30000 / 21 allows 1428 rows, so a batch of
    // 500 goes out whole; with 101 values a row only 297 fit, and the batch is sent as 297 and 203
    // rows.
    const qint64 rowsPerStatement = qMax<qint64>(1, qMin<qint64>(options.batchRows, kValuesPerStatement / perRow));
    // The identity is copied as it is: the engine would otherwise number the
    // rows itself, and PostgreSQL's always-numbered columns need telling.
    const QString overriding
        = plan.hasIdentity && target.dialect().identityColumnDefinition().contains(u"ALWAYS"_s, Qt::CaseInsensitive)
        ? u" OVERRIDING SYSTEM VALUE"_s
        : QString();
    QString rowMarks = u"("_s;
    for (qsizetype i = 0; i < insertColumns.size(); ++i)
        rowMarks += (i ? u", ?"_s : u"?"_s);
    rowMarks += u')';
    // The text depends only on the number of rows, so equal-sized chunks of a table produce the
    // same statement, which Database keeps prepared and reuses.
    auto insertFor = [&](qint64 rows) -> QString {
        QStringList marks;
        marks.reserve(rows);
        for (qint64 i = 0; i < rows; ++i)
            marks << rowMarks;
        return u"INSERT INTO "_s + quoted(plan.targetName) + u" ("_s + columnList(insertColumns) + u')' + overriding
            + u" VALUES "_s + marks.join(u", "_s);
    };

    QCryptographicHash sourceHash(QCryptographicHash::Sha1);
    BatchReader reader(source, plan.sourceName, plan.sourceOrder, plan.sourceColumns, options.batchRows);
    qint64 done = 0;
    for (;;) {
        const std::optional<RowSet> batch = reader.next(error);
        if (!batch)
            return false;
        if (batch->count() == 0)
            break;
        for (qint64 start = 0; start < batch->count(); start += rowsPerStatement) {
            const qint64 rows = qMin<qint64>(rowsPerStatement, batch->count() - start);
            QVariantList values;
            values.reserve(rows * perRow);
            for (qint64 r = start; r < start + rows; ++r) {
                // Field 0 is the order; with an identity it is also the first value.
                const int from = plan.hasIdentity ? 0 : 1;
                for (int c = from; c <= plan.sourceColumns.size(); ++c)
                    values << batch->row(int(r)).at(c);
                // The identity in field 0 is not hashed; it counts only through the order it gives
                // the rows. A source without the hidden column can thus be compared as well,
                // provided the target numbers its new rows in the order they are inserted here.
                for (int c = 1; c <= plan.sourceColumns.size(); ++c)
                    addToChecksum(sourceHash, batch->row(int(r)).at(c));
            }
            if (!target.exec(insertFor(rows), values, error))
                return false;
        }
        done += batch->count();
        // The total was counted before the reading began, so it is raised when more rows than that
        // turn up; the reported progress then does not pass its own total.
        if (options.progress)
            options.progress(plan.targetName, done, qMax(done, *total));
    }
    copied->sourceChecksum = sourceHash.result().toHex();
    return true;
}

// Reads the copy back, as the program will see it.
bool verifyTable(Database &target, const TablePlan &plan, const CopyOptions &options, CopiedTable *copied,
                 DbError *error)
{
    const auto rows = countRows(target, plan.targetName, error);
    if (!rows)
        return false;
    copied->targetRows = *rows;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The target is read by the hidden identity even if the source was read by the engine's own,
    // and with the target's spelling of the columns in the plan's order. That is the sequence in
    // which copyTable() fed the source hash.
    BatchReader reader(target, plan.targetName, quoted(kRowIdColumn), plan.targetColumns, options.batchRows);
    for (;;) {
        const std::optional<RowSet> batch = reader.next(error);
        if (!batch)
            return false;
        if (batch->count() == 0)
            break;
        for (int r = 0; r < batch->count(); ++r) {
            for (int c = 1; c <= plan.targetColumns.size(); ++c)
                addToChecksum(hash, batch->row(r).at(c));
        }
    }
    copied->targetChecksum = hash.result().toHex();
    if (copied->verified())
        return true;
    return failWith(
        error,
        DbError::make(DbError::Kind::Other,
                      copied->sourceRows != copied->targetRows
                          ? u"The copy of %1 holds %2 rows; the source holds %3."_s.arg(plan.targetName)
                                .arg(copied->targetRows)
                                .arg(copied->sourceRows)
                          : u"The copy of %1 differs from the source in its values."_s.arg(plan.targetName)));
}

} // namespace

qint64 CopyResult::totalRows() const
{
    // Adds up the rows counted in the source, for the tables that reached the result; after a
    // failure this may be only part of the database.
    qint64 n = 0;
    for (const CopiedTable &t : tables)
        n += t.sourceRows;
    return n;
}

// Views are included, unlike in sourceTables(), so a target that holds nothing but a view counts
// as not empty. On failure the list is empty too, so only the error tells a failed read from an
// empty database.
QStringList userTables(Database &db, DbError *error)
{
    DbError e;
    const RowSet rs = isPostgres(db)
        ? db.query(u"SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                   "ORDER BY table_name"_s,
                   {}, &e)
        : db.query(u"SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"_s,
                   {}, &e);
    if (e) {
        failWith(error, e);
        return {};
    }
    QStringList names;
    for (int i = 0; i < rs.count(); ++i)
        names << rs.row(i).at(0).toString();
    return names;
}

// The false passed to setval makes the next identity the given value itself instead of the one
// after it: with 41 as the largest, the counter is set to 42 and the next row gets 42. The table
// name is bound in quoted form because pg_get_serial_sequence reads it as an identifier and would
// fold capitals to lower case, whereas it takes the column name literally.
bool resetIdentity(Database &db, const QString &table, DbError *error)
{
    if (!isPostgres(db))
        return true;
    // The counter's next value is one above the largest identity (1 for an
    // empty table).
    return db
        .scalar(u"SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX("_s + quoted(kRowIdColumn)
                    + u"), 0) + 1, false) FROM "_s + quoted(table),
                {quoted(table), kRowIdColumn}, error)
        .isValid();
}

CopyResult copyDatabase(Database &source, Database &target, const SchemaDef &schema, const CopyOptions &options)
{
    CopyResult result;
    DbError e;
    const std::optional<int> version = storedVersion(source, &e);
    if (!version)
        return failed(result, e);
    // Versions must match exactly, as the rows are copied without being migrated. A source newer
    // than the schema gets an error kind of its own, so that the caller can tell it from one that
    // is too old.
    if (*version != schema.version())
        return failed(result,
                      DbError::make(*version > schema.version() ? DbError::Kind::NewerVersion : DbError::Kind::Other,
                                    u"The source is of version %1; the copy needs version %2."_s.arg(*version).arg(
                                        schema.version())));
    const std::optional<SourceTables> tables = sourceTables(source, &e);
    if (!tables)
        return failed(result, e);

    if (options.target == CopyTarget::EmptyDatabase) {
        const QStringList present = userTables(target, &e);
        // The error is looked at before the list, because a failed read also gives an empty list
        // and would pass for an empty target.
        if (e)
            return failed(result, e);
        if (!present.isEmpty())
            return failed(result,
                          DbError::make(DbError::Kind::Other,
                                        u"The target database is not empty: it holds %1 table(s), among them %2."_s
                                            .arg(present.size())
                                            .arg(present.first())));
    } else {
        if (!verifySchema(target, schema, &e))
            return failed(result, e);
        const std::optional<int> targetVersion = storedVersion(target, &e);
        if (!targetVersion)
            return failed(result, e);
        if (*targetVersion != schema.version())
            return failed(result,
                          DbError::make(DbError::Kind::Other,
                                        u"The target is of version %1; the copy needs version %2."_s.arg(*targetVersion)
                                            .arg(schema.version())));
    }

    // The checks above only look at the databases; what is written from here on belongs to this
    // unit. Each early return below relies on its destructor to undo the new schema, the deletions
    // and the rows copied so far.
    Transaction tx(target);
    if (!tx.isActive())
        return failed(result, target.lastError());
    // The rows come with their history, which is copied as it is.
    const HistoryMark quiet(target, HistoryMode::Off);
    if (options.target == CopyTarget::EmptyDatabase) {
        if (!createSchema(target, schema, &e))
            return failed(result, e);
    } else {
        // Dependents before the rows they hang on, so that the cascade rules
        // find nothing left to do.
        for (auto it = schema.tables.crbegin(); it != schema.tables.crend(); ++it) {
            if (!target.exec(u"DELETE FROM "_s + quoted(it->name), {}, &e))
                return failed(result, e);
        }
        if (target.hasTable(kHistoryTable) && !target.exec(u"DELETE FROM "_s + quoted(kHistoryTable), {}, &e))
            return failed(result, e);
    }

    // The schema's tables in its order, then whatever else the source keeps.
    QStringList order;
    // Holds lower-case names, as the schema and the source may spell a table differently. Without
    // it the second loop would append the schema's tables again and their rows would be inserted
    // twice.
    QSet<QString> seen;
    for (const TableDef &t : schema.tables) {
        const auto found = std::find_if(tables->tables.cbegin(), tables->tables.cend(),
                                        [&](const QString &n) { return n.compare(t.name, Qt::CaseInsensitive) == 0; });
        if (found == tables->tables.cend())
            return failed(result, DbError::make(DbError::Kind::MissingTable, u"no such table: "_s + t.name));
        // The source's own spelling is kept, since planTable() uses it to read the source.
        // Following the schema's order puts rows in before those that depend on them, the reverse
        // of the deletion above.
        order << *found;
        seen.insert(found->toLower());
    }
    for (const QString &t : tables->tables) {
        if (!seen.contains(t.toLower()))
            order << t;
    }

    QList<TablePlan> plans;
    for (const QString &t : std::as_const(order)) {
        const std::optional<TablePlan> plan = planTable(source, target, t, &e);
        if (!plan)
            return failed(result, e);
        plans << *plan;
        CopiedTable copied;
        if (!copyTable(source, target, *plan, options, &copied, &e))
            return failed(result, e);
        if (!resetIdentity(target, plan->targetName, &e))
            return failed(result, e);
        result.tables << copied;
    }
    // Verification waits until every table is written, so that a change which filling a later
    // table makes to an earlier one is noticed as well. Each round of the loop above appends one
    // entry to both lists or returns, so index i is the same table in plans and in result.tables.
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (!verifyTable(target, plans.at(i), options, &result.tables[i], &e))
            return failed(result, e);
    }
    // Success is reported only after the commit; if that fails, the result is a failure even
    // though every table was verified.
    if (!tx.commit(&e))
        return failed(result, e);
    result.ok = true;
    return result;
}

} // namespace platform
