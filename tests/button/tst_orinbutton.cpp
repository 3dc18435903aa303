// The button as a host meets it: loaded from the build's library by its class
// identifier, driven through its properties, events and the interface.

#include "button/orinloader.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr uint Grey192 = 0xC0C0C0;
// Colours are numbers with red in the lowest byte and blue in the third, so 0x0000FF is pure red.
constexpr uint Red = 0x0000FF;
// The set top bit marks a system colour: the low part is then an index into the system's colours
// and not a shade.
constexpr uint SystemButtonFace = 0x8000000F; // the default BackColor
// These three must match the numbers that the button's "look" property reports.
constexpr int Normal = 0;
constexpr int Hover = 1;
constexpr int Pressed = 2;
const QPoint FarAway(3000, 3000);

// Indexed by event number. The empty first entry fills slot 0, as the events count from Click at
// 1.
const char *const EventNames[] = {"", "Click", "KeyDown", "KeyPress", "KeyUp", "MouseDown", "MouseMove", "MouseUp"};

// One test's window, its button and the record of the events raised. The event handlers keep a
// pointer to log, so a Host must not move; makeHost therefore creates it on the heap.
struct Host {
    QWidget window;
    QWidget *button = nullptr;
    OrinControl *control = nullptr;
    QStringList log;

    int look() const { return button->property("look").toInt(); }
    // Counts drawings of the face, not paint events: a repaint from the back buffer leaves it
    // unchanged.
    int draws() const { return button->property("faceDraws").toInt(); }
    QImage image() const { return button->property("Image").value<QImage>(); }
    QPoint centre() const { return QPoint(button->width() / 2, button->height() / 2); }
    // The last column, not the width: 119 for a button 120 wide. The outline lies on columns 0 and
    // w, rows 0 and h.
    int w() const { return button->width() - 1; }
    int h() const { return button->height() - 1; }
    // Leaves out MouseMove, whose number depends on how the pointer got there. A test that must
    // see no event whatever reads log itself.
    QStringList events() const
    {
        QStringList out;
        for (const QString &entry : log)
            if (!entry.startsWith(u"MouseMove"))
                out.append(entry);
        return out;
    }
};

// The size is set in pixels, so that text measures do not change with the screen's resolution.
// Tests also compare the button's default font with this one.
QFont hostFont()
{
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(12);
    return font;
}

// A shown window holding one new button. A "face" button has a grey
// BackColor and no caption, so that every face pixel is a known number.
enum class Setup { Face, Plain };

// Null when the control cannot be loaded or the window is not exposed, so each test checks the
// result first. The size applies to Face buttons alone; a Plain one keeps the size it gave itself.
std::unique_ptr<Host> makeHost(QSize size, Setup setup = Setup::Face, OrinHostMode mode = OrinHostMode::Live)
{
    auto host = std::make_unique<Host>();
    // Parked before the window appears, or a pointer that happens to lie over the button would
    // start the test in the hover look.
    QCursor::setPos(FarAway);
    host->window.setFont(hostFont());
    host->window.resize(420, 320);
    QString error;
    host->button
        = orin::createControl(qEnvironmentVariable("SUITE_BIN"), u"Orin_vasko.orinButton"_s, &host->window, &error);
    if (!host->button) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    host->control = orin::controlOf(host->button);
    // The mode is set before initNew, so that the button already knows whether it is live or in
    // design view when it sets itself up.
    host->control->setHostMode(mode);
    host->control->initNew();
    if (setup == Setup::Face) {
        host->button->setProperty("BackColor", Grey192);
        host->button->setProperty("Caption", QString());
        host->button->setGeometry(QRect(QPoint(30, 40), size));
    }
    for (int n = OrinButtonEvent::Click; n <= OrinButtonEvent::MouseUp; ++n) {
        // The number and the pointer to the log are captured by value, as the handler outlives
        // this loop. An entry reads like MouseDown(1,0,60,15), the arguments in the order they
        // were raised.
        host->control->connectEvent(n, &host->window, [log = &host->log, n](const QVariantList &args) {
            QStringList values;
            for (const QVariant &arg : args)
                values.append(arg.toString());
            log->append(QLatin1String(EventNames[n]) + u'(' + values.join(u',') + u')');
        });
    }
    host->window.show();
    if (!QTest::qWaitForWindowExposed(&host->window))
        return nullptr;
    return host;
}

// Moves the real pointer and waits up to a second for the button's own timer to notice it. It
// proves an entry only if the look was not Hover beforehand; otherwise it returns true at once.
bool pointTo(Host &host, QPoint local)
{
    QCursor::setPos(host.button->mapToGlobal(local));
    return QTest::qWaitFor([&host] { return host.look() == Hover; }, 1000);
}

