/*
 * Converts the tables of an old database, read through a LegacySource, into a new database file.
 * importLegacy builds that file under a scratch name beside the target, has an Importer fill it,
 * upgrades it when a schema is given and moves it into place last, so a failure before the move
 * leaves an existing target untouched. The Importer works from plans that pair old tables with
 * schema tables, in a fixed order: tables, rows, indexes, views and extra statements, commit, then
 * a check of what was stored. Values pass through toStoredValue on the way, and one that does not
 * fit its column ends the import with a message naming the row.
 */
#include "platform/db/jet/legacyimport.h"

#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/dberrortext.h"
#include "platform/db/fileplacement.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/sqldialect.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

const QString kDateTimeFormat = dates::kStoredDateTime;
const QString kDateFormat = dates::kStoredDate;
// Both reads a lone time out of text and writes time columns, so the two directions of
// toStoredValue agree on one spelling.
const QString kTimeFormat = u"HH:mm:ss"_s;

bool isTextKind(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::Memo;
}

// These three kinds share one in-memory form, a QDateTime, which is why toStoredValue can call
// toDateTime() without asking which of them it has.
bool isDateKind(ColumnType type)
{
    return type == ColumnType::Date || type == ColumnType::DateTime || type == ColumnType::Time;
}

// Gives the amount in ten-thousandths, the unit Currency values have throughout this code. "12.5"
// splits into "12" and "5", the fraction is padded to "5000", and the result is 12 * 10000 + 5000
// = 125000. What cannot be held exactly gives nullopt instead of a rounded amount.
std::optional<qint64> parseCurrency(const QString &text)
{
    // Exact decimal parse: sign, whole part, up to four decimals.
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(u'.');
    const QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    // One side of the point may be missing, so ".5" and "5." are amounts, but an empty text, a
    // bare sign or a bare point is not.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Zeros past the fourth decimal carry no value and may go: "1.50000" is accepted as 1.5000,
    // while "1.00001" still has five decimals afterwards and is refused.
    while (fraction.size() > 4 && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 4)
        return std::nullopt;
    fraction = fraction.leftJustified(4, u'0');
    // The sign was taken off above, so only digits may remain. Without this loop toLongLong would
    // accept a second sign, as in "--5"; a second point, which ends up in the fraction, is caught
    // here too.
    for (const QChar c : QString(whole + fraction)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // `ok` stays false when there is no whole part, hence the test for an empty `whole` beside it
    // below. With digits only, a failure here means the number is too large for 64 bits.
    const qint64 units = (whole.isEmpty() ? 0 : whole.toLongLong(&ok));
    if (!whole.isEmpty() && !ok)
        return std::nullopt;
    // Stopping one whole unit short of the limit leaves room for the fraction, at most 9999, so
    // the sum below cannot overflow. The largest whole part accepted is 922337203685476.
    if (units > std::numeric_limits<qint64>::max() / 10000 - 1)
        return std::nullopt;
    const qint64 value = units * 10000 + fraction.toLongLong();
    return negative ? -value : value;
}

// Converts a double only when nothing is lost: 2.0 gives 2, while 2.5, NaN and the infinities give
// nullopt. The bound of 9.0e18 lies below 2^63, about 9.22e18, because casting a double outside
// the range of qint64 is undefined.
std::optional<qint64> wholeNumber(double v)
{
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9.0e18)
        return std::nullopt;
    return qint64(v);
}

// Uses the fewest digits that read back as the same double, so 0.1 is spelled "0.1" and not with
// the tail of its binary approximation.
QString realText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Gives 0 after a failed import, because importLegacy empties the table list then.
qint64 LegacyImportResult::totalRows() const
{
    qint64 total = 0;
    for (const ImportedTable &table : tables)
        total += table.rows;
    return total;
}

// The reverse of parseCurrency, with exactly four decimals: -125000 becomes "-12.5000". The
// remainder is padded on the left, since 10005 has to read "1.0005" and not "1.5".
QString currencyText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Work on the magnitude unsigned, so that the smallest value has one too.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    return (negative ? u"-"_s : QString()) + QString::number(magnitude / 10000) + u'.'
        + QString::number(magnitude % 10000).rightJustified(4, u'0');
}

