/*
 * Checks the arithmetic behind a button face (shades, gradient, bevel, rounded shape, caption
 * place) and some code lookups against worked numbers, without painting anything. Many checks are
 * pairs: Qt Test calls the slot ending in _data to fill a table, then runs its partner once per
 * row, where QFETCH reads the columns by name. Colours travel as quint32 with red in the low byte.
 * The slots share no fields, so one can run alone or in any order.
 */
#include "button/orinface.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

using namespace orin;

// Lets Look be stored in the QVariant-based columns that addColumn and QFETCH use. The macro
// specialises a Qt template, so it has to stay at global scope with the full name orin::Look.
Q_DECLARE_METATYPE(orin::Look)

namespace {

// Puts v into all three channels and leaves the top byte zero, so grey(192) is 0xC0C0C0. v must
// lie in 0..255; a larger value would spill into the next channel.
quint32 grey(int v)
{
    return quint32(v) | (quint32(v) << 8) | (quint32(v) << 16);
}

} // namespace

// Qt Test finds the tests through the private slots and pairs them by name, so renaming a test
// means renaming its _data slot too. A slot that shares its name with a function in orin hides
// that function inside the class.
class TstOrinFace : public QObject {
    Q_OBJECT

private slots:
    void shadeColor_data();
    void shadeColor();
    void faceColors_data();
    void faceColors();
    void resolveColor_data();
    void resolveColor();
    void faceForLooks_data();
    void faceForLooks();
    void gradientRows_data();
    void gradientRows();
    void tooShortForGradient_data();
    void tooShortForGradient();
    void roundHalfEven_data();
    void roundHalfEven();
    void bevelLinesInOrder();
    void lineEndsInEitherOrder();
    void roundedShape_data();
    void roundedShape();
    void outlineIsOnePixelRing();
    void captionRect_data();
    void captionRect();
    void captionLineCentred();
    void twips_data();
    void twips();
    void keyCodes_data();
    void keyCodes();
    void masks();
    void pointers();
};

void TstOrinFace::shadeColor_data()
{
    QTest::addColumn<quint32>("rgb");
    QTest::addColumn<int>("k");
    QTest::addColumn<quint32>("expected");
    // A positive k darkens and a negative one lightens: 192 - 60 = 132, while 192 - (-20) = 212.
    QTest::newRow("darken grey") << grey(192) << 60 << grey(132);
    QTest::newRow("lighten grey") << grey(192) << -20 << grey(212);
    QTest::newRow("clamps at white") << grey(250) << -10 << grey(255);
    QTest::newRow("clamps at black") << grey(5) << 10 << grey(0);
    // red low byte, then green, then blue; each channel shaded on its own
    QTest::newRow("channels apart") << quint32(0x0A80F0) << 20 << quint32(0x006CDC);
    QTest::newRow("one channel clamps") << quint32(0xFF0010) << -5 << quint32(0xFF0515);
}

void TstOrinFace::shadeColor()
{
    QFETCH(quint32, rgb);
    QFETCH(int, k);
    QFETCH(quint32, expected);
    QCOMPARE(ShadeColor(rgb, k), expected);
}

void TstOrinFace::faceColors_data()
{
    QTest::addColumn<quint32>("back");
    QTest::addColumn<Look>("look");
    // The bevel shades are offsets from the base after clamping, not from the back colour. Normal
    // on 192 gives base 192 + 20 = 212, then +10, +5, -60 and -55.
    QTest::addColumn<QList<int>>("expected"); // base, L1, L2, D1, D2
    QTest::newRow("normal") << grey(192) << Look::Normal << QList<int>{212, 222, 217, 152, 157};
    QTest::newRow("hover") << grey(192) << Look::Hover << QList<int>{222, 232, 227, 162, 167};
    // Pressed reverses the relief: on base 192 - 40 = 152 the L shades are darker (127, 140) and
    // the D shades lighter (162, 157).
    QTest::newRow("pressed") << grey(192) << Look::Pressed << QList<int>{152, 127, 140, 162, 157};
    // Shows where clamping happens: the base stops at 255, so D1 is 255 - 60 = 195. Taking it from
    // the unclamped 275 would give 215.
    QTest::newRow("white normal") << grey(255) << Look::Normal << QList<int>{255, 255, 255, 195, 200};
}

