/*
 * Presents the rows of a table, or the result of an SQL statement, as a list with a current row
 * that can be moved, edited and searched, and offers it to views through a Qt table model.
 * setTable() or setQuery() says what to read and requery() reads it. Row numbers lead to
 * identities in m_runs and m_appended, and identities lead to values in m_cache; what is missing
 * is fetched when asked for. Edits wait in m_edits until update(), which the move methods reach
 * through flush(). Changes to the row set must keep m_count, the runs and the model's begin and
 * end calls in step.
 */
#include "platform/db/recordsource.h"
#include "platform/db/namefold.h"

#include "platform/db/database.h"
#include "platform/db/money.h"
#include "platform/db/sqldialect.h"
#include "platform/db/dates.h"

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// Rows read in one go; the first page asks for one more to learn whether others follow.
constexpr int kPageSize = 200;
// Rows of values held. Once this is exceeded the whole cache is emptied before the next read, so
// it may pass the limit by what one read brings.
constexpr int kCacheLimit = 4000;
// Row identities held in m_runs before trimRuns() drops the runs away from the row in use.
constexpr qsizetype kRunLimit = 20000;

bool isDateType(const QString &t)
{
    return t == u"date"_s;
}
bool isDateTimeType(const QString &t)
{
    return t == u"datetime"_s;
}
bool isTimeType(const QString &t)
{
    return t == u"time"_s;
}
bool isBoolType(const QString &t)
{
    return t == u"boolean"_s || t == u"bool"_s;
}
bool isIntegerType(const QString &t)
{
    // Matches a part of the name, so integer, bigint and smallint count as whole numbers alike.
    return t.contains(u"int"_s);
}
bool isCurrencyType(const QString &t)
{
    return t == u"currency"_s;
}
bool isNumberType(const QString &t)
{
    return t.contains(u"real"_s) || t.contains(u"floa"_s) || t.contains(u"doub"_s) || t.contains(u"numeric"_s);
}

} // namespace

RecordSource::RecordSource(QObject *parent) : QObject(parent)
{
}

RecordSource::~RecordSource() = default;

// Rows already read stay until requery(). Clearing the identity and the shape makes it build the
// statements anew for this database.
void RecordSource::setDatabase(Database *db)
{
    m_db = db;
    m_identity.clear();
    m_shape.clear();
}

// Reads nothing itself: the rows of the former table stay in place until requery().
void RecordSource::setTable(const QString &table, const QString &condition, const QVariantList &params,
                            const QString &orderBy)
{
    // A window re-aims a source at another patient's rows again and again:
    // only the parameters change, and the statements built stay.
    if (table != m_table || condition != m_condition || orderBy != m_orderBy || !m_sql.isEmpty()) {
        m_shape.clear();
        m_identity.clear();
    }
    m_table = table;
    m_condition = condition;
    m_params = params;
    m_orderBy = orderBy;
    m_sql.clear();
}

// The empty table name is what makes requery() and rowValues() take the query path, where the rows
// are held complete in m_queryRows.
void RecordSource::setQuery(const QString &sql, const QVariantList &params)
{
    m_table.clear();
    m_shape.clear();
    m_sql = sql;
    m_params = params;
}

// Returns false so that a caller can end with it. The error is stored before the signal goes out,
// so a slot already finds it in m_lastError.
bool RecordSource::fail(const DbError &e, DbError *out)
{
    m_lastError = e;
    if (out)
        *out = e;
    emit errorOccurred(e);
    return false;
}

// m_pos may also stand at -1, before the first row, or at rowCount(), after the last; in neither
// place is there a current row.
bool RecordSource::hasCurrentRow() const
{
    return !m_adding && !m_onDeleted && knownRowExists(m_pos);
}

qint64 RecordSource::currentRowId() const
{
    return hasCurrentRow() ? idAt(m_pos) : -1;
}

int RecordSource::columnIndex(const QString &column) const
{
    // Callers mostly spell a name as stored: found without folding it.
    if (const auto it = m_exactIndex.constFind(column); it != m_exactIndex.constEnd())
        return it.value();
    return m_columnIndex.value(column.toCaseFolded(), -1);
}

void RecordSource::indexColumns()
{
    m_columnIndex.clear();
    m_columnIndex.reserve(m_columns.size());
    // The first of two names that differ only in letter case wins, as a
    // search from the front would.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
        m_columnIndex.insert(m_columns.at(i).toCaseFolded(), i);
    // The exact spelling finds what the folded one would.
    m_exactIndex.clear();
    // With the columns Name and NAME, the folded index leads to 0 and just Name is entered here.
    // NAME misses this index, goes through the folded one and finds 0 as well.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columnIndex.value(m_columns.at(i).toCaseFolded()) == i)
            m_exactIndex.insert(m_columns.at(i), i);
}

QString RecordSource::columnType(const QString &column) const
{
    const int i = columnIndex(column);
    return i < 0 ? QString() : m_types.at(i);
}

// A negative m_count means not counted yet. The number covers the rows in the order and those held
// apart in m_appended, which take the last places.
int RecordSource::rowCount() const
{
    if (m_count < 0) {
        // Asked of the engine once; the source's own adds and deletes keep it.
        DbError e;
        QVariantList params = m_params;
        const QString sql = u"SELECT count(*) FROM "_s + quoted(m_table) + whereClause({});
        const QVariant n = m_db && m_db->isOpen() ? m_db->scalar(sql, params, &e) : QVariant();
        if (e || !n.isValid()) {
            // What is known stays reachable; the error is kept for the caller.
            const_cast<RecordSource *>(this)->m_lastError = e;
            // m_count stays negative here, so the next call asks the engine again.
            int known = 0;
            if (!m_runs.empty())
                known = m_runs.rbegin()->first + int(m_runs.rbegin()->second.size());
            return known + int(m_appended.size());
        }
        m_count = int(n.toLongLong());
    }
    return m_count;
}

bool RecordSource::isEmpty() const
{
    // A paged source held more than a page when it was read.
    if (!m_whole && m_count < 0)
        return false;
    return rowCount() == 0;
}

bool RecordSource::knownRowExists(int row) const
{
    if (row < 0)
        return false;
    // A row inside a run is answered without a count over the table. upper_bound() gives the first
    // run that starts after the row, so the one before it is the only run that can hold it.
    if (m_count < 0 && m_appended.isEmpty()) {
        auto it = m_runs.upper_bound(row);
        if (it != m_runs.begin() && row < std::prev(it)->first + int(std::prev(it)->second.size()))
            return true;
    }
    return row < rowCount();
}

// Finds the identity at a row number, or -1. It looks in the runs and in m_appended, and as a last
// step reads the gap the row lies in through fetchIds().
qint64 RecordSource::idAt(int row) const
{
    if (row < 0)
        return -1;
    auto known = [this](int r) -> qint64 {
        auto it = m_runs.upper_bound(r);
        if (it == m_runs.begin())
            return -1;
        --it;
        // A run starting at 200 with 50 identities answers row 210 from its index 10; row 260
        // gives index 60, past its end, and so counts as unread.
        const int at = r - it->first;
        return at < int(it->second.size()) ? it->second.at(at) : -1;
    };
    if (m_appended.isEmpty() && m_count < 0) {
        if (const qint64 id = known(row); id >= 0)
            return id;
    }
    if (row >= rowCount())
        return -1;
    const int natural = naturalCount();
    // With 1000 rows in the order and two held apart, row 1001 is index 1 of m_appended.
    if (row >= natural)
        return m_appended.at(row - natural);
    qint64 id = known(row);
    if (id < 0 && !m_whole) {
        fetchIds(row);
        id = known(row);
    }
    return id;
}