QString sqlColumnType(ColumnType type)
{
    // The same declarations as a program's own new file, so that a converted
    // file behaves exactly like one the program made.
    return SqlDialect::sqlite().declaredType(type);
}

// Converts one value from the old column's type to the form the new column stores: flags become 0
// or 1, Currency stays in ten-thousandths, and dates and times become text. The outer switch picks
// the target type, the inner one the source type. `ok` must point to a bool, and it alone tells
// failure from success, since a null result can be either a refused value or a null that was there
// before.
QVariant toStoredValue(const QVariant &value, ColumnType from, ColumnType to, bool *ok)
{
    *ok = true;
    // A null fits every type here. In a required column it is the NOT NULL written by createTable
    // that refuses it, when the row is inserted.
    if (value.isNull())
        return {};
    const auto fail = [ok] {
        *ok = false;
        return QVariant();
    };

    switch (to) {
    case ColumnType::Integer:
        switch (from) {
        case ColumnType::Integer: return value.toLongLong();
        case ColumnType::Bool: return qlonglong(value.toBool() ? 1 : 0);
        case ColumnType::Currency:
            // An amount goes into an integer column only if it has no fraction: 30000 (3.0000)
            // becomes 3, while 35000 (3.5000) fails.
            if (value.toLongLong() % 10000 != 0)
                return fail();
            return value.toLongLong() / 10000;
        case ColumnType::Real:
            if (const auto n = wholeNumber(value.toDouble()))
                return qlonglong(*n);
            return fail();
        case ColumnType::Text:
        case ColumnType::Memo: {
            bool parsed = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&parsed);
            return parsed ? QVariant(n) : fail();
        }
        default: return fail();
        }
    case ColumnType::Real:
        switch (from) {
        case ColumnType::Integer:
        case ColumnType::Real: return value.toDouble();
        case ColumnType::Bool: return value.toBool() ? 1.0 : 0.0;
        case ColumnType::Currency: return double(value.toLongLong()) / 10000.0;
        case ColumnType::Text:
        case ColumnType::Memo: {
            bool parsed = false;
            const double d = value.toString().trimmed().toDouble(&parsed);
            return parsed ? QVariant(d) : fail();
        }
        default: return fail();
        }
    case ColumnType::Currency:
        switch (from) {
        case ColumnType::Currency: return value.toLongLong();
        case ColumnType::Integer: {
            const qlonglong n = value.toLongLong();
            // Tested before multiplying, because the product would overflow: 922337203685477 is
            // the largest whole amount that still fits as ten-thousandths.
            if (std::llabs(n) > std::numeric_limits<qint64>::max() / 10000)
                return fail();
            return n * 10000;
        }
        case ColumnType::Real: {
            // Through the shortest decimal spelling, so that 0.1 becomes 1000 exactly.
            if (const auto units = parseCurrency(realText(value.toDouble())))
                return qlonglong(*units);
            return fail();
        }
        case ColumnType::Text:
        case ColumnType::Memo:
            if (const auto units = parseCurrency(value.toString()))
                return qlonglong(*units);
            return fail();
        default: return fail();
        }
    case ColumnType::Text:
    case ColumnType::Memo:
        switch (from) {
        case ColumnType::Text:
        case ColumnType::Memo: return value.toString();
        case ColumnType::Integer: return QString::number(value.toLongLong());
        case ColumnType::Real: return realText(value.toDouble());
        case ColumnType::Currency: return currencyText(value.toLongLong());
        case ColumnType::Bool: return value.toBool() ? u"1"_s : u"0"_s;
        case ColumnType::Date:
        case ColumnType::DateTime:
        // Text gets the full date and time form whichever of the three kinds it came from, so a
        // plain date is written with its midnight.
        case ColumnType::Time: return value.toDateTime().toString(kDateTimeFormat);
        case ColumnType::Binary: return fail();
        }
        return fail();
    case ColumnType::Date:
    case ColumnType::DateTime:
    case ColumnType::Time: {
        QDateTime when;
        if (isDateKind(from)) {
            when = value.toDateTime();
        } else if (isTextKind(from)) {
            const QString text = value.toString().trimmed();
            // The longer form is tried first; the plain date is the fallback and gives midnight of
            // that day.
            for (const QString &format : {kDateTimeFormat, kDateFormat}) {
                when = QDateTime::fromString(text, format);
                if (when.isValid())
                    break;
            }
            if (!when.isValid()) {
                // A lone time is placed on 1899-12-30, the old engine's day zero. The test for
                // time columns below looks for that same day, so "08:30:00" comes out of a time
                // column unchanged.
                const QTime time = QTime::fromString(text, kTimeFormat);
                if (time.isValid())
                    when = QDateTime(QDate(1899, 12, 30), time);
            }
        }
        // Numbers, flags and bytes match neither branch above, so `when` is still invalid and they
        // fail here together with text in none of the three forms.
        if (!when.isValid())
            return fail();
        // A date column keeps a time the old file had, and a time column a
        // day, rather than silently dropping either.
        if (to == ColumnType::Date && when.time() == QTime(0, 0))
            return when.date().toString(kDateFormat);
        if (to == ColumnType::Time && when.date() == QDate(1899, 12, 30))
            return when.time().toString(kTimeFormat);
        // Reached by DateTime columns and by values that do not fit the short forms: a date column
        // holding 14:30 on some day gets the full form, one holding midnight gets the date alone.
        return when.toString(kDateTimeFormat);
    }
    case ColumnType::Bool:
        switch (from) {
        case ColumnType::Bool: return qlonglong(value.toBool() ? 1 : 0);
        case ColumnType::Integer:
        // Whatever is not zero counts as true and is stored as 1, so a -1 in the old file becomes
        // 1 as well.
        case ColumnType::Currency: return qlonglong(value.toLongLong() != 0 ? 1 : 0);
        case ColumnType::Real: return qlonglong(value.toDouble() != 0.0 ? 1 : 0);
        case ColumnType::Text:
        case ColumnType::Memo: {
            const QString text = value.toString().trimmed();
            bool parsed = false;
            // A whole number is tried before the words, with the same rule as for integers: "-1"
            // gives 1 and "0" gives 0. Text that is neither a number nor one of the four words
            // fails, and that includes blank text.
            const qlonglong n = text.toLongLong(&parsed);
            if (parsed)
                return qlonglong(n != 0 ? 1 : 0);
            if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text.compare(u"yes"_s, Qt::CaseInsensitive) == 0)
                return qlonglong(1);
            if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0 || text.compare(u"no"_s, Qt::CaseInsensitive) == 0)
                return qlonglong(0);
            return fail();
        }
        default: return fail();
        }
    case ColumnType::Binary:
        if (from == ColumnType::Binary)
            return value.toByteArray();
        return fail();
    }
    return fail();
}

