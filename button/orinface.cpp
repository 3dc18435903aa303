/*
 * Works out the colours, lines, shapes, text positions and input codes of the button as plain
 * functions that hold no state between calls. Colours travel as 24-bit numbers with red in the
 * lowest byte; a look picks a set of shifts, faceColors turns these into a base and four bevel
 * colours, and gradientLines and bevelLines turn the colours into lines that pixelsOf converts to
 * rectangles. The rounded shape and its outline are built from the same row spans, so they agree
 * pixel for pixel. The rest translates Qt keys, modifiers, buttons and cursors to and from numeric
 * codes.
 */
#include "button/orinface.h"

#include <QColor>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace orin {

// The shifts are amounts to subtract, so a negative one lightens. Pressed reverses the signs of
// the normal look: the base and the top-left lines get darker and the bottom-right lines lighter,
// which makes the face look sunken.
LookShifts lookShifts(Look look)
{
    switch (look) {
    case Look::Hover: return {-30, -10, -5, 60, 55};
    case Look::Pressed: return {40, 25, 12, -10, -5};
    case Look::Normal: break;
    }
    return {-20, -10, -5, 60, 55};
}

FaceColors faceColors(quint32 backRgb, Look look)
{
    const LookShifts s = lookShifts(look);
    const quint32 base = ShadeColor(backRgb, s.base);
    return {base, ShadeColor(base, s.topLeftOuter), ShadeColor(base, s.topLeftInner),
            ShadeColor(base, s.bottomRightOuter), ShadeColor(base, s.bottomRightInner)};
}

// Maps a system colour index to the palette entry that stands in for it. An index without a case,
// such as 25 or anything above 30, comes back with known set to false, and the group and role then
// mean nothing.
SystemColorSource systemColorSource(quint32 index)
{
    using P = QPalette;
    const auto active = [](P::ColorRole role) { return SystemColorSource{true, P::Active, role}; };
    switch (index) {
    case 0: return active(P::Button); // scroll bar
    case 1: return active(P::Dark); // desktop
    case 2: return active(P::Highlight); // active caption
    case 3: return active(P::Mid); // inactive caption
    case 4: return active(P::Window); // menu
    case 5: return active(P::Base); // window
    case 6: return active(P::Shadow); // window frame
    case 7: return active(P::WindowText); // menu text
    case 8: return active(P::Text); // window text
    case 9: return active(P::HighlightedText); // caption text
    case 10: return active(P::Window); // active border
    case 11: return active(P::Window); // inactive border
    case 12: return active(P::Mid); // application workspace
    case 13: return active(P::Highlight); // highlight
    case 14: return active(P::HighlightedText); // highlighted text
    case 15: return active(P::Button); // button face
    case 16: return active(P::Dark); // button shadow
    case 17: return {true, P::Disabled, P::Text}; // grey text
    case 18: return active(P::ButtonText); // button text
    case 19: return {true, P::Disabled, P::WindowText}; // inactive caption text
    case 20: return active(P::Light); // button highlight
    case 21: return active(P::Shadow); // 3-D dark shadow
    case 22: return active(P::Midlight); // 3-D light
    case 23: return active(P::ToolTipText); // tool tip text
    case 24: return active(P::ToolTipBase); // tool tip background
    case 26: return active(P::Link); // hot-tracked item
    case 27: return active(P::Highlight); // gradient of the active caption
    case 28: return active(P::Mid); // gradient of the inactive caption
    case 29: return active(P::Highlight); // menu highlight
    case 30: return active(P::Window); // menu bar
    default: return {false, P::Active, P::NoRole};
    }
}

// Values below 0x1000000 are plain colours and pass through unchanged. In anything larger the low
// 24 bits are a system colour index, so 0x8000000F gives index 15 and resolves to the palette's
// Button colour; an unknown index gives black.
quint32 ResolveColor(OleColor color, const QPalette &palette)
{
    if (color < 0x1000000u)
        return color;
    const SystemColorSource source = systemColorSource(color & 0xFFFFFFu);
    if (!source.known)
        return Black;
    return rgbOf(palette.color(source.group, source.role));
}