void TstOrinFace::faceColors()
{
    QFETCH(quint32, back);
    QFETCH(Look, look);
    QFETCH(QList<int>, expected);
    // The orin:: prefix is required, because the plain name would find this slot instead of the
    // function under test.
    const FaceColors c = orin::faceColors(back, look);
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((QList<quint32>{c.base, c.l1, c.l2, c.d1, c.d2}),
             (QList<quint32>{grey(expected[0]), grey(expected[1]), grey(expected[2]), grey(expected[3]),
                             grey(expected[4])}));
}

void TstOrinFace::resolveColor_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<quint32>("expected");
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(40, 50, 60));
    // Packs the Button colour by hand, red lowest: 10, 20, 30 becomes 0x1E140A.
    const quint32 face = 10 | (20 << 8) | (30 << 16);
    QTest::newRow("rgb unchanged") << quint32(0x123456) << quint32(0x123456);
    QTest::newRow("white unchanged") << quint32(0xFFFFFF) << quint32(0xFFFFFF);
    // A marker in the top byte makes the value an index into the system colours: 0x0F, 15, is the
    // button face and 0x12, 18, the button text. With a zero top byte the value is a plain colour.
    QTest::newRow("button face") << quint32(0x8000000F) << face;
    QTest::newRow("button text") << quint32(0x80000012) << quint32(40 | (50 << 8) | (60 << 16));
    QTest::newRow("low marker counts too") << quint32(0x0100000F) << face;
    QTest::newRow("unknown index is black") << quint32(0x80000063) << quint32(0);
}

void TstOrinFace::resolveColor()
{
    QFETCH(quint32, color);
    QFETCH(quint32, expected);
    // These palette colours must stay equal to the ones packed into the expected values of the
    // data rows.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(40, 50, 60));
    QCOMPARE(ResolveColor(color, palette), expected);
}

void TstOrinFace::faceForLooks_data()
{
    QTest::addColumn<quint32>("face");
    QTest::addColumn<quint32>("drawnOn");
    QTest::newRow("Fusion's 239 grey") << grey(239) << grey(215);
    QTest::newRow("white") << grey(255) << grey(215);
    QTest::newRow("classic grey unchanged") << grey(192) << grey(192);
    // 215 is the lightest grey that leaves room for the lit bevel: 215 + 30 for the hover base +
    // 10 for L1 is exactly 255.
    QTest::newRow("just light enough unchanged") << grey(215) << grey(215);
    // The brightest channel sets the shift for all three: 250 must drop by 35 to reach 215, so 200
    // becomes 165 and 100 becomes 65, which keeps the differences between channels.
    QTest::newRow("colour shifted evenly")
        << quint32(250 | (200 << 8) | (100 << 16)) << quint32(215 | (165 << 8) | (65 << 16));
}

void TstOrinFace::faceForLooks()
{
    QFETCH(quint32, face);
    QFETCH(quint32, drawnOn);
    QCOMPARE(orin::faceForLooks(face), drawnOn);
    // The three looks, and the lit look's bevel, stay apart.
    const quint32 back = orin::faceForLooks(face);
    // Without the limit, a back of 239 would give 259 for normal and 269 for hover, both clamped
    // to 255, and the two looks could not be told apart.
    const FaceColors normal = orin::faceColors(back, Look::Normal);
    const FaceColors lit = orin::faceColors(back, Look::Hover);
    const FaceColors pressed = orin::faceColors(back, Look::Pressed);
    QVERIFY(normal.base != lit.base);
    QVERIFY(normal.l1 != lit.l1);
    QVERIFY(lit.base != lit.l1);
    QVERIFY(pressed.base != normal.base);
}