QRgb grey(int v)
{
    return qRgb(v, v, v);
}

// Caption pixels: with a red caption on a grey face, red minus green is the
// caption's coverage whatever the grey below.
QRect ink(const QImage &image)
{
    // Grows into the smallest box round the caption's pixels, and stays null when there are none.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Half coverage is the limit. On grey 212 a half-covered pixel has red near 233 and
            // green 106, a difference of about 127; full coverage gives 255 and an uncovered grey
            // gives 0.
            if (qRed(p) - qGreen(p) > 127)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

// Each test builds its own button through makeHost, so no property carries over from one to the
// next. The _data slots supply rows to the test of the same name, which then runs once per row.
class TstOrinButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void faceColours_data();
    void faceColours();
    void gradientRowsOfTwentyHigh();
    void whiteClamps();
    void defaultFaceLightsUp();
    void onePixelHighIsOutlineOnly();
    void emptyCaptionDrawsFaceAndOutline();
    void wideCaptionWrapsAndStaysCentred();
    void pressedCaptionMovesOnePixel();
    void transitions_data();
    void transitions();
    void pollRedrawsOnlyOnEnterAndLeave();
    void releaseOutsideEndsHoverAtNextPoll();
    void designViewShowsNormalOnly();
    void disabledButtonRaisesNoEvents();
    void eventsInOrderWithArguments_data();
    void eventsInOrderWithArguments();
    void doubleClickIsOneClick();
    void cornerHitsMissTheButton();
    void systemColourResolvedAtDrawing();
    void newButton();
    void settersReportAndSaveChanges_data();
    void settersReportAndSaveChanges();
    void readsSavedValues();
    void unreadableValueFallsBack();
    void mousePointer();
};

// QTest calls this before every test and every data row, so the pointer left over a button by the
// last one cannot light up the next.
void TstOrinButton::init()
{
    QCursor::setPos(FarAway);
}

// With the default BackColor on a light system face (Fusion's 239 grey) the
// normal, lit and pressed faces must all look different.
void TstOrinButton::defaultFaceLightsUp()
{
    auto host = makeHost(QSize(120, 40));
    QVERIFY(host);
    QPalette palette = host->button->palette();
    palette.setColor(QPalette::Button, QColor(239, 239, 239));
    host->button->setPalette(palette);
    // Set after the palette, because setting the property redraws the face and that is when the
    // system colour is looked up.
    host->button->setProperty("BackColor", SystemButtonFace);
    QCOMPARE(host->look(), Normal);
    const QImage normal = host->image();
    QVERIFY(pointTo(*host, host->centre()));
    const QImage lit = host->image();
    QTest::mousePress(host->button, Qt::LeftButton, {}, host->centre());
    QCOMPARE(host->look(), Pressed);
    const QImage pressed = host->image();
    QTest::mouseRelease(host->button, Qt::LeftButton, {}, host->centre());
    const int w = host->w();
    const int h = host->h();
    // The points cover the light bevel on the top edge, the plain gradient two rows further down,
    // and the light bevel on the left edge.
    for (const QPoint p : {QPoint(w / 2, 1), QPoint(w / 2, 3), QPoint(1, h / 2)}) {
        QVERIFY2(normal.pixel(p) != lit.pixel(p), qPrintable(u"%1,%2"_s.arg(p.x()).arg(p.y())));
        QVERIFY(normal.pixel(p) != pressed.pixel(p));
        QVERIFY(lit.pixel(p) != pressed.pixel(p));
    }
    // A normal face already at full white would have no lighter shade left for the hover look.
    QVERIFY(normal.pixel(w / 2, 3) != qRgb(255, 255, 255));
}

void TstOrinButton::faceColours_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QList<int>>("expected"); // base, L1, L2, D1, D2
    // From a BackColor of 192 the base is 192 + 20 = 212. The light lines are base + 10 and + 5,
    // the dark ones base - 60 and - 55.
    QTest::newRow("normal") << Normal << QList<int>{212, 222, 217, 152, 157};
    // Each value is the normal one plus 10.
    QTest::newRow("hover") << Hover << QList<int>{222, 232, 227, 162, 167};
    // The base is 192 - 40 = 152 and the bevel turns over: the top and left lines are darker than
    // it (-25, -12), the bottom and right ones lighter (+10, +5).
    QTest::newRow("pressed") << Pressed << QList<int>{152, 127, 140, 162, 157};
}