// Searches the identities read so far, so -1 may also mean a row not read yet; findFirstWhere()
// then works out the place with countBefore().
int RecordSource::positionOf(qint64 id) const
{
    for (const auto &[start, ids] : m_runs) {
        const qsizetype at = ids.indexOf(id);
        if (at >= 0)
            return start + int(at);
    }
    const qsizetype at = m_appended.indexOf(id);
    return at < 0 ? -1 : naturalCount() + int(at);
}

// The order as terms that paging can follow: names or plain expressions,
// each optionally ASC or DESC, ending with the row identity so that no two
// rows tie. Anything else (a collation, a NULLS clause, a parenthesis that
// holds a comma) leaves the source read whole.
bool RecordSource::parseOrder()
{
    m_order.clear();
    const QString identity = rowIdentity();
    if (identity.isEmpty())
        return false;
    const QString text = m_orderBy.trimmed();
    QStringList parts;
    if (!text.isEmpty()) {
        // Commas split terms only outside double quotes and parentheses: name, coalesce(a, b) DESC
        // gives two terms, the second with its inner comma kept.
        int depth = 0;
        bool inQuote = false;
        QString part;
        for (QChar ch : text) {
            if (ch == u'"')
                inQuote = !inQuote;
            else if (!inQuote && ch == u'(')
                ++depth;
            else if (!inQuote && ch == u')')
                --depth;
            else if (!inQuote && ch == u'\'')
                return false;
            if (!inQuote && depth == 0 && ch == u',') {
                parts << part;
                part.clear();
                continue;
            }
            part += ch;
        }
        if (inQuote || depth != 0)
            return false;
        parts << part;
    }
    for (QString part : std::as_const(parts)) {
        part = part.trimmed();
        OrderTerm term;
        const QString upper = part.toUpper();
        // The leading space keeps a name that merely ends in these letters, such as orderdesc,
        // from being cut.
        if (upper.endsWith(u" DESC"_s)) {
            term.descending = true;
            part.chop(5);
        } else if (upper.endsWith(u" ASC"_s)) {
            part.chop(4);
        }
        part = part.trimmed();
        const QString word = part.toUpper();
        if (part.isEmpty() || (!part.startsWith(u'"') && (word.contains(u"COLLATE"_s) || word.contains(u"NULLS"_s))))
            return false;
        term.expression = part;
        m_order << term;
    }
    // An empty order text ends up as the identity alone, so m_order is never empty after success.
    if (m_order.isEmpty() || m_order.last().expression.compare(identity, Qt::CaseInsensitive) != 0)
        m_order << OrderTerm{identity, false};
    return true;
}

// The condition comes first, so callers start their parameters with m_params and add those of the
// further parts in the order of the parts. The parentheses keep an OR inside the condition from
// reaching across the ANDs.
QString RecordSource::whereClause(const QStringList &more) const
{
    QStringList parts;
    if (!m_condition.isEmpty())
        parts << u'(' + m_condition + u')';
    for (const QString &m : more)
        if (!m.isEmpty())
            parts << m;
    return parts.isEmpty() ? QString() : u" WHERE "_s + parts.join(u" AND "_s);
}

// Reversed, the terms a, b DESC, id become a DESC, b, id DESC, which reads the same rows from the
// other end. readWhole() depends on exactly ten characters standing before the first term.
QString RecordSource::orderClause(bool reversed) const
{
    QStringList terms;
    for (const OrderTerm &t : m_order)
        terms << t.expression + ((t.descending != reversed) ? u" DESC"_s : QString());
    return u" ORDER BY "_s + terms.join(u", "_s);
}

// Looks in m_shape, because requery() leaves the folded columns out of m_columns.
bool RecordSource::hasFoldedCopy(const QString &column) const
{
    const QString folded = foldedColumn(column);
    return std::any_of(m_shape.cbegin(), m_shape.cend(),
                       [&folded](const auto &c) { return c.first.compare(folded, Qt::CaseInsensitive) == 0; });
}

// Built by requery() with the identity ahead of the columns. Readers take that first value off and
// cache the rest, so cached values match m_columns by index.
QString RecordSource::selectList() const
{
    return m_selectList;
}

// Rows added here and held at the end are left out of the pages read by the
// order, where they would come a second time.
QString RecordSource::exclusion(QVariantList *params) const
{
    // whereClause() skips an empty text, so no NOT IN with an empty list gets into a statement.
    if (m_appended.isEmpty())
        return {};
    QStringList marks;
    for (qint64 id : m_appended) {
        marks << u"?"_s;
        *params << id;
    }
    return rowIdentity() + u" NOT IN ("_s + marks.join(u", "_s) + u')';
}

// Evaluates the order terms at one row, as the starting point for keyset(). Gives nothing when the
// row is gone or the read failed, without telling which. With withCondition, a row outside the
// source's condition counts as absent too.
std::optional<QVariantList> RecordSource::orderValues(qint64 id, bool withCondition) const
{
    QStringList terms;
    for (const OrderTerm &t : m_order)
        terms << t.expression;
    QString sql
        = u"SELECT "_s + terms.join(u", "_s) + u" FROM "_s + quoted(m_table) + u" WHERE "_s + rowIdentity() + u" = ?"_s;
    QVariantList params{id};
    if (withCondition && !m_condition.isEmpty()) {
        sql += u" AND ("_s + m_condition + u')';
        params += m_params;
    }
    DbError e;
    const RowSet rs = m_db->query(sql, params, &e);
    if (e || rs.count() == 0)
        return std::nullopt;
    return rs.row(0);
}

// The rows after (or before) a row in the order: the first term beyond the
// row's, or equal to it and the next beyond, and so on, with NULL placed
// where the engine sorts it.
QString RecordSource::keyset(const QVariantList &values, bool after, QVariantList *params) const
{
    const bool nullsLow = m_db->dialect().nullsSortFirst();
    QStringList alternatives;
    // For the order name, id and the row 'Bo', 7 the rows after it are (name > 'Bo') OR (name =
    // 'Bo' AND id > 7), with the parameters 'Bo', 'Bo', 7. Where NULLs sort last, the first part
    // also takes in name IS NULL.
    for (int i = 0; i < m_order.size(); ++i) {
        QStringList all;
        QVariantList p;
        for (int j = 0; j < i; ++j) {
            const QVariant &v = values.value(j);
            if (v.isNull()) {
                all << m_order.at(j).expression + u" IS NULL"_s;
            } else {
                all << m_order.at(j).expression + u" = ?"_s;
                p << v;
            }
        }
        const QString &x = m_order.at(i).expression;
        const QVariant &v = values.value(i);
        // Larger values lie ahead when going forward in an ascending term or backward in a
        // descending one.
        const bool up = after != m_order.at(i).descending;
        QString beyond;
        if (v.isNull()) {
            // From a NULL, the rows with a value lie beyond only when moving away from the end
            // where NULLs sort.
            if (up == nullsLow)
                beyond = x + u" IS NOT NULL"_s;
        } else {
            beyond = x + (up ? u" > ?"_s : u" < ?"_s);
            p << v;
            // Towards the end where NULLs sort, they follow the last value. A comparison with NULL
            // is not true, so they have to be named.
            if (up != nullsLow)
                beyond = u'(' + beyond + u" OR "_s + x + u" IS NULL)"_s;
        }
        // The values in p join the parameters only further down, so an alternative dropped here
        // leaves no value without its mark.
        if (beyond.isEmpty())
            continue; // nothing lies beyond NULL on this side
        all << beyond;
        alternatives << u'(' + all.join(u" AND "_s) + u')';
        *params += p;
    }
    // An empty text would be skipped by whereClause() and let every row of the source through.
    if (alternatives.isEmpty())
        return u"0 = 1"_s;
    return u'(' + alternatives.join(u" OR "_s) + u')';
}

