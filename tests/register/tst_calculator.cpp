/*
 * Drives the calculator window by key names and checks what it shows, its memory indicator and the
 * messages it raises. init builds test services, a session on them and a window on the session,
 * and cleanup takes them down in reverse. The table-driven tests pass lists of keys to the window
 * one at a time, then compare the labels; the error rows also check that the state was reset and
 * that a new sum still works. The number reader is tested directly, and one test uses real key
 * events and button clicks.
 */
#include "platform/testing/testservices.h"
#include "register/calculator/calculatorstate.h"
#include "register/calculator/frmcalculator.h"
#include "register/shell/session.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCalculator : public QObject {
    Q_OBJECT

private:
    // Declared in order of dependence, so that even implicit destruction, which runs backwards,
    // ends the window before the session and services it was built from.
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;
    std::unique_ptr<ruvelle::FrmCalculator> m_w;

    void press(const QStringList &keys)
    {
        for (const QString &k : keys)
            m_w->press(k);
    }
    QString display() { return m_w->findChild<QLabel *>(u"label"_s)->text(); }
    QString indicator() { return m_w->findChild<QLabel *>(u"Lmemory"_s)->text(); }

private slots:
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        m_w = std::make_unique<ruvelle::FrmCalculator>(m_session->services);
    }
    void cleanup()
    {
        m_w.reset();
        m_session.reset();
        m_t.reset();
    }

    void sequences_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("memoryIndicator");
        // Splits at every space, so keys whose own names hold spaces, such as "M -" or "+ / -",
        // must be given as written-out lists instead.
        auto k = [](const QString &s) { return s.split(u' '); };
        QTest::newRow("third") << k(u"1 / 3 ="_s) << u"0.333333333333333"_s << QString();
        // The first number as a percentage of the second: 50 / 200 * 100 = 25.
        QTest::newRow("percent") << k(u"5 0 % 2 0 0 ="_s) << u"25"_s << QString();
        // The two memory keys differ in the middle of a sum. After 5 + 3, M - makes = show 6,
        // which is 3 + 3, while in the next row M + leaves 5 + 3 = 8.
        QTest::newRow("m-minus-stores-operand")
            << QStringList{u"5"_s, u"+"_s, u"3"_s, u"M -"_s, u"="_s} << u"6"_s << u"M"_s;
        QTest::newRow("m-plus") << QStringList{u"5"_s, u"+"_s, u"3"_s, u"M +"_s, u"="_s} << u"8"_s << u"M"_s;
        // Operators apply strictly from left to right: (2 + 3) * 4 = 20, not 14.
        QTest::newRow("no-precedence") << k(u"2 + 3 * 4 ="_s) << u"20"_s << QString();
        // A second = does not repeat the addition, which would give 8.
        QTest::newRow("equals-twice") << k(u"2 + 3 = ="_s) << u"5"_s << QString();
        // The second operator carries out the pending one with the number still shown: 2 + 2 = 4.
        QTest::newRow("two-operators") << k(u"2 + +"_s) << u"4"_s << QString();
        // The root applies only to the shown 16, and the pending addition then gives 9 + 4 = 13.
        QTest::newRow("sqrt-keeps-pending") << k(u"9 + 1 6 sqrt ="_s) << u"13"_s << QString();
        QTest::newRow("ce-keeps-pending") << k(u"7 + 5 CE 2 ="_s) << u"9"_s << QString();
        QTest::newRow("second-point-ignored") << k(u"1 . 5 . 2"_s) << u"1.52"_s << QString();
        QTest::newRow("point-after-operator") << k(u"2 + 3 + ."_s) << u"5."_s << QString();
        // The row above ends with "5." shown; a digit typed now starts a new number, so the sum is
        // 5 + 4 = 9 and not 5 + 5.4.
        QTest::newRow("digit-after-point-replaces") << k(u"2 + 3 + . 4 ="_s) << u"9"_s << QString();
        QTest::newRow("invers") << QStringList{u"4"_s, u"+ / -"_s} << u"-4"_s << QString();
        QTest::newRow("m-minus-to-zero-clears")
            << QStringList{u"4"_s, u"M +"_s, u"4"_s, u"M -"_s} << u"4"_s << QString();
        // Memory goes from -4 back to 0 here, yet the indicator stays lit. Only the row above,
        // which reaches 0 through M -, turns it off.
        QTest::newRow("m-plus-to-zero-keeps") << QStringList{u"4"_s, u"M -"_s, u"4"_s, u"M +"_s} << u"4"_s << u"M"_s;
        QTest::newRow("mr") << QStringList{u"7"_s, u"M +"_s, u"C"_s, u"MR"_s} << u"7"_s << u"M"_s;
        QTest::newRow("mc") << QStringList{u"7"_s, u"M +"_s, u"MC"_s, u"MR"_s} << u"0"_s << QString();
        QTest::newRow("c-keeps-memory") << QStringList{u"7"_s, u"M +"_s, u"1"_s, u"+"_s, u"C"_s, u"2"_s, u"="_s}
                                        << u"2"_s << u"M"_s;
        QTest::newRow("big") << k(u"9 9 9 9 9 9 9 9 * 9 9 9 9 9 9 9 9 * 9 9 9 9 9 9 9 9 ="_s) << u"9.9999997e+23"_s
                             << QString();
    }
    void sequences()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, shown);
        QFETCH(QString, memoryIndicator);
        press(keys);
        QCOMPARE(display(), shown);
        QCOMPARE(indicator(), memoryIndicator);
        QCOMPARE(m_t->messages.count(), 0);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Each error row first puts 8 into memory, so that the reset of the memory checked in
        // errors() has something to undo.
        QTest::newRow("divide") << QStringList{u"8"_s, u"M +"_s, u"/"_s, u"0"_s, u"="_s} << u"لا يمكن القسمة على صفر "_s
                                << u"خطأ أثناء عملية القسمة "_s;
        QTest::newRow("percent") << QStringList{u"8"_s, u"M +"_s, u"%"_s, u"0"_s, u"="_s}
                                 << u"لا يمكن إيجاد النسبة المئوية من الصفر "_s << u"خطأ أثناء إيجاد النسبة المئوية "_s;
        QTest::newRow("root") << QStringList{u"8"_s, u"M +"_s, u"+ / -"_s, u"sqrt"_s}
                              << u"لا يمكن إيجاد الجزر لرقم سالب"_s << u"خطأ أثناء إيجاد الجزر"_s;
        // Twenty nines squared four times is 1e320: beyond a double, never "inf".
        const QStringList nines20(20, u"9"_s);
        // Just under 1e309, while the largest double is about 1.8e308, so the typed number is too
        // large before any arithmetic is done.
        const QStringList nines309(309, u"9"_s);
        const QStringList memory{u"8"_s, u"M +"_s, u"C"_s};
        const QString tooLarge = u"الناتج أكبر من أن تعرضه الآلة الحاسبة"_s;
        const QString tooLargeTitle = u"خطأ أثناء الحساب"_s;
        // Five operators give four squarings, because the first only takes the number as operand:
        // 1e20, then 1e40, 1e80, 1e160 and 1e320.
        QTest::newRow("overflow") << memory + nines20 + QStringList(5, u"*"_s) << tooLarge << tooLargeTitle;
        QTest::newRow("typed number too large") << memory + nines309 + QStringList{u"+"_s} << tooLarge << tooLargeTitle;
        QTest::newRow("memory overflow") << memory + nines309 + QStringList{u"M +"_s} << tooLarge << tooLargeTitle;
        QTest::newRow("sign of a number too large")
            << memory + nines309 + QStringList{u"+ / -"_s} << tooLarge << tooLargeTitle;
    }
    void errors()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QString, title);
        press(keys);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, title);
        QCOMPARE(m_t->messages.last().icon, platform::Message::Icon::Stop);
        QCOMPARE(display(), u"0"_s);
        // The value in memory is gone although the indicator, checked below, still shows M.
        QCOMPARE(m_w->state().memoryText(), u"0"_s);
        QCOMPARE(m_w->state().pendingOperator(), u"none"_s);
        QCOMPARE(indicator(), u"M"_s); // the indicator stays after a reset
        // An operand or operator left over from the failed sum would spoil this result.
        press({u"3"_s, u"+"_s, u"4"_s, u"="_s});
        QCOMPARE(display(), u"7"_s);
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("point-only") << u"."_s << 0.0;
        QTest::newRow("trailing-point") << u"5."_s << 5.0;
        // Reading stops at the first character that cannot continue a number; with no digits at
        // all, as in the rows above, the value is 0.
        QTest::newRow("leading-text") << u"12abc"_s << 12.0;
        QTest::newRow("exponent") << u"1.5e3x"_s << 1500.0;
        QTest::newRow("negative") << u"-2.5"_s << -2.5;
    }
    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(ruvelle::CalculatorState::readNumber(text), value);
    }

    void keyboardAndButtons()
    {
        QTest::keyClicks(m_w.get(), u"12+3"_s);
        QTest::keyClick(m_w.get(), Qt::Key_Return);
        QCOMPARE(display(), u"15"_s);
        // A digit after a result starts a new number, so this is 7 * 2 = 14 and not 157 * 2.
        m_w->findChild<QPushButton *>(u"number(7)"_s)->click();
        m_w->findChild<QPushButton *>(u"operator(2)"_s)->click(); // "*"
        m_w->findChild<QPushButton *>(u"number(2)"_s)->click();
        m_w->findChild<QPushButton *>(u"operator(4)"_s)->click(); // "="
        QCOMPARE(display(), u"14"_s);
    }
};

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