void TstOrinButton::faceColours()
{
    QFETCH(int, look);
    QFETCH(QList<int>, expected);
    // 200 high: the gradient's first row is still the base (0.25 rounds to 0).
    auto host = makeHost(QSize(120, 200));
    QVERIFY(host);
    // The pressed row passes through hover first, as a real pointer must enter the button before
    // it can press it.
    if (look != Normal)
        QVERIFY(pointTo(*host, host->centre()));
    if (look == Pressed)
        QTest::mousePress(host->button, Qt::LeftButton, {}, host->centre());
    QCOMPARE(host->look(), look);
    const QImage face = host->image();
    const int w = host->w();
    const int h = host->h();
    // The corner pixel shows the base, as the light lines along row 1 and column 1 leave it free.
    QCOMPARE(face.pixel(1, 1), grey(expected[0]));
    QCOMPARE(face.pixel(w / 2, 1), grey(expected[1]));
    QCOMPARE(face.pixel(1, h / 2), grey(expected[1]));
    QCOMPARE(face.pixel(w / 2, 2), grey(expected[2]));
    QCOMPARE(face.pixel(2, h / 2), grey(expected[2]));
    QCOMPARE(face.pixel(w / 2, h - 2), grey(expected[3]));
    QCOMPARE(face.pixel(w - 2, h / 2), grey(expected[3]));
    QCOMPARE(face.pixel(w / 2, h - 3), grey(expected[4]));
    QCOMPARE(face.pixel(w - 3, h / 2), grey(expected[4]));
    // Later bevel lines overwrite earlier ones where they cross.
    QCOMPARE(face.pixel(2, h - 2), grey(expected[3]));
    // The top right crossing: row 2 carries L2 and column w - 2 carries D1, and D1 wins.
    QCOMPARE(face.pixel(w - 2, 2), grey(expected[3]));
    QCOMPARE(face.pixel(w / 2, 0), qRgb(0, 0, 0));
    QCOMPARE(face.pixel(w, h / 2), qRgb(0, 0, 0));
    // Lets the button go, so that no mouse button is still held when the next row starts.
    if (look == Pressed)
        QTest::mouseRelease(host->button, Qt::LeftButton, {}, host->centre());
}

// The face darkens by 50 levels over h rows. With h = 19 that is 2.63 a row: row 1 gives 212 - 3 =
// 209 and row 18 gives 212 - 47 = 165.
void TstOrinButton::gradientRowsOfTwentyHigh()
{
    auto host = makeHost(QSize(100, 20));
    QVERIFY(host);
    QCOMPARE(host->h(), 19);
    const QImage face = host->image();
    QCOMPARE(face.pixel(1, 1), grey(209));
    QCOMPARE(face.pixel(50, 18), grey(165));
    // Column w - 1 lies between the dark bevel line at w - 2 and the outline at w, so it shows the
    // bare gradient; row h - 1 above does the same.
    QCOMPARE(face.pixel(host->w() - 1, 10), grey(212 - 26)); // row 10: 26.3 rounds to 26
}

// White plus 20 would be 275 and is held at 255. The dark line is counted from the clamped base,
// 255 - 60 = 195, and not from 275, which would give 215.
void TstOrinButton::whiteClamps()
{
    auto host = makeHost(QSize(120, 200));
    QVERIFY(host);
    host->button->setProperty("BackColor", 0xFFFFFFu);
    const QImage face = host->image();
    QCOMPARE(face.pixel(1, 1), grey(255)); // base
    QCOMPARE(face.pixel(60, 1), grey(255)); // L1
    QCOMPARE(face.pixel(60, host->h() - 2), grey(195)); // D1
}

// With one row, h is 0: the top and bottom outlines fall on the same pixels and no room is left
// for face or bevel.
void TstOrinButton::onePixelHighIsOutlineOnly()
{
    auto host = makeHost(QSize(40, 1));
    QVERIFY(host);
    const QImage face = host->image();
    QCOMPARE(face.size(), QSize(40, 1));
    for (int x = 0; x < 40; ++x)
        QCOMPARE(face.pixel(x, 0), qRgb(0, 0, 0));
}

void TstOrinButton::emptyCaptionDrawsFaceAndOutline()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    // A red ForeColor makes a caption visible to ink; with no caption it must leave no trace on
    // the face.
    host->button->setProperty("ForeColor", Red);
    QVERIFY(ink(host->image()).isNull());
    QCOMPARE(qRed(host->image().pixel(60, 15)), qGreen(host->image().pixel(60, 15)));
    QCOMPARE(host->image().pixel(60, 0), qRgb(0, 0, 0));
    // The counter-check: the same measure does find a caption when there is one, so the null
    // result above means something.
    host->button->setProperty("Caption", u"Save"_s);
    QVERIFY(!ink(host->image()).isNull());
}

