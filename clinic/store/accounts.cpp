/*
 * Computes the totals of the account entries in Tab_Calc and of the payments in tab_calc_visit. A
 * filter gives a condition with placeholders and, separately, the values for them; the totals
 * functions put both into a query built with exactSum() and read it back with sumOf(). A failed
 * query gives nullopt and fills the caller's error, which is kept apart from a sum that is empty
 * because no row matched. The rest decides which filters apply after a search and checks what the
 * user typed.
 */
#include "clinic/store/accounts.h"

#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/namefold.h"

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic::accounts {

namespace {

// Both ends belong to the period. The stored form puts the year first, then month and day, so
// comparing texts compares dates. bounds() supplies the two values in this order.
const QString kBetween = u"\"dat\" >= ? AND \"dat\" <= ?"_s;

QVariantList bounds(QDate from, QDate to)
{
    return {platform::dates::storageText(from), platform::dates::storageText(to)};
}

QString where(const QString &condition)
{
    return condition.isEmpty() ? QString() : u" WHERE "_s + condition;
}

// SQLite's SUM of integers stops with an overflow error past 64 bits, which
// two amounts can reach. Each amount is summed in two parts that cannot
// overflow below a billion rows (its billions and its remainder, both
// truncated toward zero on both engines), and the parts are joined in 128 bits.
constexpr qint64 kPart = 1000000000;

// Gives two result columns for one expression, so callers count columns in pairs. For 2500000000
// and 700000001 the parts are 2 + 0 = 2 and 500000000 + 700000001 = 1200000001, which sumOf()
// joins to 3200000001.
QString exactSum(const QString &expression)
{
    const QString amount = u"CAST("_s + expression + u" AS BIGINT)"_s;
    const QString part = QString::number(kPart);
    return u"SUM("_s + amount + u" / "_s + part + u"), SUM("_s + amount + u" % "_s + part + u')';
}

// The two parts of exactSum() at `column` and `column + 1`, read back
// exactly: NULL (no rows) stays empty.
Sum sumOf(const QList<QVariant> &row, int column)
{
    const QVariant high = row.value(column);
    if (high.isNull() || !high.isValid())
        return std::nullopt;
    return Total(high.toLongLong()) * kPart + Total(row.value(column + 1).toLongLong());
}

} // namespace

QString EntryFilter::condition() const
{
    switch (kind) {
    case Kind::All: return {};
    // The column ignores letter case, so = and LIKE do too.
    case Kind::NameEquals: return u"\"names\" = ?"_s;
    // The folded copies, however the name's letters were written.
    case Kind::NamePrefix: return u"\"names_fold\" LIKE ? ESCAPE '\\'"_s;
    case Kind::Between: return kBetween;
    }
    return {};
}

// Has to match condition() kind by kind: as many values as it has placeholders, in the same order.
QVariantList EntryFilter::params() const
{
    switch (kind) {
    case Kind::All: return {};
    case Kind::NameEquals: return {name};
    // The name is folded first and escaped afterwards, so the pattern compares with names_fold and
    // the escape signs are not folded.
    case Kind::NamePrefix: return {likePrefixPattern(platform::foldForMatch(name))};
    case Kind::Between: return bounds(from, to);
    }
    return {};
}

QString EntryFilter::orderBy() const
{
    // Spellings of one name together, as the index of the folded names holds them.
    return kind == Kind::NamePrefix ? u"\"names_fold\", \"names\""_s : QString();
}

QString PaymentFilter::condition() const
{
    return kind == Kind::Between ? kBetween : QString();
}

QVariantList PaymentFilter::params() const
{
    return kind == Kind::Between ? bounds(from, to) : QVariantList{};
}

// Columns 0 and 1 hold the parts of Mk, 2 and 3 those of bake. A SUM without GROUP BY returns one
// row even when no entry matches, so a result without rows is treated like a failure.
std::optional<EntryTotals> entryTotals(Database &db, const EntryFilter &filter, DbError *error)
{
    DbError e;
    platform::RowSet rs = db.query(u"SELECT "_s + exactSum(u"\"Mk\""_s) + u", "_s + exactSum(u"\"bake\""_s)
                                       + u" FROM \"Tab_Calc\""_s + where(filter.condition()),
                                   filter.params(), &e);
    if (e || rs.isEmpty()) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return EntryTotals{sumOf(rs.row(0), 0), sumOf(rs.row(0), 2)};
}

// The result has two layers: the outer one is empty when the query failed, the inner one when
// there were no payments to add.
std::optional<Sum> paymentsTotal(Database &db, const PaymentFilter &filter, DbError *error)
{
    DbError e;
    platform::RowSet rs
        = db.query(u"SELECT "_s + exactSum(u"\"almd\""_s) + u" FROM \"tab_calc_visit\""_s + where(filter.condition()),
                   filter.params(), &e);
    if (e || rs.isEmpty()) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return sumOf(rs.row(0), 0);
}

std::optional<IncomeStatistics> incomeStatistics(Database &db, QDate from, QDate to, DbError *error)
{
    const auto entries = entryTotals(db, EntryFilter::between(from, to), error);
    if (!entries)
        return std::nullopt;
    const auto paid = paymentsTotal(db, PaymentFilter::between(from, to), error);
    if (!paid)
        return std::nullopt;
    // Takes off the failure layer only; a period without payments stays an empty sum and does not
    // become 0.
    return IncomeStatistics{entries->received, entries->owed, *paid};
}

// Lists every month the period touches, with zeros where nothing was booked. An invalid or
// reversed period gives an empty list, not an error.
std::optional<QList<MonthFigures>> monthlyFigures(Database &db, QDate from, QDate to, DbError *error)
{
    QList<MonthFigures> months;
    if (!from.isValid() || !to.isValid() || to < from)
        return months;
    // Starts at the first of the month so that no month is missed. From 2024-01-31 to 2024-03-01,
    // steps from the 31st would go to 02-29 and 03-29, past the end; from 01-01 they reach 03-01.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        months << MonthFigures{m.year(), m.month(), 0, 0};
    // Turns "yyyy-MM" into a place in the list: with a period from 2023-11, "2024-02" gives 12 +
    // (2 - 11) = 3. A text that is no month, or one outside the list, gives -1 and its row is
    // passed over.
    const auto indexOf = [&](const QString &yearMonth) -> qsizetype {
        const QDate d = QDate::fromString(yearMonth + u"-01"_s, platform::dates::kStoredDate);
        if (!d.isValid())
            return -1;
        const qsizetype i = qsizetype(d.year() - from.year()) * 12 + (d.month() - from.month());
        return i >= 0 && i < months.size() ? i : -1;
    };
    DbError e;
    // The stored form begins with "yyyy-MM", so a month is a prefix.
    platform::RowSet income
        = db.query(u"SELECT substr(\"dat\", 1, 7), "_s + exactSum(u"\"Mk\""_s) + u", "_s + exactSum(u"\"bake\""_s)
                       + u" FROM \"Tab_Calc\" WHERE "_s + kBetween + u" GROUP BY 1"_s,
                   bounds(from, to), &e);
    if (!e) {
        for (int r = 0; r < income.count(); ++r) {
            // A month's income is Mk and bake together; a sum without values counts as 0.
            if (const qsizetype i = indexOf(income.row(r).at(0).toString()); i >= 0)
                months[i].income = sumOf(income.row(r), 1).value_or(0) + sumOf(income.row(r), 3).value_or(0);
        }
        platform::RowSet paid = db.query(u"SELECT substr(\"dat\", 1, 7), "_s + exactSum(u"\"almd\""_s)
                                             + u" FROM \"tab_calc_visit\" WHERE "_s + kBetween + u" GROUP BY 1"_s,
                                         bounds(from, to), &e);
        for (int r = 0; !e && r < paid.count(); ++r) {
            if (const qsizetype i = indexOf(paid.row(r).at(0).toString()); i >= 0)
                months[i].payments = sumOf(paid.row(r), 1).value_or(0);
        }
    }
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return months;
}

// Only a search by period fills the third place with a filter, the same one as in the last place.
// The last place, the filter for the totals, is filled in each case.
EntriesRecompute entriesRecompute(const AccountSearch &search, const QString &currentName)
{
    switch (search.NumberFind) {
    case AccountSearch::NameSearch:
        // The selected patient's totals; the grid keeps what the search found.
        return {false, false, {}, EntryFilter::nameEquals(currentName)};
    case AccountSearch::EntriesPeriod: {
        const EntryFilter period = EntryFilter::between(search.DateS, search.DateE);
        return {true, true, period, period};
    }
    default:
        // No search, or one of the payments: every entry, whatever the grid shows.
        return {false, false, {}, EntryFilter::all()};
    }
}

// The counterpart for payments: any search other than one of payments by period gives the total of
// all payments.
PaymentsRecompute paymentsRecompute(const AccountSearch &search)
{
    if (search.NumberFind == AccountSearch::PaymentsPeriod) {
        const PaymentFilter period = PaymentFilter::between(search.DateS, search.DateE);
        return {true, period, period};
    }
    return {false, {}, PaymentFilter::all()};
}

// Drops leading blanks only, so "  Ali " becomes "Ali " and the blank at the end still counts in
// the match.
QString namePrefixOf(const QString &typed)
{
    qsizetype i = 0;
    while (i < typed.size() && typed.at(i).isSpace())
        ++i;
    return typed.mid(i);
}

// Escapes the wildcards so that they match themselves: 50%_a becomes 50\%\_a%. The backslash must
// stay the one named by ESCAPE in EntryFilter::condition(). An empty prefix gives a bare %, which
// matches any name.
QString likePrefixPattern(const QString &prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 1);
    for (const QChar c : prefix) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

// The first fault found is the one reported, empty boxes before unreadable dates. The dates are
// filled in only when both can be read, which includes an end before the start; the same day at
// both ends is accepted.
Period checkPeriod(const QString &startText, const QString &endText)
{
    Period p;
    if (startText.trimmed().isEmpty())
        p.check = PeriodCheck::StartEmpty;
    else if (endText.trimmed().isEmpty())
        p.check = PeriodCheck::EndEmpty;
    else if (const auto s = platform::dates::parseDate(startText); !s)
        p.check = PeriodCheck::StartNotDate;
    else if (const auto e = platform::dates::parseDate(endText); !e)
        p.check = PeriodCheck::EndNotDate;
    else {
        p.from = *s;
        p.to = *e;
        if (*e < *s)
            p.check = PeriodCheck::EndBeforeStart;
    }
    return p;
}

} // namespace clinic::accounts