namespace {

// `required` comes from the schema alone; columns taken over from the old file leave it false.
struct TargetColumn {
    QString name;
    ColumnType type = ColumnType::Text;
    bool required = false;
};

// `columns` holds target names in index order. `baseName` is not the final name: createIndexes
// puts the table name before it and may add a number.
struct TargetIndex {
    QStringList columns;
    bool unique = false;
    QString baseName;
};

// How one source column lands in its target table.
struct ColumnLink {
    // Position in the source table's column list and, equally, in the rows that readRows hands
    // over.
    int sourceIndex = -1;
    QString target;
    ColumnType from = ColumnType::Text;
    ColumnType to = ColumnType::Text;
};

// What is to be made for one target table and where its rows come from. `source` is not owned: it
// points into the list given to makePlans, which must outlive the plan and stay unchanged. run()
// also compares this address to find the plan of a source table, so a copied list would match
// nothing.
struct TablePlan {
    QString name;
    QList<TargetColumn> columns;
    QList<TargetIndex> indexes;
    const LegacyTable *source = nullptr; // null: a schema table the old file lacks
    QList<ColumnLink> links;
};

// Order counts, because an index on (a, b) is a different index from one on (b, a); letter case
// does not.
bool sameColumns(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Carries the old file's indexes whose columns all reach the target table.
void addSourceIndexes(TablePlan &plan, bool uniqueOnly)
{
    // Needs the plan's links, and any indexes the schema asks for, to be in place already: the
    // links translate the column names, and the present indexes decide what is a duplicate. Schema
    // tables pass uniqueOnly, so from the old file they take over uniqueness but no plain indexes.
    for (const LegacyIndex &index : plan.source->indexes) {
        if (uniqueOnly && !index.unique)
            continue;
        QStringList columns;
        for (const QString &column : index.columns) {
            for (const ColumnLink &link : std::as_const(plan.links)) {
                if (plan.source->columns.at(link.sourceIndex).name.compare(column, Qt::CaseInsensitive) == 0) {
                    columns.append(link.target);
                    break;
                }
            }
        }
        // A column without a link was left out of the list, so a shorter list means the index
        // cannot be carried whole. It is dropped, since a unique index on fewer columns would
        // forbid rows the old one allowed.
        if (columns.size() != index.columns.size())
            continue;
        // An existing index covers this one if it has the same columns and is at least as strict.
        // A unique index on (code) makes a plain one on (code) needless, but a plain one does not
        // stand in for a unique one.
        bool covered = false;
        for (const TargetIndex &existing : std::as_const(plan.indexes))
            covered = covered || (sameColumns(existing.columns, columns) && (existing.unique || !index.unique));
        if (!covered)
            plan.indexes.append({columns, index.unique, index.name});
    }
}

// Works in two passes. Schema tables come first, in schema order, each paired with the old table
// of the same name if there is one; the old tables left over are then taken across under their own
// names and types. Without a schema the second pass handles them all. The plans keep pointers into
// `sources`.
QList<TablePlan> makePlans(const QList<LegacyTable> &sources, const SchemaDef *schema)
{
    QList<TablePlan> plans;
    QSet<int> usedSources;
    if (schema) {
        for (const TableDef &def : schema->tables) {
            TablePlan plan;
            plan.name = def.name;
            for (const ColumnDef &column : def.columns) {
                plan.columns.append({column.name, column.type, column.required});
                if (column.unique)
                    plan.indexes.append({{column.name}, true, column.name});
            }
            for (const QStringList &key : def.uniqueKeys)
                plan.indexes.append({key, true, key.join(u'_')});
            for (int s = 0; s < sources.size(); ++s) {
                // Names match regardless of case, and a source table already taken is passed over,
                // so its rows cannot be copied into two targets.
                if (!usedSources.contains(s) && sources.at(s).name.compare(def.name, Qt::CaseInsensitive) == 0) {
                    plan.source = &sources.at(s);
                    usedSources.insert(s);
                    break;
                }
            }
            if (plan.source) {
                const LegacyTable &source = *plan.source;
                for (int c = 0; c < source.columns.size(); ++c) {
                    const LegacyColumn &column = source.columns.at(c);
                    int target = -1;
                    for (int t = 0; t < plan.columns.size(); ++t) {
                        if (plan.columns.at(t).name.compare(column.name, Qt::CaseInsensitive) == 0) {
                            target = t;
                            break;
                        }
                    }
                    if (target < 0) {
                        // A column the program does not know still keeps its values.
                        plan.columns.append({column.name, column.type, false});
                        target = int(plan.columns.size()) - 1;
                    }
                    // Values are converted to the schema's type, not the old file's. For a column
                    // just appended the two are the same.
                    plan.links.append({c, plan.columns.at(target).name, column.type, plan.columns.at(target).type});
                }
                addSourceIndexes(plan, true);
            }
            plans.append(plan);
        }
    }
    for (int s = 0; s < sources.size(); ++s) {
        if (usedSources.contains(s))
            continue;
        const LegacyTable &source = sources.at(s);
        TablePlan plan;
        plan.name = source.name;
        plan.source = &source;
        for (int c = 0; c < source.columns.size(); ++c) {
            const LegacyColumn &column = source.columns.at(c);
            // Required is not carried: the old engine let existing rows break it.
            plan.columns.append({column.name, column.type, false});
            plan.links.append({c, column.name, column.type, column.type});
        }
        // No schema supplies indexes for this table, so the plain ones are carried along with the
        // unique ones.
        addSourceIndexes(plan, false);
        plans.append(plan);
    }
    return plans;
}

// Fills one open database from one source. A step that fails returns false and leaves its message
// in m_error, which the caller fetches through error(). The source and the options are held by
// reference and must outlive the object.
class Importer {
public:
    Importer(LegacySource &source, const LegacyImportOptions &options, const QString &folder)
        : m_source(source), m_options(options), m_dialect(SqlDialect::forDriver(options.driverName)), m_folder(folder)
    {
    }

    bool run(QSqlDatabase &db, QList<ImportedTable> &imported);
    QString error() const { return m_error; }

private:
    // Returns false so that a step can record its message and leave in one statement.
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }
    bool failQuery(const QString &what, const QSqlError &error)
    {
        // A full disk or a file past its size limit is the user's to mend:
        // said so, with the folder, rather than as the engine's words.
        const QString disk = diskFailureText(DbError::fromSql(error), m_folder);
        return fail(disk.isEmpty() ? what + u": "_s + error.text() : disk);
    }
    bool failQuery(const QString &what, const QSqlQuery &query) { return failQuery(what, query.lastError()); }
    // `what` names the step for the message: the statement itself may be
    // kilobytes of column definitions that tell the user nothing.
    bool exec(QSqlDatabase &db, const QString &sql, const QString &what)
    {
        QSqlQuery query(db);
        if (!query.exec(sql))
            return failQuery(what, query);
        return true;
    }
    bool createTable(QSqlDatabase &db, const TablePlan &plan);
    bool copyRows(QSqlDatabase &db, const TablePlan &plan, qint64 &rowsCopied);
    bool createIndexes(QSqlDatabase &db, const TablePlan &plan, QSet<QString> &usedNames);
    bool verify(QSqlDatabase &db, const QList<TablePlan> &plans, const QList<ImportedTable> &imported);

    LegacySource &m_source;
    const LegacyImportOptions &m_options;
    const SqlDialect &m_dialect;
    const QString m_folder;
    QString m_error;
};

bool Importer::createTable(QSqlDatabase &db, const TablePlan &plan)
{
    // Every table gets the hidden row identity, as in a new file.
    QStringList columns{m_dialect.identityColumnDefinition()};
    for (const TargetColumn &column : plan.columns) {
        columns.append(quoted(column.name) + u' ' + m_dialect.declaredType(column.type)
                       + (column.required ? u" NOT NULL"_s : QString()));
    }
    // Both texts go into one arg() call, which replaces the markers in a single pass. In chained
    // calls, a table name containing "%2" would itself be taken for a marker.
    return exec(db, u"CREATE TABLE %1 (%2)"_s.arg(quoted(plan.name), columns.join(u", "_s)),
                u"The table \"%1\" cannot be made in the new database"_s.arg(plan.name));
}

// Prepares one INSERT and runs it for each row the source delivers, so rows pass through one at a
// time without being collected. rowsCopied goes up after a successful insert, which is why the
// messages give rowsCopied + 1 as the row number.
bool Importer::copyRows(QSqlDatabase &db, const TablePlan &plan, qint64 &rowsCopied)
{
    rowsCopied = 0;
    const LegacyTable &source = *plan.source;
    QStringList names;
    QStringList marks;
    // Names and marks follow the order of the links, so placeholder i belongs to link i, as the
    // binding below relies on. Schema columns the old file lacks are not named and get whatever
    // the database puts in an omitted column.
    for (const ColumnLink &link : plan.links) {
        names.append(quoted(link.target));
        marks.append(u"?"_s);
    }
    if (plan.links.isEmpty()) {
        // A table without columns has nothing to carry but its row count.
        return source.rowCount == 0 ? true : fail(u"The table \"%1\" has rows but no columns."_s.arg(source.name));
    }
    QSqlQuery insert(db);
    const QString sql
        = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quoted(plan.name), names.join(u", "_s), marks.join(u", "_s));
    if (!insert.prepare(sql))
        return failQuery(u"The rows of table \"%1\" cannot be written"_s.arg(plan.name), insert);

