/*
 * Checks the ledger's filters, sums, monthly figures and period checks by writing rows straight
 * into Tab_Calc and tab_calc_visit and reading them back through the accounts functions. Qt Test
 * calls init() before each test function and again before each data row, so a test starts on an
 * empty ledger and sees just the rows it enters itself. The entry and payment helpers turn decimal
 * text into integer units of one ten-thousandth, and the expected values are given either in those
 * units or as text. The recompute and period-check tests need no rows: they look at the decision
 * the function returns.
 */
#include "clinic/store/accounts.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/money.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace clinic::accounts;
using platform::Database;

// Lets PeriodCheck travel through a QTest data column, so that periodChecksInOrder can fetch the
// expected outcome as the enum itself.
Q_DECLARE_METATYPE(clinic::accounts::PeriodCheck)

namespace {
// Gives the integer form in which the tables hold money: 10000 units make 1, so "30" becomes
// 300000 and "0.5" becomes 5000. The text has to be one that parses, because the result is
// unwrapped without a check.
qint64 units(const QString &amount)
{
    return platform::money::parse(amount).value();
}
} // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private:
    // Declared before the database members and so destroyed after them: the directory must outlive
    // whatever still uses a path inside it.
    QTemporaryDir m_dir;
    Database m_db;
    // Remade by each init(). It supplies the location that m_db opens, so it has to live as long
    // as the connection is in use.
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;

    // Adds one ledger row: received goes to "Mk" and owed to bake. A null name, an empty date and
    // a null amount are stored as NULL and not as blank text or 0, which is what lets the tests
    // tell a missing sum from a sum of zero.
    void entry(const QString &name, const QString &date, const QVariant &received, const QVariant &owed,
               const QString &bean = {})
    {
        // Keeps null as null before converting. Passing a null amount on to units() would ask it
        // to parse an empty text.
        const auto amount = [](const QVariant &v) -> QVariant {
            return v.isNull() ? QVariant() : QVariant(qlonglong(units(v.toString())));
        };
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Calc\" (names, dat, \"Mk\", bake, bean) VALUES (?, ?, ?, ?, ?)"_s,
                     {name.isNull() ? QVariant() : QVariant(name), date.isEmpty() ? QVariant() : QVariant(date),
                      amount(received), amount(owed), bean});
    }
    // Adds one payment row, with the amount in the same units as the ledger, so that net figures
    // can subtract one from the other directly.
    void payment(const QString &date, const QString &amount)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_calc_visit (dat, almd) VALUES (?, ?)"_s, {date, units(amount)});
    }
    // Runs a filter the way a caller would, from its three parts: condition, parameters and order.
    // An empty condition or order leaves its clause out, since a bare WHERE or ORDER BY would not
    // be valid SQL. The parameters are bound by position, so the condition must stay the only part
    // with placeholders.
    QStringList namesFound(const EntryFilter &f)
    {
        QString sql = u"SELECT names FROM \"Tab_Calc\""_s;
        if (!f.condition().isEmpty())
            sql += u" WHERE "_s + f.condition();
        if (!f.orderBy().isEmpty())
            sql += u" ORDER BY "_s + f.orderBy();
        const platform::RowSet rs = m_db.query(sql, f.params());
        QStringList names;
        for (int i = 0; i < rs.count(); ++i)
            names << rs.row(i).at(0).toString();
        return names;
    }