void TstOrinFace::gradientRows_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<Look>("look");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expected");
    // h is the height less one, so 20 pixels are passed as 19. The expected shades fit a shift of
    // 50 * y / h from the base: row 1 gives 2.63, rounded to 3, and 212 - 3 = 209.
    QTest::newRow("20 high, row 1") << 19 << Look::Normal << 1 << 209;
    QTest::newRow("20 high, row 18") << 19 << Look::Normal << 18 << 165;
    QTest::newRow("pressed lighter downwards") << 19 << Look::Pressed << 18 << 152 + 47;
    // On a tall face the first step is too small to show: 50 / 199 is about 0.25 and rounds to 0.
    QTest::newRow("tall, row 1 is the base") << 199 << Look::Normal << 1 << 212;
}

void TstOrinFace::gradientRows()
{
    QFETCH(int, h);
    QFETCH(Look, look);
    QFETCH(int, y);
    QFETCH(int, expected);
    const quint32 base = orin::faceColors(grey(192), look).base;
    const QList<FaceLine> rows = gradientLines(100, h, base, look);
    // Rows run from y = 1 to h - 1, hence the index y - 1 below. A failed QCOMPARE leaves the
    // function, so this check also guards the at() call.
    QCOMPARE(rows.size(), h - 1);
    const FaceLine row = rows.at(y - 1);
    QCOMPARE(row.from, QPoint(1, y));
    QCOMPARE(row.to, QPoint(99, y));
    QCOMPARE(row.color, grey(expected));
}

void TstOrinFace::tooShortForGradient_data()
{
    QTest::addColumn<int>("h");
    QTest::newRow("one pixel high") << 0;
    QTest::newRow("two pixels high") << 1;
}

void TstOrinFace::tooShortForGradient()
{
    QFETCH(int, h);
    // With h rows numbered from 1 to h - 1 there is none left for 0 or 1, and the result must be
    // an empty list.
    QVERIFY(gradientLines(50, h, grey(200), Look::Normal).isEmpty());
}

void TstOrinFace::roundHalfEven_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("expected");
    // Ties go to the even neighbour, so 0.5 falls to 0 while 1.5 rises to 2. These halves are
    // exact in a float, so they are true ties.
    QTest::newRow("0.5") << 0.5f << 0;
    QTest::newRow("1.5") << 1.5f << 2;
    QTest::newRow("2.5") << 2.5f << 2;
    QTest::newRow("-2.5") << -2.5f << -2;
    QTest::newRow("2.6") << 2.6f << 3;
    QTest::newRow("47.37") << 47.37f << 47;
    // A value beyond the 16-bit range stops at its limit instead of wrapping round.
    QTest::newRow("saturates") << 40000.0f << 32767;
}

void TstOrinFace::roundHalfEven()
{
    QFETCH(float, value);
    QFETCH(int, expected);
    QCOMPARE(int(roundHalfEven16(value)), expected);
}

void TstOrinFace::bevelLinesInOrder()
{
    // Small distinct numbers instead of real shades, so that each line reveals which field it
    // took. The base, 1, is not used by the bevel.
    const FaceColors c{1, 2, 3, 4, 5};
    const QList<FaceLine> lines = bevelLines(20, 10, c);
    QCOMPARE(lines.size(), 8);
    // Order matters because lines overlap when painted in turn. Pixel (18, 2) belongs to the
    // second line and to the seventh, so the right edge's D1 ends up over the top edge's L2. QRect
    // built from two points includes both.
    const QList<QRect> expected{
        QRect(QPoint(2, 1), QPoint(18, 1)),  QRect(QPoint(2, 2), QPoint(18, 2)),  QRect(QPoint(1, 2), QPoint(1, 8)),
        QRect(QPoint(2, 2), QPoint(2, 8)),   QRect(QPoint(2, 8), QPoint(18, 8)),  QRect(QPoint(2, 7), QPoint(18, 7)),
        QRect(QPoint(18, 2), QPoint(18, 8)), QRect(QPoint(17, 2), QPoint(17, 8)),
    };
    const QList<quint32> colors{2, 3, 2, 3, 4, 5, 4, 5};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(pixelsOf(lines[i]), expected[i]);
        QCOMPARE(lines[i].color, colors[i]);
    }
}