void TstOrinButton::wideCaptionWrapsAndStaysCentred()
{
    // A width of 71 makes w = 70, too narrow for the four words on one line but wide enough for
    // each word.
    auto host = makeHost(QSize(71, 61));
    QVERIFY(host);
    host->button->setProperty("ForeColor", Red);
    host->button->setProperty("Caption", u"alpha beta gamma delta"_s);
    const QRect text = ink(host->image());
    const int lineHeight = QFontMetrics(hostFont()).height();
    QVERIFY2(text.height() > lineHeight, "the caption did not wrap");
    // The caption keeps clear of the outline and the bevel's outer line on both sides.
    QVERIFY(text.left() >= 2 && text.right() <= host->w() - 2);
    // Centred as a block: the same room on both sides, give or take the
    // glyphs' side bearings.
    QVERIFY2(qAbs(text.left() - (host->w() - text.right())) <= 2,
             qPrintable(u"left %1, right %2"_s.arg(text.left()).arg(host->w() - text.right())));
    // Looser than the sideways check, since the ink does not fill its first and last lines: the
    // space above the letters and below them differs.
    QVERIFY2(qAbs(text.top() - (host->h() - text.bottom())) <= lineHeight / 2,
             qPrintable(u"top %1, bottom %2"_s.arg(text.top()).arg(host->h() - text.bottom())));

    // A single short word must stay on one line, so its ink is lower than a full line height.
    host->button->setProperty("Caption", u"alpha"_s);
    QVERIFY(ink(host->image()).height() < lineHeight);
}

void TstOrinButton::pressedCaptionMovesOnePixel()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    host->button->setProperty("ForeColor", Red);
    host->button->setProperty("Caption", u"Print list"_s);
    const QRect normal = ink(host->image());
    QVERIFY(!normal.isNull());
    QVERIFY(pointTo(*host, host->centre()));
    QTest::mousePress(host->button, Qt::LeftButton, {}, host->centre());
    QCOMPARE(host->look(), Pressed);
    // The same box shifted by one pixel right and one down, with its size unchanged. It can be
    // compared across the two looks because ink does not depend on the face's grey.
    QCOMPARE(ink(host->image()), normal.translated(1, 1));
    QTest::mouseRelease(host->button, Qt::LeftButton, {}, host->centre());
}

// Each row starts from the hover look and names the look expected after the action. For the
// property rows the action is also the property's name, which the test passes to setProperty.
void TstOrinButton::transitions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("mouse down") << u"press"_s << Pressed;
    QTest::newRow("mouse up") << u"click"_s << Hover;
    QTest::newRow("pointer leaves") << u"leave"_s << Normal;
    QTest::newRow("resize") << u"resize"_s << Normal;
    QTest::newRow("BackColor") << u"BackColor"_s << Normal;
    QTest::newRow("ForeColor") << u"ForeColor"_s << Normal;
    QTest::newRow("Font") << u"Font"_s << Normal;
    QTest::newRow("Caption") << u"Caption"_s << Normal;
    // Repaints come from the back buffer and keep the look.
    QTest::newRow("repaint") << u"repaint"_s << Hover;
}

void TstOrinButton::transitions()
{
    QFETCH(QString, action);
    QFETCH(int, expected);
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    QVERIFY(pointTo(*host, host->centre())); // the poll sees the pointer enter
    // Taken after the pointer has entered, so the drawing of the hover look is already counted.
    const int draws = host->draws();
    QWidget *b = host->button;
    if (action == u"press") {
        QTest::mousePress(b, Qt::LeftButton, {}, host->centre());
    } else if (action == u"click") {
        QTest::mousePress(b, Qt::LeftButton, {}, host->centre());
        QTest::mouseRelease(b, Qt::LeftButton, {}, host->centre());
    } else if (action == u"leave") {
        QCursor::setPos(FarAway);
        // Leaving is noticed by the timer and not by an event, so the look is awaited here.
        QTRY_COMPARE(host->look(), Normal);
    } else if (action == u"resize") {
        b->resize(b->size() + QSize(10, 4));
    } else if (action == u"repaint") {
        b->repaint();
        // A repaint copies the finished image, so no further drawing is counted.
        QCOMPARE(host->draws(), draws);
    } else {
        // The two colour properties share the last value; any colour would do, as the test looks
        // only at the look.
        const QVariant value = action == u"Font" ? QVariant(QFont(u"DejaVu Serif"_s, 14))
            : action == u"Caption"               ? QVariant(u"x"_s)
                                                 : QVariant(0x336699u);
        // setProperty answers true only for a property the class declares, which catches a
        // misspelt row.
        QVERIFY(b->setProperty(action.toLatin1().constData(), value));
    }
    QCOMPARE(host->look(), expected);
    // After a change of property the pointer is still over the button, but
    // the hover look comes back only when the poll sees it enter again.
    QTest::qWait(80);
    // Checked a second time after about four polls of 20 ms. This also shows that the poll leaves
    // a pressed button pressed while the pointer stays on it.
    QCOMPARE(host->look(), expected);
    if (action == u"press")
        QTest::mouseRelease(b, Qt::LeftButton, {}, host->centre());
}