// Darkens a bright colour just enough that the lightest line drawn from it does not clip at 255,
// which would flatten the bevel and shift the hue. With a top channel of 240 the excess is 25, so
// all channels drop by 25; 215 then reaches 245 when lit and exactly 255 on the outer bevel line.
// Darker colours stay as they are.
quint32 faceForLooks(quint32 rgb)
{
    constexpr int lightest = 40; // lit look: base -30, then its outer bevel line -10
    const int top = int(std::max({rgb & 0xFFu, (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu}));
    const int excess = top + lightest - 255;
    return excess > 0 ? ShadeColor(rgb, excess) : rgb;
}

// The first test keeps out a plain colour whose number happens to equal the index; the second
// ignores the high byte, which merely marks a system colour.
bool isSystemButtonFace(OleColor color)
{
    return color >= 0x1000000u && (color & 0xFFFFFFu) == (ButtonFaceColor & 0xFFFFFFu);
}

// Subtracts k from each channel and clamps to 0..255, so 0x0000F0 with k = -20 becomes 0x1414FF.
// The signed 64-bit arithmetic lets a dark channel go below zero before the clamp instead of
// wrapping round. Blue is not masked, so the top byte of rgb must be zero.
quint32 ShadeColor(quint32 rgb, int k)
{
    const auto channel = [k](qint64 value) { return quint32(std::clamp<qint64>(value - k, 0, 255)); };
    const quint32 red = channel(rgb & 0xFFu);
    const quint32 green = channel((rgb >> 8) & 0xFFu);
    const quint32 blue = channel(rgb >> 16);
    return red | (green << 8) | (blue << 16);
}

quint32 rgbOf(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

QColor colorOf(quint32 rgb)
{
    return QColor(int(rgb & 0xFFu), int((rgb >> 8) & 0xFFu), int((rgb >> 16) & 0xFFu));
}

// Change in shade per row, sized so that the whole height spans about 50 levels: h = 25 gives
// nearly 2. The small addend prevents a division by zero at h = 0. The sign flips for the pressed
// look, whose face therefore gets lighter downwards while the others get darker.
float gradientStep(int h, Look look)
{
    // The division runs in double and is then held in single precision.
    const float step = std::fabs(float(50.0 / (double(h) + 0.00001)));
    return look == Look::Pressed ? -step : step;
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. nearbyint follows the thread's
// rounding mode, so the mode is set for the call and put back afterwards. The clamp must come
// before the cast, because converting an out-of-range float to an integer is undefined.
qint16 roundHalfEven16(float value)
{
    if (std::isnan(value))
        return 0;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float rounded = std::nearbyint(value);
    std::fesetround(previous);
    return qint16(std::clamp(rounded, -32768.0f, 32767.0f));
}

// Both end points belong to the line, and the two-point QRect constructor includes both corners,
// so a horizontal line from x = 2 to x = 97 is 96 pixels wide and one high. Sorting the
// coordinates allows lines given in either direction.
QRect pixelsOf(const FaceLine &line)
{
    return QRect(QPoint(std::min(line.from.x(), line.to.x()), std::min(line.from.y(), line.to.y())),
                 QPoint(std::max(line.from.x(), line.to.x()), std::max(line.from.y(), line.to.y())));
}

// Here w and h are the last pixel coordinates, not the sizes. The rows run from 1 to h - 1 and the
// columns from 1 to w - 1, leaving the outermost pixels untouched; h below 2 gives an empty list.
// With h = 25 in the normal look, row 10 is 20 levels darker than the base.
QList<FaceLine> gradientLines(int w, int h, quint32 base, Look look)
{
    QList<FaceLine> lines;
    const float step = gradientStep(h, look);
    for (int y = 1; y <= h - 1; ++y)
        lines.append({QPoint(1, y), QPoint(w - 1, y), ShadeColor(base, roundHalfEven16(float(y) * step))});
    return lines;
}

// The order matters where lines cross: when painted in sequence, the later bottom-right lines
// cover the ends of the top-left ones, for example at (w - 2, 2) and (2, h - 2).
QList<FaceLine> bevelLines(int w, int h, const FaceColors &c)
{
    return {
        {QPoint(2, 1), QPoint(w - 2, 1), c.l1},         {QPoint(2, 2), QPoint(w - 2, 2), c.l2},
        {QPoint(1, 2), QPoint(1, h - 2), c.l1},         {QPoint(2, 2), QPoint(2, h - 2), c.l2},
        {QPoint(2, h - 2), QPoint(w - 2, h - 2), c.d1}, {QPoint(2, h - 3), QPoint(w - 2, h - 3), c.d2},
        {QPoint(w - 2, 2), QPoint(w - 2, h - 2), c.d1}, {QPoint(w - 3, 2), QPoint(w - 3, h - 2), c.d2},
    };
}

namespace {

// Tests the centre of the pixel against the corner ellipse. corner holds full ellipse diameters,
// capped at the size and halved to radii. With a 6 by 6 corner, pixel (0, 0) scores about 1.39 and
// is outside, while (1, 0) scores about 0.94 and is inside.
bool insideRounded(int px, int py, QSize size, QSize corner)
{
    const double bw = size.width();
    const double bh = size.height();
    const double rx = std::min<double>(corner.width(), bw) / 2.0;
    const double ry = std::min<double>(corner.height(), bh) / 2.0;
    if (rx <= 0.0 || ry <= 0.0)
        return true;
    const double cx = px + 0.5;
    const double cy = py + 0.5;
    double ex = cx;
    double ey = cy;
    // A pixel between the corner columns, or between the corner rows below, cannot be cut off, so
    // it returns early; otherwise (ex, ey) becomes the centre of the nearest corner's ellipse.
    if (cx < rx)
        ex = rx;
    else if (cx > bw - rx)
        ex = bw - rx;
    else
        return true;
    if (cy < ry)
        ey = ry;
    else if (cy > bh - ry)
        ey = bh - ry;
    else
        return true;
    const double dx = (cx - ex) / rx;
    const double dy = (cy - ey) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// First and last pixel of each row inside the shape; first > last for a row
// with none. The shape is symmetric, so the last mirrors the first.
struct Span {
    int first;
    int last;
    bool empty() const { return first > last; }
};

QList<Span> rowSpans(QSize size, QSize corner)
{
    QList<Span> spans;
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        int first = 0;
        while (first < width && !insideRounded(first, y, size, corner))
            ++first;
        // An empty row still gets an entry, {1, 0}, so that the list index remains the row number.
        spans.append(first < width ? Span{first, width - 1 - first} : Span{1, 0});
    }
    return spans;
}

} // namespace

QRegion roundedShape(QSize size, QSize corner)
{
    QRegion region;
    const QList<Span> spans = rowSpans(size, corner);
    for (int y = 0; y < spans.size(); ++y)
        if (!spans[y].empty())
            region += QRect(spans[y].first, y, spans[y].last - spans[y].first + 1, 1);
    return region;
}

// Collects the shape's own border pixels, so the line lies inside roundedShape and is one pixel
// thick.
QRegion roundedOutline(QSize size, QSize corner)
{
    QRegion region;
    const QList<Span> spans = rowSpans(size, corner);
    const auto row = [&region](int y, int from, int to) {
        if (from <= to)
            region += QRect(from, y, to - from + 1, 1);
    };
    for (int y = 0; y < spans.size(); ++y) {
        const Span s = spans[y];
        if (s.empty())
            continue;
        // The tests for the first and last row must come first: they stop the evaluation before
        // spans[y - 1] or spans[y + 1] could run past the list.
        const bool edgeRow = y == 0 || y == spans.size() - 1 || spans[y - 1].empty() || spans[y + 1].empty();
        if (edgeRow) {
            row(y, s.first, s.last);
            continue;
        }
        // A pixel whose upper or lower neighbour lies outside belongs to the
        // line, and so do the row's two ends.
        const int leftEnd = std::max({s.first, spans[y - 1].first - 1, spans[y + 1].first - 1});
        // Where the edge slopes, the end run stretches to just short of the neighbour's start: a
        // row starting at 1 under a row starting at 4 contributes pixels 1 to 3. The right side
        // mirrors this.
        const int rightStart = std::min({s.last, spans[y - 1].last + 1, spans[y + 1].last + 1});
        // When the two runs meet or overlap, the row has no interior left and is added whole.
        if (leftEnd + 1 >= rightStart) {
            row(y, s.first, s.last);
        } else {
            row(y, s.first, leftEnd);
            row(y, rightStart, s.last);
        }
    }
    return region;
}

// Centres a tw by th text block. For w = 99, h = 29 and a 40 by 13 text, the normal rectangle
// starts at (30, 7) and measures 40 by 13. Pressed moves it to (31, 8), and because p is added
// again to right and bottom it also grows to 41 by 14.
QRect captionRect(int w, int h, int tw, int th, Look look)
{
    const int p = look == Look::Pressed ? 1 : 0;
    const int left = 1 + (w - tw - 1) / 2 + p;
    const int top = (h - th - 1) / 2 + p;
    const int right = left + tw + p;
    const int bottom = top + th + p;
    return QRect(left, top, right - left, bottom - top);
}

// Centres one line in the width left between the margins; a line wider than that room starts left
// of the margin by half the excess.
int captionLineLeft(const QRect &rect, int lineWidth)
{
    return rect.left() + CaptionMargin + (rect.width() - 2 * CaptionMargin - lineWidth) / 2;
}

// The product is computed in floating point and rounded once at the end; at 96 dpi, 300 twips make
// 20 pixels.
int twipsToPixels(int twips, qreal logicalDpi)
{
    return qRound(twips * logicalDpi / TwipsPerInch);
}

// Returns Windows virtual-key codes, and 0 for a key without a case. The keypad must be checked
// first, since Qt uses the same key value for both places: 5 gives 0x65 on the keypad and 0x35 on
// the main row. Keypad keys not listed there, such as Enter or the arrows, go on to the general
// cases.
qint16 virtualKeyCode(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return qint16(0x60 + key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        default: break;
        }
    }
    // Latin letters, digits and the space bar carry the same codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space)
        return qint16(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return qint16(0x70 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Semicolon: return qint16(0xBA);
    case Qt::Key_Equal: return qint16(0xBB);
    case Qt::Key_Comma: return qint16(0xBC);
    case Qt::Key_Minus: return qint16(0xBD);
    case Qt::Key_Period: return qint16(0xBE);
    case Qt::Key_Slash: return qint16(0xBF);
    case Qt::Key_QuoteLeft: return qint16(0xC0);
    case Qt::Key_BracketLeft: return qint16(0xDB);
    case Qt::Key_Backslash: return qint16(0xDC);
    case Qt::Key_BracketRight: return qint16(0xDD);
    case Qt::Key_Apostrophe: return qint16(0xDE);
    default: return 0;
    }
}

// A bit mask in which Shift is 1, Ctrl 2 and Alt 4, so Ctrl with Shift gives 3. Other modifiers
// are dropped.
qint16 shiftState(Qt::KeyboardModifiers modifiers)
{
    return qint16((modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) | (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0)
                  | (modifiers.testFlag(Qt::AltModifier) ? 4 : 0));
}

// Also a bit mask, so several held buttons add up: left and right together give 3. Buttons beyond
// these three contribute nothing.
qint16 mouseButtonCode(Qt::MouseButtons buttons)
{
    return qint16((buttons.testFlag(Qt::LeftButton) ? 1 : 0) | (buttons.testFlag(Qt::RightButton) ? 2 : 0)
                  | (buttons.testFlag(Qt::MiddleButton) ? 4 : 0));
}

// The pointer number is the index into the table, so the order of its entries must not change. On
// false *shape is left unwritten, and the caller must not read it unless it was set beforehand.
bool cursorShapeFor(qint16 mousePointer, Qt::CursorShape *shape)
{
    static constexpr Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
        Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor,
    };
    if (mousePointer <= PointerDefault || mousePointer >= qint16(std::size(shapes)))
        return false;
    *shape = shapes[mousePointer];
    return true;
}

} // namespace orin