// Runs a statement that selects the identity first, caches the values and returns the identities
// in the order read. A failure gives an empty list too, so callers that must tell it from a page
// without rows pass error.
QList<qint64> RecordSource::readPage(const QString &sql, const QVariantList &params, DbError *error) const
{
    QList<qint64> ids;
    DbError e;
    const RowSet page = m_db->query(sql, params, &e);
    if (e) {
        const_cast<RecordSource *>(this)->m_lastError = e;
        if (error)
            *error = e;
        return ids;
    }
    // Emptied before the new rows go in, so the page being read is held in full.
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    ids.reserve(page.count());
    for (int i = 0; i < page.count(); ++i) {
        QVariantList values = page.row(i);
        const qint64 id = values.takeFirst().toLongLong();
        ids << id;
        m_cache.insert(id, values);
    }
    return ids;
}

// Up to `count` rows next to a known row, in the source's order, read from
// the order's keys at that row: the engine seeks there by its index instead
// of counting rows from an end.
QList<qint64> RecordSource::readBeyond(qint64 anchor, int count, bool forward) const
{
    // Without the anchor's keys nothing is read, and fetchIds() then adds no run.
    const auto values = orderValues(anchor, false);
    if (!values)
        return {};
    const bool nullsLow = m_db->dialect().nullsSortFirst();
    const OrderTerm &first = m_order.first();
    const QVariant &v0 = values->value(0);
    const bool up = forward != first.descending;
    // A bound on the first term lets the engine seek; NULLs beyond it in
    // this direction are read after, by themselves.
    const bool towardNulls = up != nullsLow;
    QVariantList params = m_params;
    QStringList more;
    // For an ascending name at 'Bo' this is name >= 'Bo'. Equal names must stay in, as the later
    // terms decide among them. An anchor with NULL in the first term gets no bound, and keyset()
    // alone selects the rows.
    if (!v0.isNull()) {
        more << first.expression + (up ? u" >= ?"_s : u" <= ?"_s);
        params << v0;
    }
    more << keyset(*values, forward, &params);
    more << exclusion(&params);
    const QString from = u" FROM "_s + quoted(m_table);
    // Going backward, the order is reversed so that the limit keeps the rows nearest to the
    // anchor.
    QList<qint64> ids = readPage(selectList() + from + whereClause(more) + orderClause(!forward) + u" LIMIT "_s
                                     + QString::number(count),
                                 params);
    // A short page has used up the rows with a value, so the rest of the count comes from the NULL
    // group. That whole group lies beyond the anchor, so it needs no keyset.
    if (!v0.isNull() && towardNulls && ids.size() < count) {
        QVariantList nullParams = m_params;
        QStringList nullMore{first.expression + u" IS NULL"_s};
        nullMore << exclusion(&nullParams);
        ids += readPage(selectList() + from + whereClause(nullMore) + orderClause(!forward) + u" LIMIT "_s
                            + QString::number(count - ids.size()),
                        nullParams);
    }
    // Backward reading brings the nearest row first; callers expect the source's order.
    if (!forward)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

// Records the identities of consecutive rows from start on. Afterwards no two runs touch or
// overlap, so idAt() and fetchIds() need to look at just one run before a row. An empty list adds
// nothing, because fetchIds() takes the last identity of a run without a test.
void RecordSource::addRun(int start, const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return;
    QList<qint64> run = ids;
    // Join the runs it touches or overlaps; where they overlap, what was just
    // read wins.
    auto it = m_runs.upper_bound(start);
    if (it != m_runs.begin()) {
        auto before = std::prev(it);
        const int end = before->first + int(before->second.size());
        if (end >= start) {
            // With a, b, c held at 0 and x, y added at 2, the first two stay, x replaces c, and
            // the run becomes a, b, x, y.
            QList<qint64> joined = before->second.mid(0, start - before->first);
            joined += run;
            const int runEnd = start + int(run.size());
            // The earlier run may reach past the new one; its tail is still valid and is kept.
            if (end > runEnd)
                joined += before->second.mid(runEnd - before->first);
            start = before->first;
            run = joined;
            m_runs.erase(before);
        }
    }
    // Later runs are taken in until a gap comes. A run of four at 0 takes from three identities
    // starting at 3 just the last two, since row 3 was read anew.
    for (it = m_runs.lower_bound(start); it != m_runs.end();) {
        const int runEnd = start + int(run.size());
        if (it->first > runEnd)
            break;
        const int end = it->first + int(it->second.size());
        if (end > runEnd)
            run += it->second.mid(runEnd - it->first);
        it = m_runs.erase(it);
    }
    m_runs[start] = run;
}

// Keeps memory flat however far a grid is scrolled: past a limit only the
// run holding the given row stays.
void RecordSource::trimRuns(int keep) const
{
    // If the given row is in none of the runs, none of them stays; idAt() reads again what is
    // asked for later.
    qsizetype total = 0;
    for (const auto &[start, ids] : m_runs)
        total += ids.size();
    if (total <= kRunLimit)
        return;
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if (keep >= it->first && keep < it->first + int(it->second.size()))
            ++it;
        else
            it = m_runs.erase(it);
    }
}

// Reads identities around a row that lies in a gap between runs. Close to a known row it continues
// from that row's keys; farther away it uses OFFSET, where the engine has to step over the skipped
// rows.
void RecordSource::fetchIds(int row) const
{
    const int natural = naturalCount();
    auto next = m_runs.upper_bound(row);
    int gapStart = 0;
    std::optional<qint64> edgeBefore;
    if (next != m_runs.begin()) {
        auto before = std::prev(next);
        gapStart = before->first + int(before->second.size());
        edgeBefore = before->second.last();
    }
    const int gapEnd = next == m_runs.end() ? natural : next->first;
    // The row is known already or lies outside the rows of the order.
    if (row < gapStart || row >= gapEnd)
        return;
    if (edgeBefore && row - gapStart < kPageSize) {
        // With rows 0 to 200 held from the first page, row 210 gives a count of 9 + 200: rows 201
        // to 409 are read and join that run.
        const int count = std::min(gapEnd - gapStart, row - gapStart + kPageSize);
        addRun(gapStart, readBeyond(*edgeBefore, count, true));
    } else if (next != m_runs.end() && gapEnd - row <= kPageSize) {
        // If the gap ends at 1000 and row 950 is wanted, this is 50 + 50 rows, 900 to 999.
        const int count = std::min(gapEnd - gapStart, gapEnd - row + kPageSize / 4);
        const QList<qint64> ids = readBeyond(next->second.first(), count, false);
        // Placed by the number of rows that came back, so that they end where the next run begins
        // even if fewer were found.
        addRun(gapEnd - int(ids.size()), ids);
    } else {
        // A jump into the middle (a grid scrolled there): counted from the
        // nearer end.
        const int from = std::max(gapStart, row - kPageSize / 4);
        const int count = std::min(kPageSize, gapEnd - from);
        QVariantList params = m_params;
        const QString where = whereClause({exclusion(&params)});
        const QString base = selectList() + u" FROM "_s + quoted(m_table) + where;
        if (from > natural / 2) {
            // Of 10000 rows with 200 wanted from 8950 on, the reversed order skips 10000 - 9150 =
            // 850 rows instead of 8950.
            const int skip = natural - (from + count);
            QList<qint64> ids = readPage(base + orderClause(true) + u" LIMIT "_s + QString::number(count)
                                             + u" OFFSET "_s + QString::number(skip),
                                         params);
            std::reverse(ids.begin(), ids.end());
            addRun(from + count - int(ids.size()), ids);
        } else {
            addRun(from,
                   readPage(base + orderClause(false) + u" LIMIT "_s + QString::number(count) + u" OFFSET "_s
                                + QString::number(from),
                            params));
        }
    }
    // Comes after the new run is in, so that the run holding the wanted row is the one that stays.
    trimRuns(row);
}