// The look follows a 20 ms timer that compares the pointer's position with the button. Drawing at
// every tick would waste work, so the face must be drawn once on entry and once on leaving.
void TstOrinButton::pollRedrawsOnlyOnEnterAndLeave()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    auto *timer = host->button->findChild<QTimer *>(u"tmr"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);

    const int start = host->draws();
    // Long enough for about six polls, during which nothing may be drawn.
    QTest::qWait(120);
    QCOMPARE(host->draws(), start);
    QVERIFY(pointTo(*host, host->centre()));
    QCOMPARE(host->draws(), start + 1);
    // A move inside the button is no entry, so the count stays at start + 1.
    QCursor::setPos(host->button->mapToGlobal(host->centre() + QPoint(7, 3)));
    QTest::qWait(120);
    QCOMPARE(host->draws(), start + 1);
    QCursor::setPos(FarAway);
    QTRY_COMPARE(host->look(), Normal);
    QCOMPARE(host->draws(), start + 2);
    QTest::qWait(120);
    QCOMPARE(host->draws(), start + 2);
}

// Dragging off and releasing elsewhere passes through four looks: pressed, normal when the poll
// sees the pointer gone, hover from the release, and normal again.
void TstOrinButton::releaseOutsideEndsHoverAtNextPoll()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    QVERIFY(pointTo(*host, host->centre()));
    QTest::mousePress(host->button, Qt::LeftButton, {}, host->centre());
    QCursor::setPos(FarAway);
    QTRY_COMPARE(host->look(), Normal); // dragged off: the poll saw it leave
    QTest::mouseRelease(host->button, Qt::LeftButton, {}, QPoint(-200, -200));
    // Read straight after the release, before the event loop has given the timer another turn.
    QCOMPARE(host->look(), Hover); // the release draws the hover look...
    QTRY_COMPARE(host->look(), Normal); // ...which the next poll takes down
    // The release lay outside the button, so there is a MouseUp but no Click.
    QVERIFY(!host->events().contains(u"Click()"_s));
}

void TstOrinButton::designViewShowsNormalOnly()
{
    auto host = makeHost(QSize(120, 30), Setup::Face, OrinHostMode::Design);
    QVERIFY(host);
    // Without the timer nothing can notice the pointer, which is why the hover look stays away in
    // design view.
    QVERIFY(!host->button->findChild<QTimer *>(u"tmr"_s)->isActive());
    QCursor::setPos(host->button->mapToGlobal(host->centre()));
    QTest::qWait(100);
    QCOMPARE(host->look(), Normal);
    QTest::mousePress(host->button, Qt::LeftButton, {}, host->centre());
    QCOMPARE(host->look(), Normal);
    QTest::mouseRelease(host->button, Qt::LeftButton, {}, host->centre());
    QCOMPARE(host->look(), Normal);
    // Design view holds back the looks, not the events: the press at the centre of 120 by 30 still
    // reports button 1, no shift, at 60,15.
    QCOMPARE(host->events().first(), u"MouseDown(1,0,60,15)"_s);
}

// Checks both directions of Enabled: while it is false the button stays silent and is not drawn
// again, and after it returns to true a click works as before.
void TstOrinButton::disabledButtonRaisesNoEvents()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    host->button->setProperty("Caption", u"Off"_s);
    const QImage before = host->image();
    const int draws = host->draws();
    QVERIFY(host->button->setProperty("Enabled", false));
    // Switching Enabled draws nothing, so a disabled button looks the same as an enabled one.
    QCOMPARE(host->draws(), draws);
    QVERIFY(!host->button->isEnabled());

    QCursor::setPos(host->button->mapToGlobal(host->centre()));
    QTest::qWait(100); // a disabled button is never under the pointer
    // Input is sent straight to the button first, then below through the window, so that both ways
    // of reaching it are covered.
    QTest::mouseClick(host->button, Qt::LeftButton, {}, host->centre());
    QTest::mouseDClick(host->button, Qt::LeftButton, {}, host->centre());
    QTest::keyClick(host->button, Qt::Key_A);
    QTest::mouseClick(host->window.windowHandle(), Qt::LeftButton, {}, host->button->geometry().center());
    // The full log, so that a stray MouseMove fails the test as well.
    QCOMPARE(host->log, QStringList());
    QCOMPARE(host->look(), Normal);
    QCOMPARE(host->draws(), draws);
    host->button->repaint();
    QCOMPARE(host->image(), before);

    QVERIFY(host->button->setProperty("Enabled", true));
    QCOMPARE(host->draws(), draws);
    QTest::mouseClick(host->button, Qt::LeftButton, {}, host->centre());
    QVERIFY(host->events().contains(u"Click()"_s));
}

