/*
 * Checks the reading and writing of dates and times as text, and the conversion between twips and
 * pixels. The date functions depend on a short date format held outside the test class, which init
 * puts back to day first before every test function and data row. A test may therefore change the
 * format without upsetting the next one. Input that can't be read gives an empty result, which the
 * tables write as an invalid QDate or QTime.
 */
#include "platform/db/dates.h"
#include "platform/forms/twips.h"

#include <QTest>

using namespace Qt::StringLiterals;
namespace dates = platform::dates;

class TestDates : public QObject {
    Q_OBJECT
private slots:
    void init() { dates::setShortDateFormat(u"dd/MM/yyyy"_s); }

    void parsesTheCommonForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day-month-year") << u"5/11/2024"_s << QDate(2024, 11, 5);
        QTest::newRow("year-month-day") << u"2024/11/05"_s << QDate(2024, 11, 5);
        QTest::newRow("iso-with-time") << u"1994-11-16T00:00:00.000"_s << QDate(1994, 11, 16);
        QTest::newRow("dots") << u"05.11.2024"_s << QDate(2024, 11, 5);
        // Day first, so 1/2 is 1 February. The two rows hold the century rule from both sides: 05
        // becomes 2005 and 75 becomes 1975.
        QTest::newRow("two-digit-year-20xx") << u"1/2/05"_s << QDate(2005, 2, 1);
        QTest::newRow("two-digit-year-19xx") << u"1/2/75"_s << QDate(1975, 2, 1);
        QTest::newRow("arabic-indic") << u"١٤/٠٣/٢٠٢٦"_s << QDate(2026, 3, 14);
        // U+200F is the invisible right-to-left mark, which must be skipped between the digits and
        // the slash.
        QTest::newRow("direction-marks") << u"14\u200F/03\u200F/2026"_s << QDate(2026, 3, 14);
        QTest::newRow("leap-day") << u"29/2/2024"_s << QDate(2024, 2, 29);
        QTest::newRow("no-leap-day") << u"29/2/2023"_s << QDate();
        QTest::newRow("month-13") << u"1/13/2024"_s << QDate();
        QTest::newRow("text") << u"tomorrow"_s << QDate();
        QTest::newRow("empty") << QString() << QDate();
        QTest::newRow("two-parts") << u"12/2024"_s << QDate();
        QTest::newRow("three-digit-year") << u"1/2/202"_s << QDate();
    }
    void parsesTheCommonForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const auto d = dates::parseDate(text);
        QCOMPARE(d.value_or(QDate()), expected);
        QCOMPARE(dates::isDate(text), expected.isValid());
    }

    void monthFirstWhereTheShortFormSaysSo()
    {
        dates::setShortDateFormat(u"M/d/yyyy"_s);
        // Under the day-first format from init the same text would mean 2 January.
        QCOMPARE(dates::parseDate(u"2/1/2024"_s).value(), QDate(2024, 2, 1));
        QCOMPARE(dates::shortDateText(QDate(2024, 2, 1)), u"2/1/2024"_s);
    }

    void storedFormsSortAsDates()
    {
        // The pair straddles a year end on purpose: written day first, 31/12/2024 would sort after
        // 02/01/2025.
        const QString a = dates::storageText(QDate(2024, 12, 31));
        const QString b = dates::storageText(QDate(2025, 1, 2));
        QVERIFY(a < b);
        QCOMPARE(a, u"2024-12-31"_s);
        QCOMPARE(dates::storageText(QDateTime(QDate(2025, 1, 2), QTime(9, 5))), u"2025-01-02 09:05:00"_s);
        QCOMPARE(dates::fromStored(a).value(), QDate(2024, 12, 31));
        // The short text never carries invisible marks, whatever format is set.
        dates::setShortDateFormat(u"d\u200F/M\u200F/yyyy"_s);
        QCOMPARE(dates::shortDateText(QDate(2024, 1, 5)), u"5/1/2024"_s);
    }

    void parsesTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("24h") << u"14:30"_s << QTime(14, 30);
        QTest::newRow("seconds") << u"09:05:07"_s << QTime(9, 5, 7);
        QTest::newRow("pm") << u"2:30 PM"_s << QTime(14, 30);
        // Arabic-Indic digits with the Arabic evening letter: 2:30 plus twelve hours is 14:30.
        QTest::newRow("arabic-evening") << u"٢:٣٠ م"_s << QTime(14, 30);
        // Twelve AM is midnight, so the hour drops to 0.
        QTest::newRow("noon-am") << u"12:00 AM"_s << QTime(0, 0);
        QTest::newRow("bad") << u"25:00"_s << QTime();
    }
    void parsesTimes()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        QCOMPARE(dates::parseTime(text).value_or(QTime()), expected);
    }

    void twipsAtTheLogicalResolution_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("inch-96") << 1440 << 96.0 << 96;
        // An inch is 1440 twips, so at 96 dpi a pixel is 15 twips: 3135 / 15 is exactly 209, while
        // 325 / 15 is 21.67 and rounds up to 22.
        QTest::newRow("button-width") << 3135 << 96.0 << 209;
        QTest::newRow("row-height") << 325 << 96.0 << 22;
        QTest::newRow("inch-120") << 1440 << 120.0 << 120;
        QTest::newRow("zero") << 0 << 96.0 << 0;
    }
    void twipsAtTheLogicalResolution()
    {
        QFETCH(int, twips);
        QFETCH(double, dpi);
        QFETCH(int, pixels);
        QCOMPARE(platform::twips::toPixels(twips, dpi), pixels);
        // Rounding loses a little, so the way back may be off by up to one pixel's worth of twips:
        // 22 pixels are 330 twips, 5 more than 325 and within the 15 allowed.
        QVERIFY(qAbs(platform::twips::fromPixels(pixels, dpi) - twips) <= 1440 / dpi);
    }
};

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
