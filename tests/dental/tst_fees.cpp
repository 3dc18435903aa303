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
};

void TestFees::readAmount_data()
{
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
    if (isNumber)
        QCOMPARE(*amount, value);
}

void TestFees::amountText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1000.0 << u"1000"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("fraction") << 12.5 << u"12.50"_s;
    QTest::newRow("float-noise") << (0.1 + 0.2) << u"0.30"_s;
    QTest::newRow("overpaid") << -250.0 << u"-250"_s;
}

void TestFees::amountText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(dental::amountText(amount), text);
}

QTEST_GUILESS_MAIN(TestFees)
#include "tst_fees.moc"