void TstOrinButton::eventsInOrderWithArguments_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("expected");
    // The arguments are button, shift state, x and y, with 1 for the left button. Click comes
    // after MouseUp.
    QTest::newRow("click") << u"click"_s
                           << QStringList{u"MouseDown(1,0,30,10)"_s, u"MouseUp(1,0,30,10)"_s, u"Click()"_s};
    // The right button is 2 and Shift is 1; a right click raises no Click.
    QTest::newRow("shift right click") << u"right"_s << QStringList{u"MouseDown(2,1,30,10)"_s, u"MouseUp(2,1,30,10)"_s};
    // The x of 300 lies past the button's width of 120, so MouseUp still arrives with that
    // position but no Click follows.
    QTest::newRow("released off the button")
        << u"off"_s << QStringList{u"MouseDown(1,0,30,10)"_s, u"MouseUp(1,0,300,10)"_s};
    // Shift is a key of its own with code 16. Its KeyUp reports a shift state of 0, because by
    // then it is no longer held.
    QTest::newRow("shift A") << u"A"_s
                             << QStringList{u"KeyDown(16,1)"_s, u"KeyDown(65,1)"_s, u"KeyPress(65)"_s, u"KeyUp(65,1)"_s,
                                            u"KeyUp(16,0)"_s};
    // The character's own 16-bit code, not an ANSI code page's.
    QTest::newRow("Arabic letter") << u"beh"_s << QStringList{u"KeyDown(0,0)"_s, u"KeyPress(1576)"_s, u"KeyUp(0,0)"_s};
    // Enter has a character, 13, and so raises KeyPress, but it does not act as a click.
    QTest::newRow("enter") << u"enter"_s << QStringList{u"KeyDown(13,0)"_s, u"KeyPress(13)"_s, u"KeyUp(13,0)"_s};
    // A key without a character raises KeyDown and KeyUp alone.
    QTest::newRow("F2 types nothing") << u"F2"_s << QStringList{u"KeyDown(113,0)"_s, u"KeyUp(113,0)"_s};
}

void TstOrinButton::eventsInOrderWithArguments()
{
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    QWidget *b = host->button;
    // The two coordinates differ, so that an exchange of x and y would show.
    const QPoint at(30, 10);
    if (input == u"click") {
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    } else if (input == u"right") {
        QTest::mouseClick(b, Qt::RightButton, Qt::ShiftModifier, at);
    } else if (input == u"off") {
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 10));
    } else if (input == u"A") {
        // QTest presses and releases Shift round the letter by itself; this is where the two
        // events with code 16 come from.
        QTest::sendKeyEvent(QTest::Click, b, Qt::Key_A, u"A"_s, Qt::ShiftModifier);
    } else if (input == u"beh") {
        // A letter whose key has no known code: KeyDown and KeyUp report 0, and the character
        // arrives through KeyPress, 1576 being U+0628.
        QTest::sendKeyEvent(QTest::Click, b, Qt::Key_unknown, u"ب"_s, Qt::NoModifier);
    } else if (input == u"enter") {
        QTest::keyClick(b, Qt::Key_Return);
    } else {
        QTest::keyClick(b, Qt::Key_F2);
    }
    QCOMPARE(host->events(), expected);
}

void TstOrinButton::doubleClickIsOneClick()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    QWindow *window = host->window.windowHandle();
    // In window coordinates: the button stands at 30,40, so this is 60,50 in the window and 30,10
    // in the button, as the events report it.
    const QPoint first = host->button->geometry().topLeft() + QPoint(30, 10);
    QTest::mouseDClick(window, Qt::LeftButton, {}, first);
    // The second press raises MouseDown with the first one's arguments.
    QCOMPARE(host->events(),
             (QStringList{u"MouseDown(1,0,30,10)"_s, u"MouseUp(1,0,30,10)"_s, u"Click()"_s, u"MouseDown(1,0,30,10)"_s,
                          u"MouseUp(1,0,30,10)"_s}));
    // The second MouseUp draws the hover look, just as the first did.
    QCOMPARE(host->look(), Hover);
}