    const auto report = [&](qint64 done) {
        if (m_options.progress)
            m_options.progress(source.name, done, source.rowCount);
    };
    report(0);
    // At least 1, because the remainder below would divide by zero if the option were 0.
    const qint64 interval = qMax<qint64>(1, m_options.progressInterval);
    // Set when the row callback itself stops the reading, to tell that apart from a failure of the
    // source.
    bool failed = false;
    const bool read = m_source.readRows(source.name, [&](const QVariantList &row) {
        for (int i = 0; i < plan.links.size(); ++i) {
            const ColumnLink &link = plan.links.at(i);
            bool ok = false;
            // QList::value() gives a null for a position past the end, so a row shorter than the
            // column list is filled up with nulls.
            QVariant value = toStoredValue(row.value(link.sourceIndex), link.from, link.to, &ok);
            if (!ok) {
                failed = true;
                fail(
                    u"Row %1 of table \"%2\": the value of column \"%3\" (%4) does not fit the column \"%5\" of table \"%6\"."_s
                        .arg(rowsCopied + 1)
                        .arg(source.name, source.columns.at(link.sourceIndex).name,
                             row.value(link.sourceIndex).toString(), link.target, plan.name));
                return false;
            }
            // The hook runs after the conversion: it sees the value in its stored form and the
            // names of the target table and column, not the old ones.
            if (m_options.transformValue) {
                QString why;
                if (!m_options.transformValue(plan.name, link.target, value, &why)) {
                    failed = true;
                    fail(u"Row %1 of table \"%2\", column \"%3\": %4"_s.arg(rowsCopied + 1)
                             .arg(plan.name, link.target, why));
                    return false;
                }
            }
            insert.bindValue(i, value);
        }
        if (!insert.exec()) {
            failed = true;
            failQuery(u"Row %1 of table \"%2\" cannot be written"_s.arg(rowsCopied + 1).arg(plan.name), insert);
            return false;
        }
        ++rowsCopied;
        if (rowsCopied % interval == 0)
            report(rowsCopied);
        return true;
    });
    // Tested before `read`, so that the message naming the row and column is not replaced by the
    // source's own error text.
    if (failed)
        return false;
    if (!read)
        return fail(m_source.errorString());
    // Ends the progress on the exact count. With an interval of 1000, a table of 2500 rows reports
    // 0, 1000, 2000 and then 2500.
    report(rowsCopied);
    return true;
}