private slots:
    void init()
    {
        // The connection is closed before m_fresh is replaced, because the assignment below
        // destroys the previous database object.
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        const QString path = m_fresh->location();
        // Clears a file left at this path, so that opening creates the tables anew. The result is
        // ignored because having nothing to remove is the normal case.
        QFile::remove(path);
        QVERIFY(clinic::openClinicDatabase(m_db, path));
    }

    // Periods and names are ranges of the ledger's indexes, with the amounts
    // read from the index itself.
    void searchesAndTotalsReadTheIndexes_data()
    {
        // The statements are put together from the filters' own condition, order and parameters,
        // so a change in how a filter words its condition shows up here as a different plan. The
        // index column holds the piece of plan text that must appear.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("index");
        const EntryFilter period = EntryFilter::between({2004, 1, 1}, {2004, 12, 31});
        const EntryFilter name = EntryFilter::namePrefix(u"أحمد"_s);
        const EntryFilter equal = EntryFilter::nameEquals(u"أحمد"_s);
        const PaymentFilter paid = PaymentFilter::between({2004, 1, 1}, {2004, 12, 31});
        QTest::newRow("period totals") << u"SELECT SUM(\"Mk\"), SUM(bake) FROM \"Tab_Calc\" WHERE "_s
                + period.condition() << period.params()
                                       << u"SEARCH Tab_Calc USING COVERING INDEX Tab_Calc_by_date"_s;
        QTest::newRow("period rows") << u"SELECT \"_rid\" FROM \"Tab_Calc\" WHERE "_s + period.condition()
                                     << period.params() << u"SEARCH Tab_Calc USING COVERING INDEX Tab_Calc_by_date"_s;
        QTest::newRow("name rows") << u"SELECT \"_rid\" FROM \"Tab_Calc\" WHERE "_s + name.condition() + u" ORDER BY "_s
                + name.orderBy() << name.params()
                                   << u"SEARCH Tab_Calc USING COVERING INDEX Tab_Calc_by_names_fold"_s;
        QTest::newRow("name totals") << u"SELECT SUM(\"Mk\"), SUM(bake) FROM \"Tab_Calc\" WHERE "_s + name.condition()
                                     << name.params()
                                     << u"SEARCH Tab_Calc USING COVERING INDEX Tab_Calc_by_names_fold"_s;
        // An exact name is expected to use Tab_Calc_by_name, not the folded index of the prefix
        // search, and the "(names=?)" in the text pins an equality lookup and not merely the
        // index.
        QTest::newRow("one patient's totals")
            << u"SELECT SUM(\"Mk\"), SUM(bake) FROM \"Tab_Calc\" WHERE "_s + equal.condition() << equal.params()
            << u"SEARCH Tab_Calc USING COVERING INDEX Tab_Calc_by_name (names=?)"_s;
        QTest::newRow("period payments") << u"SELECT SUM(almd) FROM tab_calc_visit WHERE "_s + paid.condition()
                                         << paid.params()
                                         << u"SEARCH tab_calc_visit USING COVERING INDEX tab_calc_visit_by_date"_s;
    }
    void searchesAndTotalsReadTheIndexes()
    {
        SKIP_ON_SERVER("the plan's wording is SQLite's (EXPLAIN QUERY PLAN)");
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, index);
        // The plan is asked for with the same parameters as the real query, and the statement
        // itself is not run.
        const platform::RowSet plan = m_db.query(u"EXPLAIN QUERY PLAN "_s + sql, params);
        QStringList steps;
        // SQLite puts the readable description of a step in the last column of the plan; the
        // columns before it are numbers.
        for (int i = 0; i < plan.count(); ++i)
            steps << plan.row(i).last().toString();
        // One matching step is enough: further steps, such as a sort, do not fail the test. On
        // failure the whole plan is printed.
        QVERIFY2(steps.join(u'\n').contains(index), qPrintable(steps.join(u" / "_s)));
    }

    // SQL's SUM over no rows is NULL, and the totals keep that as an empty value, while total()
    // counts an empty side as 0.
    void emptyLedgerSumsAreEmpty()
    {
        const auto t = entryTotals(m_db, EntryFilter::all());
        QVERIFY(t);
        QVERIFY(!t->received);
        QVERIFY(!t->owed);
        QCOMPARE(t->total(), 0);
        const auto p = paymentsTotal(m_db, PaymentFilter::all());
        QVERIFY(p);
        // Two levels are told apart here: the outer value says that the query worked, the inner
        // one whether there was anything to sum.
        QVERIFY(!p->has_value());
    }

    void totalsOfEntries_data()
    {
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("owed");
        QTest::addColumn<QString>("sumReceived");
        QTest::addColumn<QString>("sumOwed");
        QTest::addColumn<QString>("total");
        QTest::newRow("100/50 and 30/0") << QStringList{u"100"_s, u"30"_s} << QStringList{u"50"_s, u"0"_s} << u"130"_s
                                         << u"50"_s << u"180"_s;
        // In units the received side is 1000 + 2000 = 3000 and the owed side 7000 + 1 = 7001, so
        // the total is 10001, shown as 1.0001. Binary fractions could not promise these texts.
        QTest::newRow("decimals exactly") << QStringList{u"0.1"_s, u"0.2"_s} << QStringList{u"0.7"_s, u"0.0001"_s}
                                          << u"0.3"_s << u"0.7001"_s << u"1.0001"_s;
        // An empty text in the lists is entered as NULL. With both owed amounts NULL the expected
        // owed sum is empty, not "0", while the received 5 still makes the total.
        QTest::newRow("an empty amount counts as 0")
            << QStringList{u"5"_s, QString()} << QStringList{QString(), QString()} << u"5"_s << QString() << u"5"_s;
        QTest::newRow("refunds below zero")
            << QStringList{u"-12.5"_s} << QStringList{u"2.25"_s} << u"-12.5"_s << u"2.25"_s << u"-10.25"_s;
    }
    void totalsOfEntries()
    {
        QFETCH(QStringList, received);
        QFETCH(QStringList, owed);
        QFETCH(QString, sumReceived);
        QFETCH(QString, sumOwed);
        QFETCH(QString, total);
        // The two lists are walked in step, so each data row must give as many owed amounts as
        // received ones.
        for (qsizetype i = 0; i < received.size(); ++i)
            entry(u"p"_s, u"2004-03-01"_s, received.at(i).isEmpty() ? QVariant() : QVariant(received.at(i)),
                  owed.at(i).isEmpty() ? QVariant() : QVariant(owed.at(i)));
        const auto t = entryTotals(m_db, EntryFilter::all());
        QVERIFY(t);
        // A missing sum is compared as an empty text, which keeps it distinct from a real sum of
        // zero.
        QCOMPARE(t->received ? platform::money::text(*t->received) : QString(), sumReceived);
        QCOMPARE(t->owed ? platform::money::text(*t->owed) : QString(), sumOwed);
        QCOMPARE(platform::money::text(t->total()), total);
    }

    // Amounts accepted one by one never make a total that cannot be read:
    // the sums are exact far past 64 bits, whatever their sign.
    void totalsStayExactPastSixtyFourBits_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("sum");
        // Each amount fits a signed 64-bit count of units, but the sum, about 1.02e19 units, is
        // beyond the limit of about 9.22e18.
        QTest::newRow("two large amounts")
            << QStringList{u"123456789012345"_s, u"900000000000000"_s} << u"1023456789012345"_s;
        // 922337203685477.5807 is the largest signed 64-bit integer, 9223372036854775807, read as
        // ten-thousandths. Each row can just be stored; two of them already overflow.
        QTest::newRow("largest, three times")
            << QStringList{u"922337203685477.5807"_s, u"922337203685477.5807"_s, u"922337203685477.5807"_s}
            << u"2767011611056432.7421"_s;
        QTest::newRow("most negative, twice")
            << QStringList{u"-922337203685477.5807"_s, u"-922337203685477.5807"_s} << u"-1844674407370955.1614"_s;
        // The result fits in 64 bits again, but adding in the order of entry passes through twice
        // the maximum on the way. A sum that overflowed midway would fail although its answer is
        // small enough.
        QTest::newRow("mixed signs cancel") << QStringList{u"922337203685477.5807"_s, u"922337203685477.5807"_s,
                                                           u"-922337203685477.5807"_s, u"-0.0007"_s}
                                            << u"922337203685477.58"_s;
    }
    void totalsStayExactPastSixtyFourBits()
    {
        QFETCH(QStringList, amounts);
        QFETCH(QString, sum);
        for (const QString &a : amounts) {
            // The same amount goes in as received, owed and paid. Each single sum is therefore the
            // expected one, income is twice that, and net, income less payments, comes back to the
            // expected sum.
            entry(u"p"_s, u"2004-03-01"_s, a, a);
            payment(u"2004-03-01"_s, a);
        }
        const auto t = entryTotals(m_db, EntryFilter::all());
        QVERIFY(t);
        QCOMPARE(platform::money::text(t->received.value()), sum);
        QCOMPARE(platform::money::text(t->owed.value()), sum);
        // The doubling is done on a Total and not on a 64-bit integer, since the expected value
        // itself may be past that range.
        const Total twice = *platform::money::parseTotal(sum) * 2;
        QCOMPARE(platform::money::text(t->total()), platform::money::text(twice));
        const auto s = incomeStatistics(m_db, {2004, 3, 1}, {2004, 3, 1});
        QVERIFY(s);
        QCOMPARE(platform::money::text(s->income()), platform::money::text(twice));
        QCOMPARE(platform::money::text(s->payments.value()), sum);
        QCOMPARE(platform::money::text(s->net()), sum);
        // The monthly figures add up by their own route, so the large sums are checked there too;
        // the period lies in one month and must give one element.
        const auto months = monthlyFigures(m_db, {2004, 3, 1}, {2004, 3, 31});
        QVERIFY(months);
        QCOMPARE(months->size(), 1);
        QCOMPARE(platform::money::text(months->at(0).income), platform::money::text(twice));
        QCOMPARE(platform::money::text(months->at(0).payments), sum);
    }

    void nameSearchMatchesTheBeginningLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Found names come back in name order, not in order of entry: أحمد علي was entered before
        // أحمد حسن. The entry محمد أحمد stays out because it has the typed text only at its end.
        QTest::newRow("arabic beginning, by name") << u"أحمد"_s << QStringList{u"أحمد حسن"_s, u"أحمد علي"_s};
        QTest::newRow("leading blanks dropped") << u"  أحمد ع"_s << QStringList{u"أحمد علي"_s};
        QTest::newRow("latin ignores case") << u"SAM"_s << QStringList{u"sam%x"_s, u"Sami"_s};
        QTest::newRow("percent is plain") << u"sam%"_s << QStringList{u"sam%x"_s};
        // The entry abb is the counterexample: it would be found as well if the underscore stood
        // for any character. In the same way omar guards the star row below.
        QTest::newRow("underscore is plain") << u"a_"_s << QStringList{u"a_b"_s};
        QTest::newRow("star is plain") << u"o*"_s << QStringList{};
        QTest::newRow("quote and backslash") << u"O'B\\"_s << QStringList{u"O'B\\rien"_s};
        QTest::newRow("no match") << u"زيد"_s << QStringList{};
    }
    void nameSearchMatchesTheBeginningLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        for (const QString &n : {u"محمد أحمد"_s, u"أحمد علي"_s, u"أحمد حسن"_s, u"Sami"_s, u"sam%x"_s, u"abb"_s,
                                 u"a_b"_s, u"omar"_s, u"O'B\\rien"_s})
            entry(n, u"2004-01-01"_s, u"1"_s, u"0"_s);
        // What was typed first goes through namePrefixOf, which drops the leading blanks, and only
        // then becomes a filter.
        QCOMPARE(namesFound(EntryFilter::namePrefix(namePrefixOf(typed))), found);
        const auto t = entryTotals(m_db, EntryFilter::namePrefix(namePrefixOf(typed)));
        QVERIFY(t);
        // Each entry holds 1 received and 0 owed, so the total counts the matches: two names found
        // give 20000 units. This shows that totals and listing select the same rows.
        QCOMPARE(t->total(), Total(found.size()) * 10000);
    }

    void nameEqualsIgnoresCaseOnly()
    {
        entry(u"Sami"_s, u"2004-01-01"_s, u"10"_s, u"1"_s);
        entry(u"sami"_s, u"2004-01-02"_s, u"20"_s, u"2"_s);
        entry(u"Samira"_s, u"2004-01-03"_s, u"40"_s, u"4"_s);
        entry(u"S%"_s, u"2004-01-03"_s, u"80"_s, u"8"_s);
        const auto t = entryTotals(m_db, EntryFilter::nameEquals(u"SAMI"_s));
        QVERIFY(t);
        // 10 + 20 = 30, or 300000 units: Sami and sami are one name, while Samira, which only
        // begins with it, adds nothing.
        QCOMPARE(t->received, Sum(300000));
        QCOMPARE(t->owed, Sum(30000));
        // Only the entry literally named S% counts. Read as a pattern, the text would also bring
        // in Sami, sami and Samira.
        QCOMPARE(entryTotals(m_db, EntryFilter::nameEquals(u"S%"_s))->received, Sum(800000));
        QVERIFY(!entryTotals(m_db, EntryFilter::nameEquals(QString()))->received);
    }

    void periodsAreInclusiveDates()
    {
        entry(u"a"_s, u"2004-01-14"_s, u"1"_s, u"0"_s);
        entry(u"b"_s, u"2004-01-15"_s, u"2"_s, u"0"_s);
        entry(u"c"_s, u"2004-02-01"_s, u"4"_s, u"0"_s);
        entry(u"d"_s, u"2004-02-02"_s, u"8"_s, u"0"_s);
        // An entry without a date belongs to no period. Its amount of 16 would be visible in the
        // sum below if it were counted.
        entry(u"e"_s, QString(), u"16"_s, u"0"_s);
        const EntryFilter f = EntryFilter::between({2004, 1, 15}, {2004, 2, 1});
        QCOMPARE(namesFound(f), (QStringList{u"b"_s, u"c"_s}));
        // Both end days count: 2 on 15 January and 4 on 1 February make 60000 units.
        QCOMPARE(entryTotals(m_db, f)->received, Sum(60000));
        QCOMPARE(namesFound(EntryFilter::between({2004, 2, 1}, {2004, 2, 1})), QStringList{u"c"_s});
        // A period whose end lies before its start finds nothing and is not turned round.
        QCOMPARE(namesFound(EntryFilter::between({2004, 3, 10}, {2004, 3, 1})), QStringList{});
    }

    void incomeStatisticsOfAPeriod()
    {
        entry(u"a"_s, u"2004-03-04"_s, u"100"_s, u"50"_s);
        entry(u"b"_s, u"2004-03-05"_s, u"30"_s, u"0"_s);
        entry(u"c"_s, u"2004-03-06"_s, u"1000"_s, u"0"_s); // outside
        payment(u"2004-03-04"_s, u"150"_s);
        payment(u"2004-03-05"_s, u"50"_s);
        payment(u"2004-02-28"_s, u"7"_s); // outside
        // Income is received plus owed, 130 + 50 = 180. Payments inside the two days are 150 + 50
        // = 200, so net is -20. The rows marked as outside lie one day after the end and some days
        // before the start.
        const auto s = incomeStatistics(m_db, {2004, 3, 4}, {2004, 3, 5});
        QVERIFY(s);
        QCOMPARE(s->received, Sum(1300000));
        QCOMPARE(s->owed, Sum(500000));
        QCOMPARE(platform::money::text(s->income()), u"180"_s);
        QCOMPARE(s->payments, Sum(2000000));
        QCOMPARE(platform::money::text(s->net()), u"-20"_s);

        // A period without rows still succeeds: the three sums are empty, and net treats them as
        // 0.
        const auto none = incomeStatistics(m_db, {1999, 1, 1}, {1999, 12, 31});
        QVERIFY(none);
        QVERIFY(!none->received && !none->owed && !none->payments);
        QCOMPARE(none->net(), 0);
    }

    void monthlyFiguresCoverEveryMonth()
    {
        entry(u"a"_s, u"2004-01-10"_s, u"100"_s, u"50"_s);
        entry(u"b"_s, u"2004-01-31"_s, u"0.5"_s, QVariant());
        entry(u"c"_s, u"2004-03-01"_s, u"10"_s, u"0"_s);
        entry(u"d"_s, u"2004-03-02"_s, u"99"_s, u"0"_s); // after the end
        payment(u"2004-02-15"_s, u"20"_s);
        payment(u"2003-12-31"_s, u"99"_s); // before the start
        const auto months = monthlyFigures(m_db, {2004, 1, 5}, {2004, 3, 1});
        QVERIFY(months);
        // January is 100 + 50 + 0.5 = 150.5, or 1505000 units. February has no entries but is
        // listed for its payment. March counts only its first day, because the period's own limits
        // hold inside the first and last month.
        QCOMPARE(*months, (QList<MonthFigures>{{2004, 1, 1505000, 0}, {2004, 2, 0, 200000}, {2004, 3, 100000, 0}}));
        QCOMPARE(monthlyFigures(m_db, {2004, 3, 1}, {2004, 2, 1})->size(), 0);
    }

    // How "..." recomputes, by search mode.
    void recomputationBySearchMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reloadNames");
        QTest::addColumn<bool>("requeryEntries");
        QTest::addColumn<int>("entryTotalsKind");
        QTest::addColumn<bool>("requeryPayments");
        QTest::addColumn<int>("paymentTotalKind");
        using EK = EntryFilter::Kind;
        using PK = PaymentFilter::Kind;
        // The filter kinds go through the table as int, so that no metatype is needed for the two
        // nested enums.
        QTest::newRow("0 no search") << 0 << false << false << int(EK::All) << false << int(PK::All);
        QTest::newRow("1 name search: the selected patient")
            << 1 << false << false << int(EK::NameEquals) << false << int(PK::All);
        QTest::newRow("2 entries period: grid and totals of the period")
            << 2 << true << true << int(EK::Between) << false << int(PK::All);
        // The two sides are independent: a payments period leaves the entry totals over the whole
        // ledger, just as an entries period leaves the payments total alone.
        QTest::newRow("3 payments period: all entries, payments of the period")
            << 3 << false << false << int(EK::All) << true << int(PK::Between);
    }
    void recomputationBySearchMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, reloadNames);
        QFETCH(bool, requeryEntries);
        QFETCH(int, entryTotalsKind);
        QFETCH(bool, requeryPayments);
        QFETCH(int, paymentTotalKind);
        AccountSearch search;
        search.NumberFind = quint8(mode);
        // The dates are set in every mode, so the rows without a period also prove that leftover
        // dates in the search are ignored.
        search.DateS = {2004, 1, 15};
        search.DateE = {2004, 2, 1};
        const EntriesRecompute e = entriesRecompute(search, u"سامي"_s);
        QCOMPARE(e.reloadNames, reloadNames);
        QCOMPARE(e.requeryGrid, requeryEntries);
        QCOMPARE(int(e.totalsFilter.kind), entryTotalsKind);
        if (e.totalsFilter.kind == EntryFilter::Kind::NameEquals)
            QCOMPARE(e.totalsFilter.name, u"سامي"_s);
        // When the grid is queried again it must show exactly the rows that the totals add up.
        if (e.requeryGrid)
            QCOMPARE(e.gridFilter, e.totalsFilter);
        if (e.totalsFilter.kind == EntryFilter::Kind::Between)
            QCOMPARE(e.totalsFilter.from, search.DateS);
        const PaymentsRecompute p = paymentsRecompute(search);
        QCOMPARE(p.requeryGrid, requeryPayments);
        QCOMPARE(int(p.totalFilter.kind), paymentTotalKind);
        if (p.requeryGrid)
            QCOMPARE(p.gridFilter, PaymentFilter::between(search.DateS, search.DateE));
    }

    void periodChecksInOrder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<PeriodCheck>("check");
        QTest::newRow("both empty") << QString() << QString() << PeriodCheck::StartEmpty;
        // The start is no date, yet the empty end is reported: both fields are checked for
        // emptiness before either is read as a date. A blank counts as empty.
        QTest::newRow("end empty") << u"x"_s << u" "_s << PeriodCheck::EndEmpty;
        QTest::newRow("start no date") << u"32/01/2004"_s << u"x"_s << PeriodCheck::StartNotDate;
        QTest::newRow("end no date") << u"01/01/2004"_s << u"x"_s << PeriodCheck::EndNotDate;
        // Compared as text, "15/01/2004" would come after "01/02/2004" and the period would be
        // refused.
        QTest::newRow("compared as dates, not texts") << u"15/01/2004"_s << u"01/02/2004"_s << PeriodCheck::Ok;
        QTest::newRow("start after end") << u"05/03/2004"_s << u"04/03/2004"_s << PeriodCheck::EndBeforeStart;
        QTest::newRow("one day") << u"04/03/2004"_s << u"04/03/2004"_s << PeriodCheck::Ok;
        QTest::newRow("arabic-indic digits") << u"٠٤/٠٣/٢٠٠٤"_s << u"05/03/2004"_s << PeriodCheck::Ok;
    }
    void periodChecksInOrder()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(PeriodCheck, check);
        // Must be set before checkPeriod, which reads the fields in this format: 05/03/2004 is 5
        // March here.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        const Period p = checkPeriod(start, end);
        QCOMPARE(p.check, check);
        if (check == PeriodCheck::Ok)
            QVERIFY(p.from.isValid() && p.to.isValid() && p.from <= p.to);
    }
};

// The guiless main makes a QCoreApplication, which suffices because no test shows a widget. The
// moc include after it is needed since the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