// The button's mask leaves out its four corner pixels, so clicks there go past it. Sent through
// the window, as a click handed directly to the button would not consult the mask.
void TstOrinButton::cornerHitsMissTheButton()
{
    auto host = makeHost(QSize(120, 30));
    QVERIFY(host);
    QWindow *window = host->window.windowHandle();
    const QPoint origin = host->button->geometry().topLeft();
    QVERIFY(!host->button->mask().contains(QPoint(0, 0)));
    QVERIFY(host->button->mask().contains(QPoint(1, 0)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 29), QPoint(119, 29)})
        QTest::mouseClick(window, Qt::LeftButton, {}, origin + corner);
    QCOMPARE(host->events(), QStringList());
    // The poll respects the mask too: a pointer on the missing corner pixel does not light up the
    // button.
    QCursor::setPos(host->button->mapToGlobal(QPoint(0, 0)));
    QTest::qWait(80);
    QCOMPARE(host->look(), Normal);
    // The neighbouring pixel is part of the button again, which shows that no more than the corner
    // is cut away.
    QTest::mouseClick(window, Qt::LeftButton, {}, origin + QPoint(1, 0));
    QCOMPARE(host->events(), (QStringList{u"MouseDown(1,0,1,0)"_s, u"MouseUp(1,0,1,0)"_s, u"Click()"_s}));
}

void TstOrinButton::systemColourResolvedAtDrawing()
{
    auto host = makeHost(QSize(120, 200));
    QVERIFY(host);
    host->button->setProperty("BackColor", 0x8000000Fu); // button face, the default
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // The three channels differ, so a mix-up of red and blue would show. Each gains 20 for the
    // normal base: 100, 110, 120 become 120, 130, 140.
    palette.setColor(QPalette::Button, QColor(100, 110, 120));
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
    QVERIFY(host->image().pixel(1, 1) != qRgb(120, 130, 140)); // not before the next redraw
    // The caption is already empty, yet setting it draws the face again, and this drawing picks up
    // the new palette.
    host->button->setProperty("Caption", QString());
    const QRgb base = host->image().pixel(1, 1);
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // later tests would inherit the palette.
    QApplication::setPalette(saved);
    QCOMPARE(base, qRgb(120, 130, 140));
}

void TstOrinButton::newButton()
{
    auto host = makeHost(QSize(), Setup::Plain);
    QVERIFY(host);
    QWidget *b = host->button;
    QCOMPARE(b->property("Caption").toString(), u"Orin Vasko"_s);
    QCOMPARE(b->property("Font").value<QFont>(), hostFont());
    QCOMPARE(b->property("BackColor").toUInt(), 0x8000000Fu);
    QCOMPARE(b->property("ForeColor").toUInt(), 0x80000012u);
    QCOMPARE(b->property("Enabled").toBool(), true);
    QCOMPARE(b->property("MousePointer").toInt(), 0);
    QVERIFY(b->property("MouseIcon").value<QPixmap>().isNull());
    const int dpiX = b->logicalDpiX();
    const int dpiY = b->logicalDpiY();
    // The default size is held in twips, 1440 to the inch. At 96 dots per inch 3135 gives 209
    // pixels and 660 gives 44.
    QCOMPARE(b->size(), QSize(qRound(3135.0 * dpiX / 1440), qRound(660.0 * dpiY / 1440)));
    if (dpiX == 96)
        QCOMPARE(b->size(), QSize(209, 44));
    // A new button has nothing but defaults, and defaults are not saved, so the bag stays empty.
    OrinMemoryPropertyBag bag;
    host->control->writeProperties(bag);
    QCOMPARE(bag.values(), QVariantMap());
}

// The last column says whether the value must reach the bag. Values equal to the default are set
// as well: the change is still reported, but nothing is written.
void TstOrinButton::settersReportAndSaveChanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("written");
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    QTest::newRow("BackColor") << u"BackColor"_s << QVariant(Grey192) << true;
    QTest::newRow("BackColor at its default") << u"BackColor"_s << QVariant(0x8000000Fu) << false;
    QTest::newRow("ForeColor") << u"ForeColor"_s << QVariant(Red) << true;
    QTest::newRow("Enabled") << u"Enabled"_s << QVariant(false) << true;
    QTest::newRow("Enabled at its default") << u"Enabled"_s << QVariant(true) << false;
    QTest::newRow("Font") << u"Font"_s << QVariant(QFont(u"DejaVu Serif"_s, 20)) << true;
    // The default font is the host's, so one equal to it counts as unchanged and is not saved.
    QTest::newRow("Font same as the host's") << u"Font"_s << QVariant(hostFont()) << false;
    QTest::newRow("Caption") << u"Caption"_s << QVariant(u"حفظ"_s) << true;
    QTest::newRow("Caption at its default") << u"Caption"_s << QVariant(u"Orin Vasko"_s) << false;
    QTest::newRow("MouseIcon") << u"MouseIcon"_s << QVariant(icon) << true;
    QTest::newRow("MousePointer") << u"MousePointer"_s << QVariant(11) << true;
    QTest::newRow("MousePointer at its default") << u"MousePointer"_s << QVariant(0) << false;
}