// Runs once the rows are in, so old data that breaks a unique index shows up here and fails the
// import. usedNames is shared between the calls for all plans, since a name taken by one table is
// taken for the others too.
bool Importer::createIndexes(QSqlDatabase &db, const TablePlan &plan, QSet<QString> &usedNames)
{
    for (const TargetIndex &index : plan.indexes) {
        // Index names share one space per database; the old engine's were per table.
        const QString base = plan.name + u'_' + index.baseName;
        // Compared case-folded, because SQLite ignores case in index names. If "Orders_Code" is
        // taken, the loop tries "Orders_Code_2", then "Orders_Code_3", until one is free.
        QString name = base;
        for (int n = 2; usedNames.contains(name.toCaseFolded()); ++n)
            name = base + u'_' + QString::number(n);
        usedNames.insert(name.toCaseFolded());
        QStringList columns;
        for (const QString &column : index.columns)
            columns.append(quoted(column));
        const QString sql = u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(index.unique ? u"UNIQUE "_s : QString(), quoted(name),
                                                                  quoted(plan.name), columns.join(u", "_s));
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            return failQuery(u"The %1index on %2 of table \"%3\" cannot be made"_s.arg(
                                 index.unique ? u"unique "_s : QString(), index.columns.join(u", "_s), plan.name),
                             query);
        }
    }
    return true;
}

