/*
 * Tests money amounts held as whole ten-thousandths in 64-bit integers, so that 12.5 is 125000 and
 * sums carry no rounding error. Typed text is parsed strictly into these units, and units are
 * turned back into the shortest plain decimal. Totals go through a wider type, because a sum can
 * exceed what one amount may hold. The last test takes the same conversions through a RecordSource
 * bound to a currency column, from typed text to the stored integer and back to the model.
 */
#include "platform/db/database.h"
#include "platform/db/money.h"
#include "platform/db/recordsource.h"
#include "platform/testing/sqltest.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
namespace money = platform::money;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void parsesTypedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qlonglong>("units");
        // Units are the amount times 10000, so 130 becomes 1300000.
        QTest::newRow("whole") << u"130"_s << true << 1300000LL;
        QTest::newRow("decimal-point") << u"12.5"_s << true << 125000LL;
        QTest::newRow("four-decimals") << u"0.0001"_s << true << 1LL;
        // Digits after the fourth decimal are accepted only while they are zero, as they lose
        // nothing. Compare 0.00001 below, which is refused and not rounded to 0.
        QTest::newRow("zeros-beyond-four") << u"1.250000"_s << true << 12500LL;
        QTest::newRow("leading-point") << u".5"_s << true << 5000LL;
        QTest::newRow("trailing-point") << u"7."_s << true << 70000LL;
        QTest::newRow("minus") << u"-20"_s << true << -200000LL;
        QTest::newRow("blanks-around") << u"  15 "_s << true << 150000LL;
        QTest::newRow("arabic-indic") << u"١٢٣"_s << true << 1230000LL;
        // Uses the Arabic decimal separator, a different character from the point and from the
        // comma.
        QTest::newRow("arabic-decimal-sign") << u"١٢٫٥"_s << true << 125000LL;
        // The Persian and Urdu forms of the digits have code points of their own, separate from
        // the Arabic-Indic ones above.
        QTest::newRow("eastern-digits") << u"۴۵"_s << true << 450000LL;
        // The units are the largest 64-bit signed value. One ten-thousandth more, in the row
        // too-large, has to be refused and must not wrap to a negative amount.
        QTest::newRow("largest") << u"922337203685477.5807"_s << true << 9223372036854775807LL;
        QTest::newRow("empty") << QString() << false << 0LL;
        QTest::newRow("minus-alone") << u"-"_s << false << 0LL;
        QTest::newRow("point-alone") << u"."_s << false << 0LL;
        QTest::newRow("text") << u"abc"_s << false << 0LL;
        QTest::newRow("arabic-text") << u"مئة"_s << false << 0LL;
        // A comma is refused and not skipped, since 1,000 could mean a thousand or, where the
        // comma marks decimals, one.
        QTest::newRow("grouping") << u"1,000"_s << false << 0LL;
        QTest::newRow("two-points") << u"1.2.3"_s << false << 0LL;
        QTest::newRow("exponent") << u"1e3"_s << false << 0LL;
        QTest::newRow("plus") << u"+5"_s << false << 0LL;
        QTest::newRow("minus-inside") << u"5-"_s << false << 0LL;
        QTest::newRow("blank-inside") << u"1 000"_s << false << 0LL;
        QTest::newRow("five-decimals") << u"0.00001"_s << false << 0LL;
        QTest::newRow("too-large") << u"922337203685477.5808"_s << false << 0LL;
        QTest::newRow("far-too-large") << u"99999999999999999999"_s << false << 0LL;
    }
    void parsesTypedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(qlonglong, units);
        const auto parsed = money::parse(typed);
        QCOMPARE(parsed.has_value(), valid);
        // A refused text leaves the optional empty, so its value may be read only for valid rows.
        if (valid)
            QCOMPARE(*parsed, units);
    }

    void showsPlainDecimals_data()
    {
        QTest::addColumn<qlonglong>("units");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0LL << u"0"_s;
        QTest::newRow("whole") << 1800000LL << u"180"_s;
        // 12500 units are 1.2500 in full. The zeros at the end go, and for whole amounts the point
        // goes with them.
        QTest::newRow("no-trailing-zeros") << 12500LL << u"1.25"_s;
        QTest::newRow("smallest-unit") << 1LL << u"0.0001"_s;
        QTest::newRow("negative") << -200000LL << u"-20"_s;
        // The whole part is 0 and cannot carry the sign, so the minus has to be written
        // separately.
        QTest::newRow("negative-fraction") << -5000LL << u"-0.5"_s;
        QTest::newRow("no-grouping-or-exponent") << 123456789012340000LL << u"12345678901234"_s;
        // The smallest 64-bit value has no positive counterpart, so code that negates it first to
        // print the digits would overflow.
        QTest::newRow("most-negative") << std::numeric_limits<qint64>::min() << u"-922337203685477.5808"_s;
    }
    void showsPlainDecimals()
    {
        QFETCH(qlonglong, units);
        QFETCH(QString, shown);
        QCOMPARE(money::text(units), shown);
    }

    // A total is wider than one amount and reads back exactly as shown.
    void totalsWiderThanOneAmount_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("past one amount") << u"1023456789012345"_s << true;
        // Twice the largest single amount, with a minus: 2 x 9223372036854775807 is
        // 18446744073709551614 units.
        QTest::newRow("negative fraction past one amount") << u"-1844674407370955.1614"_s << true;
        // In units this is 2^127 - 1, the top of a signed 128-bit integer. The next row is one
        // unit higher and has to be refused.
        QTest::newRow("largest total") << u"17014118346046923173168730371588410.5727"_s << true;
        QTest::newRow("beyond the largest") << u"17014118346046923173168730371588410.5728"_s << false;
        QTest::newRow("text") << u"x"_s << false;
    }
    void totalsWiderThanOneAmount()
    {
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        const auto total = money::parseTotal(shown);
        QCOMPARE(total.has_value(), valid);
        if (valid) {
            QCOMPARE(money::text(*total), shown);
            QCOMPARE(money::text(money::totalOfShown(shown) + money::totalOfShown(shown) - *total), shown);
        }
        // One amount stays within 64 bits.
        QVERIFY(!money::parse(u"1023456789012345"_s));
    }

    void storedValuesAndShownTexts()
    {
        // A missing amount shows as blank, not as 0, but counts as 0 units in arithmetic.
        QCOMPARE(money::textOfStored(QVariant()), QString());
        QCOMPARE(money::textOfStored(QVariant(qlonglong(3000))), u"0.3"_s);
        QCOMPARE(money::unitsOfStored(QVariant()), 0);
        QCOMPARE(money::unitsOfShown(QString()), 0);
        // Unreadable text gives 0 here, where parse() reports it as invalid. Code that must tell a
        // bad entry from a zero has to call parse().
        QCOMPARE(money::unitsOfShown(u"x"_s), 0);
        QCOMPARE(money::unitsOfShown(u"-20"_s), -200000);
    }

    // A currency column of a bound source takes typed decimals, stores whole
    // ten-thousandths and shows decimals again; sums stay exact.
    void currencyColumnThroughARecordSource()
    {
        // The order of the locals matters: they are destroyed in reverse, so the source goes
        // before the database it points to, and the database before its directory.
        QTemporaryDir dir;
        platform::Database db;
        QVERIFY(db.open(dir.filePath(u"m.db"_s), platform::Database::Options::creating()));
        QVERIFY_EXEC(db, u"CREATE TABLE t (_rid INTEGER PRIMARY KEY, amount CURRENCY)"_s);
        platform::RecordSource src;
        src.setDatabase(&db);
        src.setTable(u"t"_s);
        QVERIFY(src.requery());
        // The three texts become 1000, 2000 and 1 unit. The last is typed in Arabic digits and is
        // the smallest step, so a rounding sum would lose it.
        for (const QString &typed : {u"0.1"_s, u"0.2"_s, u"٠٫٠٠٠١"_s}) {
            QVERIFY(src.addNew());
            QVERIFY(src.setValue(u"amount"_s, typed));
            QVERIFY2(src.update(), qPrintable(src.lastError().message));
        }
        // Asks for the storage type as well as the value, because SQLite could also hold the
        // amount as text or as a floating-point number in a column declared this way.
        QCOMPARE(db.scalar(u"SELECT typeof(amount) || ':' || amount FROM t WHERE _rid = 1"_s).toString(),
                 u"integer:1000"_s);
        // 1000 + 2000 + 1, added by the engine on the integers.
        QCOMPARE(db.scalar(u"SELECT SUM(amount) FROM t"_s).toLongLong(), 3001);
        QCOMPARE(src.model()->data(src.model()->index(1, 0)).toString(), u"0.2"_s);
        // The edit role gives the decimal text too. If it gave 2000, an editor that wrote its
        // value back unchanged would store ten thousand times the amount.
        QCOMPARE(src.model()->data(src.model()->index(1, 0), Qt::EditRole).toString(), u"0.2"_s);

        QVERIFY(src.moveTo(0));
        // The comma is not a decimal sign here. setValue() still takes the text, and the refusal
        // comes from update(), where it is reported as InvalidValue.
        QVERIFY(src.setValue(u"amount"_s, u"12,5"_s));
        platform::DbError e;
        QVERIFY(!src.update(&e));
        QCOMPARE(e.kind, platform::DbError::Kind::InvalidValue);
        src.cancelUpdate();
        // Read straight from the database and not through the source, to show that the refused
        // edit never reached the row.
        QCOMPARE(db.scalar(u"SELECT amount FROM t WHERE _rid = 1"_s).toLongLong(), 1000);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
