/*
 * Checks the fee arithmetic without a window: reading an amount as a double, writing a double as
 * text, and subtracting two exactly read amounts. Qt Test pairs each test slot with the slot of
 * the same name ending in _data and runs it once per row of that table. The remaining() test
 * chains readExactAmount() and remainingText(), so one expected text covers parsing, limits,
 * subtraction and the choice of digits together.
 */
#include "dental/fees.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFees : public QObject {
    Q_OBJECT
private slots:
    void readAmount_data();
    void readAmount();
    void amountText_data();
    void amountText();
    void remaining_data();
    void remaining();
};

void TestFees::readAmount_data()
{
    // The column names and types must match the QFETCH lines in readAmount(), which look them up
    // by name at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << u"1500"_s << true << 1500.0;
    QTest::newRow("decimal") << u"12.5"_s << true << 12.5;
    QTest::newRow("spaces") << u" 2 000 "_s << true << 2000.0;
    QTest::newRow("thousands-comma") << u"1,250"_s << true << 1250.0;
    QTest::newRow("arabic-indic") << u"١٢٥٠"_s << true << 1250.0;
    QTest::newRow("arabic-decimal-sign") << u"١٢٫٥"_s << true << 12.5;
    QTest::newRow("arabic-thousands-sign") << u"١٬٠٠٠"_s << true << 1000.0;
    QTest::newRow("empty-is-nothing") << QString() << true << 0.0;
    QTest::newRow("negative") << u"-30"_s << true << -30.0;
    // From here on the rows are refused texts. Their 0.0 is a filler that readAmount() does not
    // compare.
    QTest::newRow("word") << u"خمسون"_s << false << 0.0;
    QTest::newRow("number-with-word") << u"50 دينار"_s << false << 0.0;
    QTest::newRow("two-points") << u"1.2.3"_s << false << 0.0;
    QTest::newRow("not-finite") << u"inf"_s << false << 0.0;
}

void TestFees::readAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> amount = dental::readAmount(text);
    QCOMPARE(amount.has_value(), isNumber);
    // Reading an empty optional is undefined, so the value is compared only where a number is
    // expected.
    if (isNumber)
        QCOMPARE(*amount, value);
}

void TestFees::amountText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1000.0 << u"1000"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // A whole amount is written without decimals, any other here with two: 1000.0 gives 1000, but
    // 12.5 gives 12.50.
    QTest::newRow("fraction") << 12.5 << u"12.50"_s;
    // In doubles this sum is slightly more than 0.3, and the excess must not show in the text.
    QTest::newRow("float-noise") << (0.1 + 0.2) << u"0.30"_s;
    QTest::newRow("overpaid") << -250.0 << u"-250"_s;
}

void TestFees::amountText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(dental::amountText(amount), text);
}

void TestFees::remaining_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<int>("error"); // AmountError of the first box that fails
    QTest::addColumn<QString>("remaining");
    const int none = int(dental::AmountError::None);
    const int nan = int(dental::AmountError::NotANumber);
    const int large = int(dental::AmountError::TooLarge);
    QTest::newRow("whole") << u"1000"_s << u"250"_s << none << u"750"_s;
    QTest::newRow("fraction") << u"100.5"_s << u"50"_s << none << u"50.50"_s;
    // Subtracting these as doubles gives slightly less than 0.2, so the row guards the exact
    // reading.
    QTest::newRow("exact-tenths") << u"0.3"_s << u"0.1"_s << none << u"0.20"_s;
    // A third decimal that is not zero is kept, while shorter fractions are padded to two.
    QTest::newRow("three-decimals") << u"1"_s << u"0.125"_s << none << u"0.875"_s;
    QTest::newRow("overpaid-fraction") << u"1"_s << u"1.5"_s << none << u"-0.50"_s;
    // Fifteen whole digits and three decimals on both sides. Subtracting the negative amount
    // doubles the total, so the result needs sixteen whole digits and must still be exact.
    QTest::newRow("largest") << u"999999999999999.999"_s << u"-999999999999999.999"_s << none
                             << u"1999999999999999.998"_s;
    // Zeros that add nothing do not count towards the limits: 1.5000 passes although 1.2345 below
    // has just as many decimals.
    QTest::newRow("leading-and-trailing-zeros") << u"0000000000000000001.5000"_s << QString() << none << u"1.50"_s;
    QTest::newRow("arabic-indic") << u"١٥٠٠"_s << u"٥٠٠"_s << none << u"١٠٠٠"_s;
    // The total is in Arabic digits and the payment in Latin ones, and the result is expected in
    // Arabic digits with the Arabic decimal sign.
    QTest::newRow("arabic-fraction") << u"١٢٫٥"_s << u"2"_s << none << u"١٠٫٥٠"_s;
    QTest::newRow("eastern-arabic-indic") << u"۱۰"_s << u"۴"_s << none << u"۶"_s;
    QTest::newRow("twenty-nines") << QString(20, u'9') << QString() << large << QString();
    // Too many decimals are reported as TooLarge, the same error as too many whole digits.
    QTest::newRow("four-decimals") << u"1.2345"_s << QString() << large << QString();
    QTest::newRow("exponent") << u"1e308"_s << u"-1e308"_s << nan << QString();
    QTest::newRow("point-only") << u"."_s << QString() << nan << QString();
    QTest::newRow("inf") << u"inf"_s << QString() << nan << QString();
    QTest::newRow("word") << u"ألف"_s << QString() << nan << QString();
}

void TestFees::remaining()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(int, error);
    QFETCH(QString, remaining);
    dental::AmountError why = dental::AmountError::None;
    const auto t = dental::readExactAmount(total, &why);
    QCOMPARE(int(why), t ? int(dental::AmountError::None) : error);
    const auto p = dental::readExactAmount(paid);
    // In each error row it is the total that fails, so there is nothing left to subtract.
    if (error != int(dental::AmountError::None)) {
        QVERIFY(!t);
        return;
    }
    QVERIFY(t && p);
    QCOMPARE(dental::remainingText(*t, *p, total + paid), remaining);
}

QTEST_GUILESS_MAIN(TestFees)
#include "tst_fees.moc"