// Requires three counts to agree for each table that came from the old file: the rows the source
// announced, the rows copyRows counted and the rows the new database now holds. The engine's own
// integrity check comes first.
bool Importer::verify(QSqlDatabase &db, const QList<TablePlan> &plans, const QList<ImportedTable> &imported)
{
    QSqlQuery check(db);
    if (!check.exec(m_dialect.integrityCheckStatement()) || !check.next())
        return failQuery(u"The new database cannot be checked"_s, check);
    if (check.value(0).toString() != u"ok"_s)
        return fail(u"The new database failed its integrity check: %1"_s.arg(check.value(0).toString()));
    for (const TablePlan &plan : plans) {
        // A table that exists in the schema alone has no old count to compare with.
        if (!plan.source)
            continue;
        QSqlQuery count(db);
        if (!count.exec(u"SELECT COUNT(*) FROM %1"_s.arg(quoted(plan.name))) || !count.next())
            return failQuery(u"The rows of table \"%1\" cannot be counted"_s.arg(plan.name), count);
        const qint64 stored = count.value(0).toLongLong();
        // Stays -1 if no copy was recorded for the table, so the comparison fails and the message
        // shows -1 rows read.
        qint64 read = -1;
        for (const ImportedTable &table : imported) {
            if (table.target == plan.name)
                read = table.rows;
        }
        if (stored != plan.source->rowCount || read != plan.source->rowCount) {
            return fail(u"The table \"%1\" holds %2 rows in the old file, but %3 were read and %4 stored."_s
                            .arg(plan.source->name)
                            .arg(plan.source->rowCount)
                            .arg(read)
                            .arg(stored));
        }
    }
    return true;
}

