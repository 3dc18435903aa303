#include "platform/forms/bidi.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace Qt::StringLiterals;
namespace bidi = platform::bidi;

class TestBidi : public QObject {
    Q_OBJECT

private slots:
    // Texts led by no Arabic letter keep their own order in a right-to-left
    // cell ("-5" is not "5-"), on the side where the cell put them.
    void latinLedCellsReadLeftToRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leftToRight");
        QTest::newRow("negative amount") << u"-5"_s << true;
        QTest::newRow("latin name") << u";DROP TABLE x;--"_s << true;
        QTest::newRow("latin then arabic") << u"Ali علي"_s << true;
        QTest::newRow("arabic name") << u"أحمد علي"_s << false;
        QTest::newRow("arabic then latin") << u"علي Ali"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void latinLedCellsReadLeftToRight()
    {
        QFETCH(QString, text);
        QFETCH(bool, leftToRight);
        QStyleOptionViewItem option;
        option.text = text;
        option.direction = Qt::RightToLeft;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        bidi::keepLatinLeftToRight(&option);
        QCOMPARE(option.direction, leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
        // Either way the text stands at the right edge, where an Arabic
        // cell puts its leading side.
        QCOMPARE(QStyle::visualAlignment(option.direction, option.displayAlignment) & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight | Qt::AlignAbsolute);
    }

    void pathsAreOneLeftToRightRun()
    {
        const QString p = bidi::path(u"/tmp/نسخ/نسخة.dat"_s);
        QCOMPARE(p.front(), QChar(0x2066));
        QCOMPARE(p.back(), QChar(0x2069));
        QCOMPARE(p.mid(1, p.size() - 2), u"/tmp/نسخ/نسخة.dat"_s);
    }
};

QTEST_MAIN(TestBidi)
#include "tst_bidi.moc"