void TstOrinFace::lineEndsInEitherOrder()
{
    // The end lies above the start, as happens when a line runs from 2 to h - 2 with h = 0. Left
    // as it is, such a rectangle would have height -3; the expected one covers the five rows -2 to
    // 2.
    QCOMPARE(pixelsOf({QPoint(1, 2), QPoint(1, -2), 0}), QRect(QPoint(1, -2), QPoint(1, 2)));
}

void TstOrinFace::roundedShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("corner");
    QTest::addColumn<QList<QPoint>>("outside");
    QTest::addColumn<QList<QPoint>>("inside");
    // The last two outside points, (30, 5) and (5, 20), lie one past the final column and row, so
    // they check the size rather than the corners.
    QTest::newRow("window 4x4") << QSize(30, 20) << WindowCorner
                                << QList<QPoint>{{0, 0}, {29, 0}, {0, 19}, {29, 19}, {30, 5}, {5, 20}}
                                << QList<QPoint>{{1, 0}, {0, 1}, {28, 0}, {29, 18}, {15, 10}};
    QTest::newRow("larger corners") << QSize(30, 20) << QSize(12, 12)
                                    << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {28, 18}}
                                    << QList<QPoint>{{6, 0}, {0, 6}, {2, 2}, {15, 10}};
    // Cutting the corners must not remove the single pixel of a 1x1 shape.
    QTest::newRow("one pixel") << QSize(1, 1) << WindowCorner << QList<QPoint>{{1, 0}} << QList<QPoint>{{0, 0}};
}

void TstOrinFace::roundedShape()
{
    QFETCH(QSize, size);
    QFETCH(QSize, corner);
    QFETCH(QList<QPoint>, outside);
    QFETCH(QList<QPoint>, inside);
    const QRegion shape = orin::roundedShape(size, corner);
    for (const QPoint &p : outside)
        QVERIFY2(!shape.contains(p), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
    for (const QPoint &p : inside)
        QVERIFY2(shape.contains(p), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
}

void TstOrinFace::outlineIsOnePixelRing()
{
    const QSize size(30, 20);
    const QRegion outline = roundedOutline(size, OutlineCorner);
    const QRegion shape = orin::roundedShape(size, OutlineCorner);
    // Nothing may be left over, so the outline lies wholly within the shape of the same size and
    // corner.
    QCOMPARE(outline - shape, QRegion());
    // Edges at the extreme rows and columns, the corner cut by one pixel.
    for (const QPoint &p : {QPoint(1, 0), QPoint(0, 1), QPoint(15, 0), QPoint(15, 19), QPoint(0, 10), QPoint(29, 10)})
        QVERIFY(outline.contains(p));
    for (const QPoint &p : {QPoint(0, 0), QPoint(1, 1), QPoint(28, 18), QPoint(15, 1), QPoint(1, 10)})
        QVERIFY(!outline.contains(p));
    // Inside the ring every pixel stays free for the face.
    QCOMPARE(shape - outline, QRegion(1, 1, 28, 18));
}

void TstOrinFace::captionRect_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("th");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QList<int>>("ltrb");
    QTest::newRow("centred") << 119 << 29 << 50 << 13 << Look::Normal << QList<int>{35, 7, 85, 20};
    QTest::newRow("pressed one right and down, one larger")
        << 119 << 29 << 50 << 13 << Look::Pressed << QList<int>{36, 8, 87, 22};
    // (10 - 14 - 1) \ 2 = -2: truncation toward zero, not floor.
    QTest::newRow("wider than the button") << 10 << 8 << 14 << 12 << Look::Normal << QList<int>{-1, -2, 13, 10};
}

void TstOrinFace::captionRect()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, tw);
    QFETCH(int, th);
    QFETCH(Look, look);
    QFETCH(QList<int>, ltrb);
    const QRect r = orin::captionRect(w, h, tw, th, look);
    // Right and bottom are computed as exclusive edges, since QRect::right() and bottom() return
    // one less than left + width and top + height.
    QCOMPARE((QList<int>{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}), ltrb);
}