// Every identity at once: for an order paging cannot follow, and for a
// source that turned out small.
bool RecordSource::readWhole(DbError *error)
{
    // Rows held apart are left out of the statement and put back at the end, so they keep their
    // places although m_appended is emptied.
    QVariantList params = m_params;
    QString sql = u"SELECT "_s + rowIdentity() + u" FROM "_s + quoted(m_table) + whereClause({exclusion(&params)});
    // mid(10) takes off the ORDER BY that orderClause() starts with, as it stands here already.
    // Without parsed terms the order text goes in as it was given.
    sql += u" ORDER BY "_s
        + (m_order.isEmpty() ? (m_orderBy.isEmpty() ? rowIdentity() : m_orderBy) : orderClause(false).mid(10));
    // A failure returns before the rows held so far are cleared.
    const auto ids = m_db->integers(sql, params, error);
    if (!ids)
        return false;
    QList<qint64> all = *ids;
    all += m_appended;
    m_appended.clear();
    m_runs.clear();
    if (!all.isEmpty())
        m_runs[0] = all;
    m_count = int(all.size());
    m_whole = true;
    return true;
}

// The number of rows before a row is its place: three before it make it row 3. Rows held apart are
// not counted. No result with no error means that the row's keys could not be read, as for a
// deleted row.
std::optional<int> RecordSource::countBefore(qint64 id, DbError *error) const
{
    const auto values = orderValues(id, false);
    if (!values)
        return std::nullopt;
    QVariantList params = m_params;
    QStringList more{keyset(*values, false, &params)};
    more << exclusion(&params);
    const QVariant n = m_db->scalar(u"SELECT count(*) FROM "_s + quoted(m_table) + whereClause(more), params, error);
    if (!n.isValid())
        return std::nullopt;
    return int(n.toLongLong());
}

// A row just added to the table joins the source last. Where the order puts
// it last anyway it is simply the last row; otherwise it is held apart, at
// the end, and left out of the pages read by the order.
void RecordSource::placeAdded(qint64 id)
{
    // appendNewRows() looks above this number, so it does not find the same row a second time.
    m_highest = std::max(m_highest, id);
    // Callers count before the row is in the table. A count made afterwards would include it, and
    // ++m_count below would add it twice.
    const int natural = naturalCount();
    // A source read whole is not sorted again: the row goes last and stays there until the rows
    // are next read.
    if (m_whole) {
        if (m_runs.empty())
            m_runs[0] = {};
        m_runs.begin()->second << id;
        ++m_count;
        return;
    }
    bool last = false;
    // Once a row is held apart, later ones follow it there; joined to the ordered rows they would
    // appear above it.
    if (m_appended.isEmpty()) {
        // Asked with the condition, so a row that does not meet it gives no values and is held
        // apart.
        if (const auto values = orderValues(id, true)) {
            QVariantList params = m_params;
            QStringList more{rowIdentity() + u" <> ?"_s};
            params << id;
            // One other row beyond the new one is enough to show that it is not last. A failed
            // query counts as not last too, which merely holds the row apart.
            more << keyset(*values, true, &params);
            DbError e;
            const RowSet rs
                = m_db->query(u"SELECT 1 FROM "_s + quoted(m_table) + whereClause(more) + u" LIMIT 1"_s, params, &e);
            last = !e && rs.count() == 0;
        }
    }
    ++m_count;
    if (last)
        addRun(natural, {id});
    else
        m_appended << id;
}

// Takes out a row that is already deleted from the table and closes the gap in the numbering. The
// rows must have been counted before the delete, or --m_count would take it off twice.
void RecordSource::removeKnownRow(int row)
{
    const int natural = naturalCount();
    const qint64 id = idAt(row);
    if (id == m_highest)
        --m_highest; // the engine may give the number again
    if (row >= natural) {
        m_appended.removeAt(row - natural);
    } else {
        // A run's start is its map key, so the runs are rebuilt: removing row 1 from a, b, c at 0
        // with d at 10 gives a, c at 0 and d at 9.
        std::map<int, QList<qint64>> moved;
        for (auto &[start, ids] : m_runs) {
            if (row >= start && row < start + int(ids.size())) {
                ids.removeAt(row - start);
                if (!ids.isEmpty())
                    moved[start] = ids;
            } else {
                moved[start > row ? start - 1 : start] = ids;
            }
        }
        m_runs.clear();
        for (const auto &[start, ids] : moved)
            addRun(start, ids);
    }
    --m_count;
}

// Reads the source afresh and goes to its first row. Pending edits are stored first, and when they
// are refused the rows held stay as they are.
bool RecordSource::requery(DbError *error)
{
    if (!m_db || !m_db->isOpen())
        return fail(DbError::make(DbError::Kind::Other, u"The record source has no open database."_s), error);
    if (!flush(error))
        return false;
    DbError e;
    if (m_model)
        m_model->beginResetModel();
    m_cache.clear();
    m_queryRows.clear();
    m_runs.clear();
    m_appended.clear();
    // If reading fails from here on, the source is an empty one, with no rows left from before.
    m_count = 0;
    m_whole = true;
    // Makes the next catchUp() take the version it finds as its starting point.
    m_dataVersion = QVariant();
    clearEdits();
    m_adding = false;
    m_onDeleted = false;
    bool ok = true;
    if (!m_table.isEmpty()) {
        // The column list, order and statements are built again only when
        // the table's columns changed (the database hands out a new list).
        const auto types = m_db->columnTypes(m_table);
        // Compares the shared data of the two lists, not their contents. The copy in m_shape keeps
        // that data alive, so a new list cannot turn up in the same place.
        if (m_shape.isEmpty() || !types.isSharedWith(m_shape)) {
            m_shape = types;
            m_identity.clear();
            m_columns.clear();
            m_types.clear();
            for (const auto &[name, type] : types) {
                // The hidden column identifies the rows and is not offered as one of the columns.
                if (name.compare(kRowIdColumn, Qt::CaseInsensitive) == 0) {
                    m_identity = quoted(kRowIdColumn);
                    continue;
                }
                if (isFoldedColumn(name))
                    continue;
                m_columns << name;
                m_types << type;
            }
            if (m_identity.isEmpty())
                m_identity = m_db->dialect().engineRowIdentity();
            indexColumns();
            // Needs m_identity set before, since parseOrder() ends the order with it.
            m_pageable = !m_identity.isEmpty() && parseOrder();
            // An empty m_order tells readWhole() and catchUp() that paging is not possible; a
            // failed parse may have left some terms in it.
            if (!m_pageable)
                m_order.clear();
            QStringList cols{m_identity};
            for (const QString &c : std::as_const(m_columns))
                cols << quoted(c);
            m_selectList = u"SELECT "_s + cols.join(u", "_s);
            // The limit is 201: if that many rows come back there are more than the 200 of a page,
            // and no count was needed to learn it.
            m_firstPage = m_selectList + u" FROM "_s + quoted(m_table) + whereClause({})
                + (m_pageable ? orderClause(false) : QString()) + u" LIMIT "_s + QString::number(kPageSize + 1);
        }
        if (m_identity.isEmpty()) {
            e = DbError::make(DbError::Kind::Other, u"The table %1 has no row identity."_s.arg(m_table));
            ok = false;
        } else if (!m_pageable) {
            ok = readWhole(&e);
        } else {
            // The first page with its values: for the few rows of a patient's
            // visits that is all of them, in one statement.
            QList<qint64> ids = readPage(m_firstPage, m_params, &e);
            ok = !e;
            if (!ids.isEmpty())
                m_runs[0] = ids;
            if (ids.size() > kPageSize) {
                // More to come: counted when first needed, read where shown.
                m_whole = false;
                m_count = -1;
                // Taken over the table without the condition, so that appendNewRows() looks just
                // at numbers given out later.
                const QVariant highest = m_db->scalar(u"SELECT max("_s + m_identity + u") FROM "_s + quoted(m_table));
                m_highest = highest.toLongLong();
            } else {
                m_count = int(ids.size());
                m_highest = 0;
                for (qint64 id : std::as_const(ids))
                    m_highest = std::max(m_highest, id);
            }
        }
    } else {
        m_columns.clear();
        m_types.clear();
        m_order.clear();
        RowSet rows = m_db->query(m_sql, m_params, &e);
        if (e) {
            ok = false;
        } else {
            m_columns = rows.columns();
            // The types stay empty for a query, so RecordSourceModel::data() passes its values on
            // unformatted.
            for (int i = 0; i < m_columns.size(); ++i)
                m_types << QString();
            // A row's number serves as its identity, which lets idAt() work for a query as it does
            // for a table.
            QList<qint64> ids;
            ids.reserve(rows.count());
            for (int i = 0; i < rows.count(); ++i) {
                m_queryRows << rows.row(i);
                ids << i;
            }
            if (!ids.isEmpty())
                m_runs[0] = ids;
            m_count = int(ids.size());
        }
        indexColumns();
    }
    m_pos = 0; // the first row; on an empty source both ends at once
    if (m_model)
        m_model->endResetModel();
    emit requeried();
    emit currentRowChanged();
    if (!ok)
        return fail(e, error);
    return true;
}