// Does the whole conversion in one transaction. `sources` stays alive and unchanged to the end of
// the method, as the plans point into it.
bool Importer::run(QSqlDatabase &db, QList<ImportedTable> &imported)
{
    const QList<LegacyTable> sources = m_source.tables();
    if (sources.isEmpty() && !m_source.errorString().isEmpty())
        return fail(m_source.errorString());
    // An old program's file always has tables; none read means the file
    // could not be read, never an empty database.
    if (sources.isEmpty())
        return fail(u"No table could be read from the old file."_s);
    const QList<TablePlan> plans = makePlans(sources, m_options.schema);

    if (!db.transaction())
        return fail(u"The new database cannot start a transaction: %1"_s.arg(db.lastError().text()));
    // The failing step has already set m_error, so this just undoes the work and passes the
    // failure on.
    const auto abandon = [&db] {
        db.rollback();
        return false;
    };
    for (const TablePlan &plan : plans) {
        if (!createTable(db, plan))
            return abandon();
    }
    // Source order, so that progress follows the old file's list of tables.
    for (const LegacyTable &source : sources) {
        for (const TablePlan &plan : plans) {
            // Compares addresses, not names: the plan belongs to this very element of `sources`.
            if (plan.source != &source)
                continue;
            qint64 rows = 0;
            if (!copyRows(db, plan, rows))
                return abandon();
            imported.append({source.name, plan.name, rows});
        }
    }
    QSet<QString> indexNames;
    for (const TablePlan &plan : plans) {
        if (!createIndexes(db, plan, indexNames))
            return abandon();
    }
    // Views and extra statements come after the tables, rows and indexes, so they can refer to
    // them.
    if (m_options.schema) {
        for (const ViewDef &view : m_options.schema->views) {
            if (!exec(db, u"CREATE VIEW %1 AS %2"_s.arg(quoted(view.name), view.select),
                      u"The view \"%1\" cannot be made in the new database"_s.arg(view.name)))
                return abandon();
        }
        // The conversion writes a file: SQLite's forms.
        for (const QString &statement :
             m_options.schema->extraStatements + m_options.schema->engineStatements.of(Engine::Sqlite)) {
            if (!exec(db, statement,
                      u"The statement %1 failed"_s.arg(statement.size() > 120 ? statement.left(120) + u"\u2026"_s
                                                                              : statement)))
                return abandon();
        }
    }
    if (!db.commit())
        return failQuery(u"The new database cannot be saved"_s, db.lastError());
    // The commit comes first, so the check reads what was really saved. A failure can no longer be
    // rolled back, but importLegacy then discards the whole scratch file.
    return verify(db, plans, imported);
}

} // namespace