void TstOrinButton::settersReportAndSaveChanges()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(bool, written);
    auto host = makeHost(QSize(), Setup::Plain);
    QVERIFY(host);
    QStringList changed;
    host->control->connectPropertyChanged(&host->window, [&changed](const QString &n) { changed.append(n); });
    QVERIFY(host->button->setProperty(name.toLatin1().constData(), value));
    // One report for one assignment, even when the new value equals the old.
    QCOMPARE(changed, QStringList{name});
    OrinMemoryPropertyBag bag;
    host->control->writeProperties(bag);
    // The whole list of keys is compared, so a property saved without having been changed fails
    // the test too.
    QCOMPARE(bag.values().keys(), written ? QStringList{name} : QStringList());
    if (!written)
        return;
    // What was saved reads back into a fresh button.
    auto other = makeHost(QSize(), Setup::Plain);
    QVERIFY(other);
    other->control->readProperties(bag);
    const QVariant back = other->button->property(name.toLatin1().constData());
    // Pixmaps are compared through their images, pixel by pixel; the other properties are compared
    // with what the first button reports.
    if (name == u"MouseIcon")
        QCOMPARE(back.value<QPixmap>().toImage(), value.value<QPixmap>().toImage());
    else
        QCOMPARE(back, host->button->property(name.toLatin1().constData()));
}

void TstOrinButton::readsSavedValues()
{
    auto host = makeHost(QSize(), Setup::Plain);
    QVERIFY(host);
    // Both are moved off their defaults first. Otherwise the checks below could not tell a reset
    // from a value that was simply left alone.
    host->button->setProperty("BackColor", Grey192);
    host->button->setProperty("Enabled", false);
    const OrinMemoryPropertyBag bag(QVariantMap{{u"Caption"_s, u"قائمة"_s}, {u"ForeColor"_s, Red}});
    host->control->readProperties(bag);
    QWidget *b = host->button;
    QCOMPARE(b->property("Caption").toString(), u"قائمة"_s);
    QCOMPARE(b->property("ForeColor").toUInt(), Red);
    // Whatever the bag lacks takes its default.
    QCOMPARE(b->property("BackColor").toUInt(), 0x8000000Fu);
    QCOMPARE(b->property("Enabled").toBool(), true);
    QCOMPARE(b->property("Font").value<QFont>(), hostFont());
}

// Words stored where numbers are expected must not stop the loading: each property takes its
// default instead.
void TstOrinButton::unreadableValueFallsBack()
{
    auto host = makeHost(QSize(), Setup::Plain);
    QVERIFY(host);
    const OrinMemoryPropertyBag bag(QVariantMap{{u"BackColor"_s, u"grey"_s}, {u"MousePointer"_s, u"busy"_s}});
    host->control->readProperties(bag);
    QCOMPARE(host->button->property("BackColor").toUInt(), 0x8000000Fu);
    QCOMPARE(host->button->property("MousePointer").toInt(), 0);
}

void TstOrinButton::mousePointer()
{
    auto host = makeHost(QSize(), Setup::Plain);
    QVERIFY(host);
    QWidget *b = host->button;
    b->setProperty("MousePointer", 11);
    // The attribute shows that the button has a cursor of its own and does not take its parent's.
    QVERIFY(b->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(b->cursor().shape(), Qt::WaitCursor);
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    b->setProperty("MouseIcon", icon);
    // 99 selects the picture in MouseIcon, which is why the icon is set first; the shape then
    // reads as a bitmap cursor.
    b->setProperty("MousePointer", 99);
    QCOMPARE(b->cursor().shape(), Qt::BitmapCursor);
    // Back at 0 the button gives up its own cursor and follows its parent again.
    b->setProperty("MousePointer", 0);
    QVERIFY(!b->testAttribute(Qt::WA_SetCursor));
}

// QTEST_MAIN makes the QApplication that the widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstOrinButton)
#include "tst_orinbutton.moc"