// Picks up rows with an identity above the highest one known and puts them last, without reading
// the others again. Changes and deletions made elsewhere go unnoticed here; catchUp() deals with
// those.
bool RecordSource::appendNewRows(DbError *error)
{
    if (isReadOnly())
        return requery(error);
    if (!m_db || !m_db->isOpen())
        return fail(DbError::make(DbError::Kind::Other, u"The record source has no open database."_s), error);
    // Must come before the highest number is taken, because storing a pending new row raises it.
    if (!flush(error))
        return false;
    // The highest identity held now: a deleted last row's number may be
    // given again by the engine.
    qint64 highest = m_highest;
    if (m_whole) {
        highest = 0;
        for (const auto &[start, ids] : m_runs)
            for (qint64 id : ids)
                highest = std::max(highest, id);
        for (qint64 id : std::as_const(m_appended))
            highest = std::max(highest, id);
    }
    const QString identity = rowIdentity();
    if (identity.isEmpty())
        return fail(DbError::make(DbError::Kind::Other, u"The table %1 has no row identity."_s.arg(m_table)), error);
    // In the order they were added: a range of the identity is read from
    // its own key, where the source's order might scan the whole table.
    QString sql = selectList() + u" FROM "_s + quoted(m_table) + u" WHERE "_s + identity + u" > ?"_s;
    if (!m_condition.isEmpty())
        sql += u" AND ("_s + m_condition + u')';
    sql += u" ORDER BY "_s + identity;
    // Follows the order of the marks: the identity bound stands before the condition in this
    // statement.
    QVariantList params{highest};
    params += m_params;
    DbError e;
    const RowSet added = m_db->query(sql, params, &e);
    if (e)
        return fail(e, error);
    if (added.count() == 0)
        return true;
    if (m_count < 0) {
        // Counted without the rows just found, which join below.
        QVariantList countParams = m_params;
        countParams << highest;
        const QVariant n = m_db->scalar(
            u"SELECT count(*) FROM "_s + quoted(m_table) + whereClause({identity + u" <= ?"_s}), countParams, &e);
        if (e)
            return fail(e, error);
        m_count = int(n.toLongLong());
    }
    const int from = rowCount();
    // A position after the last row has to stay there: at 5 of 5 rows, with two added, m_pos
    // becomes 7 instead of pointing at a new row.
    const bool wasAfterLast = m_pos >= from;
    if (m_model)
        m_model->beginInsertRows({}, from, from + added.count() - 1);
    for (int i = 0; i < added.count(); ++i) {
        QVariantList values = added.row(i);
        const qint64 id = values.takeFirst().toLongLong();
        // The values came with the statement, so showing the new rows needs no further read.
        m_cache.insert(id, values);
        placeAdded(id);
    }
    if (wasAfterLast)
        m_pos = rowCount();
    if (m_model)
        m_model->endInsertRows();
    for (int row = from; row < rowCount(); ++row)
        emit rowInserted(row);
    return true;
}

// Reads the rows again when another connection has written to the database, and leaves pending
// edits alone. A read-only source or a closed database counts as up to date.
bool RecordSource::catchUp(DbError *error)
{
    if (isReadOnly() || !m_db || !m_db->isOpen())
        return true;
    const QString statement = m_db->dialect().dataVersionStatement();
    DbError e;
    const QVariant version = statement.isEmpty() ? QVariant() : m_db->scalar(statement, {}, &e);
    if (e)
        return fail(e, error);
    const bool first = !m_dataVersion.isValid();
    // Commits of our own do not count as a change. The first call after requery() has nothing to
    // compare with and just notes the version. An engine without such a statement is treated as
    // changed on each call.
    const bool changed = statement.isEmpty() || (!first && !m_db->onlyOwnCommitsBetween(m_dataVersion, version));
    m_dataVersion = version;
    if (!changed)
        return true;
    // Another connection wrote: the pages and the count are read afresh
    // around the current row, which stays current where it still exists.
    const qint64 current = hasCurrentRow() ? idAt(m_pos) : -1;
    if (m_model)
        m_model->beginResetModel();
    m_cache.clear();
    m_runs.clear();
    m_appended.clear();
    m_count = -1;
    bool ok = true;
    int pos = -1; // the current row's place now; -1 when it is gone
    if (m_order.isEmpty()) {
        ok = readWhole(&e);
        if (ok && current >= 0)
            pos = positionOf(current);
    } else {
        m_whole = false;
        if (current >= 0) {
            // No place and no error means that the row is gone, which is not a failure.
            const auto before = countBefore(current, &e);
            ok = !e;
            if (before) {
                pos = *before;
                // A run of this single row lets idAt() answer for it at once, and its neighbours
                // are later read from its keys.
                addRun(pos, {current});
            }
        }
        // A page or less is held whole. The place is looked up again because readWhole() has
        // replaced the runs.
        if (ok && rowCount() <= kPageSize) {
            ok = readWhole(&e);
            if (ok && pos >= 0)
                pos = positionOf(current);
        }
    }
    // Rows the other connection added are held now: appendNewRows looks
    // beyond them.
    if (ok) {
        const QVariant highest
            = m_db->scalar(u"SELECT max("_s + rowIdentity() + u") FROM "_s + quoted(m_table), {}, &e);
        ok = !e;
        m_highest = highest.toLongLong();
    }
    const bool gone = current >= 0 && pos < 0;
    // The old number is kept as far as the rows still reach: position 12 with 10 rows left becomes
    // 10, after the last.
    if (pos < 0)
        pos = std::clamp(m_pos, -1, rowCount());
    m_pos = pos;
    // With this set there is no current row, and moveNext() takes the row now at m_pos instead of
    // skipping it.
    if (gone)
        m_onDeleted = true;
    if (m_model)
        m_model->endResetModel();
    if (gone)
        emit currentRowChanged();
    if (!ok)
        return fail(e, error);
    return true;
}

// Rows are told apart by our hidden row identity; a table made by another
// tool has only the engine's own, where it keeps one.
QString RecordSource::rowIdentity() const
{
    // Kept until setTable(), setDatabase() or requery() clears it. It can come out empty where the
    // engine has no identity to offer, which requery() and appendNewRows() test for.
    if (m_identity.isEmpty() && m_db && !m_table.isEmpty()) {
        m_identity = m_db->columnsOf(m_table).contains(kRowIdColumn, Qt::CaseInsensitive)
            ? quoted(kRowIdColumn)
            : m_db->dialect().engineRowIdentity();
    }
    return m_identity;
}