void TstOrinFace::captionLineCentred()
{
    const QRect normal = orin::captionRect(119, 29, 52, 26, Look::Normal);
    const QRect pressed = orin::captionRect(119, 29, 52, 26, Look::Pressed);
    // The widest line sits right inside the margin, one pixel further when
    // pressed; a shorter line is centred under it.
    QCOMPARE(captionLineLeft(normal, 50), normal.left() + 1);
    QCOMPARE(captionLineLeft(pressed, 50), captionLineLeft(normal, 50) + 1);
    // The caption is 52 wide, so a line of 30 starts (52 - 30) / 2 = 11 pixels in: the margin of 1
    // plus half of the 20 it is shorter than the widest line.
    QCOMPARE(captionLineLeft(normal, 30), normal.left() + 1 + 10);
}

void TstOrinFace::twips_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // A twip is 1/1440 inch, so one pixel is 15 twips at 96 dpi and 12 at 120 dpi.
    QTest::newRow("design width at 96") << DesignWidthTwips << 96.0 << 209;
    QTest::newRow("design height at 96") << DesignHeightTwips << 96.0 << 44;
    QTest::newRow("design width at 120") << DesignWidthTwips << 120.0 << 261;
    QTest::newRow("design height at 144") << DesignHeightTwips << 144.0 << 66;
}

void TstOrinFace::twips()
{
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(twipsToPixels(twips, dpi), pixels);
}

void TstOrinFace::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::newRow("letter") << int(Qt::Key_Q) << 0 << 0x51;
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << 0x37;
    // Qt reports the same key for both sevens; only the modifier separates the keypad's 0x60 + 7
    // from the main row's 0x30 + 7.
    QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << 0x67;
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << 27;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 0x70;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << 0 << 37;
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << 46;
    // A key with no counterpart yields 0.
    QTest::newRow("no code") << int(Qt::Key_Launch0) << 0 << 0;
}

void TstOrinFace::keyCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QCOMPARE(int(virtualKeyCode(key, Qt::KeyboardModifiers(modifiers))), code);
}

void TstOrinFace::masks()
{
    // Shift counts 1, Control 2 and Alt 4, so Shift with Alt is 5.
    QCOMPARE(int(shiftState(Qt::ShiftModifier | Qt::AltModifier)), 5);
    QCOMPARE(int(shiftState(Qt::ControlModifier)), 2);
    QCOMPARE(int(mouseButtonCode(Qt::LeftButton)), 1);
    // The button bits add up in the same way: right 2 plus middle 4 is 6.
    QCOMPARE(int(mouseButtonCode(Qt::RightButton | Qt::MiddleButton)), 6);
}

void TstOrinFace::pointers()
{
    // Starts with a shape that no check below expects, so a call that returned true without
    // writing its result would fail the comparison.
    Qt::CursorShape shape = Qt::BlankCursor;
    QVERIFY(!cursorShapeFor(PointerDefault, &shape));
    QVERIFY(cursorShapeFor(11, &shape));
    QCOMPARE(shape, Qt::WaitCursor);
    QVERIFY(cursorShapeFor(3, &shape));
    QCOMPARE(shape, Qt::IBeamCursor);
    // False means there is no built-in shape to apply: the default, a custom pointer and an
    // unknown number such as -4 all end here.
    QVERIFY(!cursorShapeFor(PointerCustom, &shape));
    QVERIFY(!cursorShapeFor(-4, &shape));
}

// Supplies main() and runs the slots. The moc output is included below because a Q_OBJECT class
// declared in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TstOrinFace)
#include "tst_orinface.moc"