// Cheap checks of the target come first, before a possibly long conversion. From then on `done`
// carries the outcome from step to step: a step runs only if the ones before it succeeded, and the
// one that fails writes result.error.
LegacyImportResult importLegacy(LegacySource &source, const QString &targetPath, const LegacyImportOptions &options)
{
    LegacyImportResult result;
    const QFileInfo target(targetPath);
    if (target.isDir()) {
        result.error = u"%1 is a folder, not a database file."_s.arg(targetPath);
        return result;
    }
    if (!options.replaceTarget && target.exists()) {
        result.error = u"%1 already exists; it is not overwritten."_s.arg(targetPath);
        return result;
    }
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        result.error = u"The folder %1 does not exist."_s.arg(folder.path());
        return result;
    }

    // Beside the target, so that the final rename stays on one file system.
    QTemporaryFile scratch(folder.filePath(u"."_s + target.fileName() + u".XXXXXX.importing"_s));
    if (!scratch.open()) {
        result.error = u"No new file can be made in %1: %2"_s.arg(folder.path(), scratch.errorString());
        return result;
    }
    const QString scratchPath = scratch.fileName();
    // Opening was needed to create the file and fix its unique name. It is closed so that the
    // database engine can open it by that name; the object still deletes it when destroyed unless
    // told otherwise.
    scratch.close();
    // After a successful rename the scratch name is free, so this removes
    // only what the engine left beside it.
    const auto cleanUp = [&scratchPath] { removeDatabaseFiles(scratchPath); };

    // Qt keeps connections in one list by name, and adding a name again replaces the earlier
    // connection. A fresh UUID keeps two imports apart.
    const QString connection = u"legacy-import-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool done = false;
    {
        // The inner block ends the life of `db`, and of the queries made on it, before
        // removeDatabase() below; Qt warns about a connection still in use and its queries stop
        // working.
        QSqlDatabase db = QSqlDatabase::addDatabase(options.driverName, connection);
        db.setDatabaseName(scratchPath);
        if (!options.connectionPassword.isEmpty())
            db.setPassword(options.connectionPassword);
        if (!db.isValid()) {
            result.error = u"The database driver %1 is not available."_s.arg(options.driverName);
        } else if (!db.open()) {
            result.error = u"The new database cannot be opened: %1"_s.arg(db.lastError().text());
        } else {
            QString why;
            // Runs on the open but still empty database, before the Importer begins its
            // transaction.
            if (options.prepareDatabase && !options.prepareDatabase(db, &why)) {
                result.error = why.isEmpty() ? u"The new database cannot be prepared."_s : why;
            } else {
                Importer importer(source, options, folder.path());
                done = importer.run(db, result.tables);
                if (!done)
                    result.error = importer.error();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);

    // The converted file is a file of version 0 with the program's base
    // tables: it is carried forward the same way as any older file, before
    // it takes the target's place.
    if (done && options.schema) {
        Database migrated;
        Database::Options open;
        open.driver = options.driverName;
        open.password = options.connectionPassword;
        DbError e;
        // The upgrade is tried only if the file could be opened again; either failure leaves its
        // text in `e` for the message below.
        done = migrated.open(scratchPath, open, &e) && upgradeSchema(migrated, *options.schema, &e, false);
        migrated.close();
        if (!done)
            result.error = u"The new database cannot be brought to the program's version: %1"_s.arg(e.message);
    }

    if (done) {
        // A temporary file is private to its owner; the database gets the
        // permissions of the file it replaces, or the usual ones.
        scratch.setPermissions(target.exists() ? QFile::permissions(targetPath)
                                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                       | QFile::WriteGroup | QFile::ReadOther);
        QString why;
        // NewOnly repeats the check made at the start, as a file may have appeared under the
        // target name during the conversion.
        if (placeFile(scratchPath, targetPath, options.replaceTarget ? Placement::Replace : Placement::NewOnly, &why)) {
            // The database has left the scratch name, so the temporary file object has nothing of
            // its own left to delete.
            scratch.setAutoRemove(false);
        } else {
            done = false;
            result.error = u"The new database cannot be put in place at %1: %2"_s.arg(targetPath, why);
        }
    }
    // The Importer may have listed tables before a later step failed; a failed result must not
    // report rows that were never put in place.
    if (!done)
        result.tables.clear();
    cleanUp();
    result.ok = done;
    return result;
}

} // namespace platform