// Reads values, not identities, for up to 200 rows around one: row 300 asks for 250 to 449, less
// those already cached.
void RecordSource::fetchAround(int row) const
{
    if (m_table.isEmpty() || row < 0 || row >= rowCount())
        return;
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    const int from = std::max(0, row - kPageSize / 4);
    const int to = std::min(rowCount(), from + kPageSize);
    QVariantList params;
    QStringList marks;
    for (int i = from; i < to; ++i) {
        // Only rows already known: reading more identities is fetchIds' work.
        auto it = m_runs.upper_bound(i);
        qint64 id = -1;
        if (i >= naturalCount())
            id = m_appended.value(i - naturalCount(), -1);
        else if (it != m_runs.begin() && i - std::prev(it)->first < int(std::prev(it)->second.size()))
            id = std::prev(it)->second.at(i - std::prev(it)->first);
        if (id < 0 || m_cache.contains(id))
            continue;
        params << id;
        marks << u"?"_s;
    }
    if (params.isEmpty())
        return;
    const QString identity = rowIdentity();
    const QString sql
        = selectList() + u" FROM "_s + quoted(m_table) + u" WHERE "_s + identity + u" IN ("_s + marks.join(u',') + u')';
    // The rows may come back in whatever order, since the cache is keyed by identity. One deleted
    // meanwhile is simply not among them.
    RowSet rs = m_db->query(sql, params);
    for (int i = 0; i < rs.count(); ++i) {
        QVariantList values = rs.row(i);
        const qint64 id = values.takeFirst().toLongLong();
        m_cache.insert(id, values);
    }
}

// The pointer leads into m_cache or m_queryRows and has to be used at once: the next read may
// empty the cache.
const QVariantList *RecordSource::rowValues(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (m_table.isEmpty())
        return &m_queryRows.at(row);
    const qint64 id = idAt(row);
    if (id < 0)
        return nullptr;
    auto it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        fetchAround(row);
        it = m_cache.constFind(id);
        if (it == m_cache.constEnd())
            return nullptr; // deleted behind our back
    }
    return &it.value();
}

// Gives what was read from the table; pending edits are left to value().
QVariant RecordSource::storedValue(int row, const QString &column) const
{
    const int c = columnIndex(column);
    const QVariantList *values = rowValues(row);
    return (c < 0 || !values) ? QVariant() : values->value(c);
}

QVariant RecordSource::value(const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return {};
    // Tests whether an edit is there, not what it holds, so a field edited to NULL reads as NULL
    // and not as the stored value.
    auto edit = m_edits.constFind(c);
    if (edit != m_edits.constEnd())
        return edit.value();
    if (m_adding || !hasCurrentRow())
        return {};
    const QVariantList *values = rowValues(m_pos);
    return values ? values->value(c) : QVariant();
}

// Keeps the value as it was typed; conversion and checking wait until update().
bool RecordSource::setValue(const QString &column, const QVariant &value)
{
    if (isReadOnly())
        return false;
    const int c = columnIndex(column);
    if (c < 0 || (!m_adding && !hasCurrentRow()))
        return false;
    // Noted at the first edit only. With 'A' read, then 'B' and 'C' typed, it stays 'A', which
    // updateCurrentRow() compares with the table to notice a change made elsewhere.
    if (!m_adding && !m_readValues.contains(c)) {
        const QVariantList *values = rowValues(m_pos);
        if (values)
            m_readValues.insert(c, values->value(c));
    }
    m_edits.insert(c, value);
    return true;
}

// These go together: a read value left behind would be compared with the edits of another row.
void RecordSource::clearEdits()
{
    m_edits.clear();
    m_readValues.clear();
    m_conflicts.clear();
}

void RecordSource::cancelEdit(const QString &column)
{
    const int c = columnIndex(column);
    if (c < 0 || !m_edits.remove(c))
        return;
    m_readValues.remove(c);
    m_conflicts.removeIf([&](const EditConflict &k) { return columnIndex(k.column) == c; });
    if (m_model && hasCurrentRow())
        emit m_model->dataChanged(m_model->index(m_pos, c), m_model->index(m_pos, c));
}

