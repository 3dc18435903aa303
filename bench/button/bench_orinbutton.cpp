// The poll runs 50 times a second per button (nine on the clinic's windows);
// a tick that changes nothing must stay far below a millisecond. A face
// redraw happens only on enter, leave, press, release and property changes.

#include "button/orinbutton.h"

#include <QCursor>
#include <QTest>

using namespace Qt::StringLiterals;

class BenchOrinButton : public QObject {
    Q_OBJECT

private slots:
    void pollTickWithoutChange();
    void faceRedraw_data();
    void faceRedraw();
};

void BenchOrinButton::pollTickWithoutChange()
{
    QWidget window;
    window.resize(600, 200);
    auto *button = new orinButton(&window);
    button->initNew();
    button->move(20, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(button->mapToGlobal(QPoint(10, 10)));
    button->pollHover();
    const int draws = button->faceDraws();
    QBENCHMARK
    {
        button->pollHover();
    }
    QCOMPARE(button->faceDraws(), draws);
}

void BenchOrinButton::faceRedraw_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("design size") << QSize(209, 44);
    QTest::newRow("large") << QSize(800, 300);
}

void BenchOrinButton::faceRedraw()
{
    QFETCH(QSize, size);
    QWidget window;
    auto *button = new orinButton(&window);
    button->initNew();
    button->resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QBENCHMARK
    {
        button->setCaption(u"طباعة القائمة"_s);
    }
}

QTEST_MAIN(BenchOrinButton)
#include "bench_orinbutton.moc"