namespace {

// Two values of a field, as read from the engine or as typed and converted
// for it: a number read back as text, or a yes/no as 0/1, is the same value.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // NULL equals just NULL, not an empty text or a zero.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a == b)
        return true;
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

// Turns a typed or read value into the form its column stores. On failure it returns false and
// leaves *out as it was.
bool RecordSource::convertForStore(const QString &column, const QVariant &in, QVariant *out, DbError *error) const
{
    const QString type = columnType(column);
    const bool isText = in.typeId() == QMetaType::QString;
    const QString text = isText ? in.toString() : QString();
    auto invalid = [&](const QString &what) {
        if (error)
            *error
                = DbError::make(DbError::Kind::InvalidValue, u"'%1' is not %2 (column %3)."_s.arg(text, what, column));
        return false;
    };
    // Blank text means NULL, except in a text column, where blanks are kept and a fully empty text
    // becomes NULL below.
    if (in.isNull() || (isText && text.trimmed().isEmpty() && !type.contains(u"text"_s))) {
        *out = QVariant();
        return true;
    }
    if (isText && text.isEmpty()) {
        *out = QVariant();
        return true;
    }
    if (isDateType(type)) {
        const auto d = isText ? dates::parseDate(text) : dates::fromStored(in);
        if (!d)
            return invalid(u"a date"_s);
        *out = dates::storageText(*d);
        return true;
    }
    if (isDateTimeType(type)) {
        std::optional<QDateTime> dt;
        if (in.typeId() == QMetaType::QDateTime)
            dt = in.toDateTime();
        else
            dt = dates::parseDateTime(in.toString());
        if (!dt)
            return invalid(u"a date"_s);
        *out = dates::storageText(*dt);
        return true;
    }
    if (isTimeType(type)) {
        std::optional<QTime> t;
        if (in.typeId() == QMetaType::QTime)
            t = in.toTime();
        else
            t = dates::parseTime(in.toString());
        if (!t)
            return invalid(u"a time"_s);
        *out = dates::storageText(*t);
        return true;
    }
    // For text, QVariant takes 0 and false as false and other words as true; empty text has become
    // NULL above.
    if (isBoolType(type)) {
        *out = in.toBool() ? 1 : 0;
        return true;
    }
    if (isCurrencyType(type)) {
        // Exact ten-thousandths; a typed amount goes through the decimal
        // text, never through a double.
        if (isText) {
            const auto units = money::parse(text);
            if (!units)
                return invalid(u"an amount"_s);
            *out = qlonglong(*units);
            return true;
        }
        bool ok = false;
        const qlonglong units = in.toLongLong(&ok);
        // A number counts as ten-thousandths already: 125000 stands for 12.5. A double is refused
        // even though it converts, because toLongLong() would round it.
        if (!ok || in.typeId() == QMetaType::Double)
            return invalid(u"an amount"_s);
        *out = units;
        return true;
    }
    if (isIntegerType(type) && isText) {
        bool ok = false;
        // toLongLong() refuses a text such as 12.5, so no fraction is cut off unnoticed.
        const qlonglong n = dates::withLatinDigits(text).trimmed().toLongLong(&ok);
        if (!ok)
            return invalid(u"a whole number"_s);
        *out = n;
        return true;
    }
    if (isNumberType(type) && isText) {
        bool ok = false;
        const double n = dates::withLatinDigits(text).trimmed().toDouble(&ok);
        if (!ok)
            return invalid(u"a number"_s);
        *out = n;
        return true;
    }
    *out = in;
    return true;
}

// Stores the pending edits, with an INSERT while adding and otherwise through updateCurrentRow().
// A failed statement or conversion leaves the edits in place, so they can be corrected and stored
// again.
bool RecordSource::update(DbError *error)
{
    if (isReadOnly())
        return fail(DbError::make(DbError::Kind::Other, u"The record source is read only."_s), error);
    if (!m_adding && m_edits.isEmpty())
        return true;
    if (!m_adding && !hasCurrentRow())
        return fail(DbError::make(DbError::Kind::Other, u"No current record."_s), error);
    QStringList names;
    QVariantList values;
    QList<int> order = m_edits.keys();
    // Index i in order, names and values is the same column, which updateCurrentRow() relies on.
    // Columns without an edit are not in the statement.
    std::sort(order.begin(), order.end());
    for (int c : order) {
        QVariant v;
        DbError e;
        // A value that does not convert ends the store here, before anything is written.
        if (!convertForStore(m_columns.at(c), m_edits.value(c), &v, &e))
            return fail(e, error);
        names << quoted(m_columns.at(c));
        values << v;
    }
    DbError e;
    if (m_adding) {
        QString sql;
        // A new row may be stored without edits, and standard SQL has no INSERT with an empty
        // column list.
        if (names.isEmpty()) {
            sql = u"INSERT INTO "_s + quoted(m_table) + u" DEFAULT VALUES"_s;
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << u"?"_s;
            sql = u"INSERT INTO "_s + quoted(m_table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                + marks.join(u", "_s) + u')';
        }
        const int row = rowCount(); // counted before the new row is in the table
        if (!m_db->exec(sql, values, &e))
            return fail(e, error);
        const bool newRowShown = m_model && m_model->m_showsNewRow;
        // The model is told only after the INSERT succeeded, so a failure cannot leave a begin
        // without its end.
        if (m_model && !newRowShown)
            m_model->beginInsertRows({}, row, row);
        placeAdded(m_db->lastInsertId());
        clearEdits();
        m_adding = false;
        // The new row's values are not cached, so the next read fetches them together with what
        // the engine filled in itself.
        m_pos = row;
        if (m_model) {
            if (newRowShown) {
                // The empty row becomes the stored one; a fresh empty row follows it.
                m_model->beginInsertRows({}, row + 1, row + 1);
                m_model->endInsertRows();
                emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
            } else {
                m_model->endInsertRows();
            }
        }
        emit rowInserted(row);
        emit rowStored(row);
        return true;
    }
    return updateCurrentRow(order, names, std::move(values), error);
}

// Writes the edited columns of the current row, unless one of them was changed elsewhere to
// something else since it was read. A conflict in one column holds back the others too.
bool RecordSource::updateCurrentRow(const QList<int> &order, const QStringList &names, QVariantList values,
                                    DbError *error)
{
    const qint64 id = idAt(m_pos);
    const auto gone = [&] {
        // Another workstation deleted the row: the edits stay for the window
        // to decide on, and the row is never written back as a new one.
        return fail(
            DbError::make(DbError::Kind::RowGone,
                          u"The row of %1 being stored no longer exists; it was deleted meanwhile."_s.arg(m_table)),
            error);
    };
    // What the database holds now is read and written in one unit, so that
    // no other store comes between the comparison and the write.
    Transaction unit(*m_db);
    if (!unit.isActive())
        return fail(unit.error(), error);
    DbError e;
    // Selects just the edited columns, in the order of names, so now.value(i) belongs to
    // order.at(i).
    const RowSet now = m_db->query(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + quoted(m_table) + u" WHERE "_s
                                       + rowIdentity() + u" = ?"_s + m_db->dialect().lockingRead(),
                                   {id}, &e);
    if (e)
        return fail(e, error);
    if (!now.atRow())
        return gone();
    QList<EditConflict> conflicts;
    QStringList sets;
    QVariantList written;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int c = order.at(i);
        const QVariant theirs = now.value(int(i));
        const auto read = m_readValues.constFind(c);
        // Say 'A' was read and the table now holds 'B'. Typing 'A' leaves the 'B' alone, typing
        // 'B' agrees with it and is written, and typing 'C' is a conflict. If the table still
        // holds 'A', what was typed is written.
        const bool changedThere = read != m_readValues.constEnd() && !sameValue(read.value(), theirs);
        if (changedThere && sameValue(values.at(i), read.value()))
            continue; // typed back to what was read: nothing of ours to store there
        if (changedThere && !sameValue(values.at(i), theirs))
            conflicts.append({m_columns.at(c), read.value(), theirs, m_edits.value(c)});
        sets << names.at(i) + u" = ?"_s;
        written << values.at(i);
    }
    // No UPDATE has run yet at this point, so a conflict leaves the row in the table untouched.
    if (!conflicts.isEmpty()) {
        QStringList fields;
        for (const EditConflict &c : std::as_const(conflicts)) {
            fields << u"%1 ('%2' there, '%3' here)"_s.arg(c.column, c.theirs.toString(), c.mine.toString());
            // Seen now: a store asked for again writes over it knowingly.
            m_readValues.insert(columnIndex(c.column), c.theirs);
        }
        m_conflicts = std::move(conflicts);
        // The row shows what is stored now, beside the edits that wait.
        m_cache.remove(id);
        if (m_model)
            emit m_model->dataChanged(m_model->index(m_pos, 0), m_model->index(m_pos, m_model->columnCount() - 1));
        return fail(DbError::make(DbError::Kind::EditConflict,
                                  u"Changed on another workstation since it was read: %1."_s.arg(fields.join(u"; "_s))),
                    error);
    }
    m_conflicts.clear();
    // Empty when each edit was typed back to the value read while the table had changed; the edits
    // are then dropped without a write.
    if (!sets.isEmpty()) {
        written << id;
        const std::optional<int> changed = m_db->exec(u"UPDATE "_s + quoted(m_table) + u" SET "_s + sets.join(u", "_s)
                                                          + u" WHERE "_s + rowIdentity() + u" = ?"_s,
                                                      written, &e);
        if (!changed)
            return fail(e, error);
        if (*changed == 0)
            return gone();
    }
    // The edits are cleared only after the commit, so a failed one leaves them to be stored again.
    if (!unit.commit(&e))
        return fail(e, error);
    // The next read brings the row as stored, with changes made elsewhere in columns not edited
    // here.
    m_cache.remove(id);
    clearEdits();
    if (m_model)
        emit m_model->dataChanged(m_model->index(m_pos, 0), m_model->index(m_pos, m_model->columnCount() - 1));
    emit rowStored(m_pos);
    return true;
}

// Gives the values as typed, not converted, under the column names of the source.
QVariantMap RecordSource::pendingEdits() const
{
    QVariantMap out;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        out.insert(m_columns.at(it.key()), it.value());
    return out;
}

void RecordSource::cancelUpdate()
{
    const bool wasAdding = m_adding;
    clearEdits();
    m_adding = false;
    if (wasAdding) {
        // addNew() stands on the place after the last row. With five rows this goes back from 5 to
        // 4, and in an empty source to -1.
        if (m_pos >= rowCount())
            m_pos = rowCount() - 1;
        emit currentRowChanged();
    } else if (m_model && hasCurrentRow()) {
        emit m_model->dataChanged(m_model->index(m_pos, 0), m_model->index(m_pos, m_model->columnCount() - 1));
    }
}

bool RecordSource::hasTypedValues() const
{
    for (const QVariant &v : m_edits) {
        if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            return true;
    }
    return false;
}

// Stores or drops what is pending before the position changes; false means that the move must not
// happen. The signal comes first, so a value that a slot sets in reply is still stored.
bool RecordSource::flush(DbError *error)
{
    emit aboutToLeaveRow();
    if (!isDirty() && !m_adding)
        return true;
    if (m_adding && !hasTypedValues()) {
        // An added row nobody typed a value into is dropped, as a bound form
        // does (cells typed into and emptied again are no value).
        cancelUpdate();
        return true;
    }
    return update(error);
}

// Neither stores edits nor checks the range; the move methods do both before calling it.
void RecordSource::setPosition(int pos)
{
    m_pos = pos;
    m_onDeleted = false;
    emit currentRowChanged();
}

bool RecordSource::moveFirst()
{
    if (!flush(nullptr))
        return false;
    setPosition(0);
    return true;
}

bool RecordSource::moveLast()
{
    if (!flush(nullptr))
        return false;
    // Counted after flush(), which may have added a row. An empty source gives 0, where
    // hasCurrentRow() is false.
    setPosition(std::max(0, rowCount() - 1));
    return true;
}

bool RecordSource::moveNext()
{
    if (!flush(nullptr))
        return false;
    // After a delete the following row has moved up: with row 3 deleted, the old row 4 is now 3,
    // and m_pos already names it.
    int target = m_onDeleted ? m_pos : m_pos + 1;
    // Stops at rowCount(), one past the last row, so a loop of moveNext() calls ends with no
    // current row.
    setPosition(std::min(target, rowCount()));
    return true;
}

bool RecordSource::movePrevious()
{
    if (!flush(nullptr))
        return false;
    // Stops at -1, before the first row. After a delete, one less is likewise the row before the
    // deleted one.
    setPosition(std::max(m_pos - 1, -1));
    return true;
}

bool RecordSource::moveTo(int row)
{
    // Staying on the same row stores nothing, so its edits go on waiting.
    if (row == m_pos && !m_adding && !m_onDeleted)
        return true;
    if (!flush(nullptr))
        return false;
    setPosition(std::clamp(row, -1, rowCount()));
    return true;
}

// Moves to the first row, in the source's order, that meets a further condition. False without an
// error means that no such row was reached.
bool RecordSource::findFirstWhere(const QString &condition, const QVariantList &params, DbError *error)
{
    if (isReadOnly() || !m_db)
        return false;
    // The row sought may be one another workstation added (a search by the
    // number it was given there): the count and pages must include it, or
    // it would be placed past the last row and leave no row current.
    DbError e;
    if (!catchUp(&e))
        return fail(e, error);
    const QString identity = rowIdentity();
    QString sql = u"SELECT "_s + identity + u" FROM "_s + quoted(m_table) + u" WHERE ("_s + condition + u')';
    if (!m_condition.isEmpty())
        sql += u" AND ("_s + m_condition + u')';
    sql += u" ORDER BY "_s + (m_orderBy.isEmpty() ? identity : m_orderBy) + u" LIMIT 1"_s;
    // The parameters of the search come first, as its condition does in the statement.
    QVariantList all = params;
    all += m_params;
    RowSet rs = m_db->query(sql, all, &e);
    if (e)
        return fail(e, error);
    if (!rs.atRow())
        return false;
    const qint64 id = rs.value(0).toLongLong();
    int row = positionOf(id);
    if (row < 0 && !m_whole) {
        // Not read yet: its place is the number of rows before it.
        const auto before = countBefore(id, &e);
        if (!before) {
            if (e)
                return fail(e, error);
            return false;
        }
        row = *before;
        // Lets idAt() answer for the row found without reading the rows in between.
        addRun(row, {id});
    }
    if (row < 0)
        return false;
    if (!moveTo(row)) { // the pending edits were refused
        if (error)
            *error = m_lastError;
        return false;
    }
    return true;
}

bool RecordSource::findFirst(const QString &column, const QVariant &value, DbError *error)
{
    if (isReadOnly()) {
        const int c = columnIndex(column);
        // An unknown column leaves c at -1, and the loop does not start.
        for (int i = 0; c >= 0 && i < m_queryRows.size(); ++i) {
            if (m_queryRows.at(i).value(c) == value)
                return moveTo(i);
        }
        return false;
    }
    return findFirstWhere(quoted(column) + u" = ?"_s, {value}, error);
}

// Opens an empty record after the last row. Nothing reaches the table until update(), and
// cancelUpdate() takes it back.
bool RecordSource::addNew()
{
    if (isReadOnly())
        return false;
    if (!flush(nullptr))
        return false;
    m_adding = true;
    m_onDeleted = false;
    clearEdits();
    m_pos = rowCount();
    emit currentRowChanged();
    return true;
}

// Deletes the current row without storing its pending edits; these are dropped only once the
// DELETE has succeeded.
bool RecordSource::deleteCurrent(DbError *error)
{
    if (isReadOnly() || !hasCurrentRow())
        return fail(DbError::make(DbError::Kind::Other, u"No current record."_s), error);
    DbError e;
    const qint64 id = idAt(m_pos);
    (void)rowCount(); // counted while the row is still there
    if (!m_db->exec(u"DELETE FROM "_s + quoted(m_table) + u" WHERE "_s + rowIdentity() + u" = ?"_s, {id}, &e))
        return fail(e, error);
    clearEdits();
    const int row = m_pos;
    // Announced while m_count still includes the row, as Qt requires the begin call before the
    // model's data changes.
    if (m_model)
        m_model->beginRemoveRows({}, row, row);
    removeKnownRow(row);
    m_cache.remove(id);
    if (m_model)
        m_model->endRemoveRows();
    // m_pos keeps its number, which now belongs to the following row, so this flag has to say that
    // no row is current.
    m_onDeleted = true;
    emit rowRemoved(row);
    emit currentRowChanged();
    return true;
}

// Made on the first request and owned by the source as its QObject parent. Until then the other
// methods find no model and skip its signals.
RecordSourceModel *RecordSource::model()
{
    if (!m_model)
        m_model = new RecordSourceModel(this);
    return m_model;
}

// --- RecordSourceModel ---

RecordSourceModel::RecordSourceModel(RecordSource *source) : QAbstractTableModel(source), m_source(source)
{
}

void RecordSourceModel::setShowsNewRow(bool shows)
{
    if (shows == m_showsNewRow)
        return;
    // The extra row changes rowCount() by one, so views have to read the model anew.
    beginResetModel();
    m_showsNewRow = shows;
    endResetModel();
}

// The blank row has the number just past the last stored row, the same place that addNew() gives
// to m_pos.
bool RecordSourceModel::isNewRow(int row) const
{
    return m_showsNewRow && row == m_source->rowCount();
}

int RecordSourceModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_source->rowCount() + (m_showsNewRow ? 1 : 0);
}

int RecordSourceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_source->m_columns.size());
}

QVariant RecordSourceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString column = m_source->m_columns.value(index.column());
    // While adding, m_pos is the place of the new record, so that row shows the edits typed so
    // far.
    const bool current = (index.row() == m_source->m_pos) && (m_source->m_adding || m_source->hasCurrentRow());
    QVariant v = current ? m_source->value(column) : m_source->storedValue(index.row(), column);
    const QString type = m_source->m_types.value(index.column());
    // Editing gets the value unformatted, and one that does not read as a date is shown as it is.
    if (role == Qt::DisplayRole && isDateType(type)) {
        if (const auto d = dates::fromStored(v))
            return dates::shortDateText(*d);
    }
    // A string, such as an amount just typed, stays as it is; stored ten-thousandths become text
    // for display and editing alike.
    if (isCurrencyType(type) && v.typeId() != QMetaType::QString)
        return money::textOfStored(v);
    return v;
}

// Puts a cell's value among the pending edits after making its row current. Changing rows first
// stores the edits of the former row, and when that is refused the cell keeps its value.
bool RecordSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_source->isReadOnly())
        return false;
    const int row = index.row();
    if (isNewRow(row)) {
        // The first cell typed into the blank row starts the new record; further cells join it.
        if (!m_source->m_adding && !m_source->addNew())
            return false;
    } else if (row != m_source->m_pos || m_source->m_adding || m_source->m_onDeleted) {
        if (!m_source->moveTo(row))
            return false;
    }
    if (!m_source->setValue(m_source->m_columns.value(index.column()), value))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RecordSourceModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_source->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

// The heading takes the place of the column's name in headerData(); columns without one keep their
// name.
void RecordSourceModel::setHeading(int column, const QString &heading)
{
    m_headings.insert(column, heading);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QVariant RecordSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        auto it = m_headings.constFind(section);
        return it != m_headings.constEnd() ? it.value() : m_source->m_columns.value(section);
    }
    // Row labels count from 1, while rows are numbered from 0.
    return section + 1;
}

} // namespace platform
