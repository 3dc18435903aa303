/*
 * Draws a push button into an image and shows that image on each repaint. Setters, resizing, mouse
 * events and a polling timer decide which look is due and call DrawFace, which rebuilds the whole
 * picture from the current size, colours, font and caption. Hovering is found by asking at each
 * tick which widget lies under the pointer, and only while the host mode is live. The size fields
 * must be refreshed before drawing, which is why the resize and show handlers call takeSize first.
 * Properties travel through a bag that holds only values differing from their defaults, and events
 * can also be connected by number.
 */
#include "button/orinbutton.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These names are the keys in the property bag as well as the names reported on a change, so a new
// spelling would leave values saved under the old one unread.
const QString BackColorName = u"BackColor"_s;
const QString ForeColorName = u"ForeColor"_s;
const QString EnabledName = u"Enabled"_s;
const QString FontName = u"Font"_s;
const QString CaptionName = u"Caption"_s;
const QString MouseIconName = u"MouseIcon"_s;
const QString MousePointerName = u"MousePointer"_s;

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// number.
qint16 saturate16(qint64 value)
{
    return qint16(std::clamp<qint64>(value, -32768, 32767));
}

// The fallback serves twice: for a name the bag lacks, and for a stored value that cannot be read
// as an unsigned number.
quint32 readColor(const OrinPropertyBag &bag, const QString &name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = bag.readProperty(name, fallback).toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace

orinButton::orinButton(QWidget *parent) : QWidget(parent), m_tmr(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // MouseMove is raised with no button held, too
    // Tells Qt not to clear the background first, so paintEvent has to cover the widget itself;
    // the buffer does, being made to the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tmr->setObjectName(u"tmr"_s);
    m_tmr->setInterval(PollIntervalMs);
    connect(m_tmr, &QTimer::timeout, this, &orinButton::pollHover);
    m_drawing = false;
    // The timer is not started here: it waits for the first show, or for a live host mode once
    // shown.
    DrawFace(orin::Look::Normal);
}

orinButton::~orinButton() = default;

void orinButton::propertyChanged(const QString &name)
{
    emit PropertyChanged(name);
}

// The change is reported before the redraw, so a directly connected handler runs while the old
// face is still up.
void orinButton::setBackColor(quint32 color)
{
    m_backColor = color;
    propertyChanged(BackColorName);
    DrawFace(orin::Look::Normal);
}

// While DrawFace is at work the colour is stored and reported, but no second drawing is started
// inside the first.
void orinButton::setForeColor(quint32 color)
{
    m_foreColor = color;
    propertyChanged(ForeColorName);
    if (!m_drawing)
        DrawFace(orin::Look::Normal);
}

// Reads the button's own setting and not isEnabled(), which is also false when a parent is
// disabled; otherwise writeProperties would save the parent's state as the button's.
bool orinButton::enabledValue() const
{
    return !testAttribute(Qt::WA_ForceDisabled);
}

void orinButton::setEnabledValue(bool enabled)
{
    // No redraw: a disabled button keeps the look it has.
    setEnabled(enabled);
    propertyChanged(EnabledName);
}

void orinButton::setCaptionFont(const QFont &font)
{
    setFont(font);
    propertyChanged(FontName);
    DrawFace(orin::Look::Normal);
}

void orinButton::setCaption(const QString &caption)
{
    m_caption = caption;
    propertyChanged(CaptionName);
    DrawFace(orin::Look::Normal);
}

void orinButton::setMouseIcon(const QPixmap &icon)
{
    m_mouseIcon = icon;
    propertyChanged(MouseIconName);
    applyPointer();
}

void orinButton::setMousePointer(short pointer)
{
    m_mousePointer = pointer;
    propertyChanged(MousePointerName);
    applyPointer();
}

// Custom needs an icon to take effect; without one the code goes through the ordinary mapping. A
// code with no shape removes the button's own cursor, so that of the parent shows.
void orinButton::applyPointer()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_mousePointer == orin::PointerCustom && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else if (orin::cursorShapeFor(m_mousePointer, &shape))
        setCursor(shape);
    else
        unsetCursor();
}

// This is the default that initNew sets, readProperties falls back to and writeProperties compares
// with, so the three have to keep using the same source.
QFont orinButton::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

QSize orinButton::designSize() const
{
    return QSize(orin::twipsToPixels(orin::DesignWidthTwips, logicalDpiX()),
                 orin::twipsToPixels(orin::DesignHeightTwips, logicalDpiY()));
}

QSize orinButton::sizeHint() const
{
    return designSize();
}

// Going live starts the timer only if the button was shown before; otherwise showEvent does it.
// Leaving live mode must take down a hover or pressed look here, since no later tick will.
void orinButton::setHostMode(OrinHostMode mode)
{
    m_hostMode = mode;
    if (isLive()) {
        if (m_shown)
            m_tmr->start();
        return;
    }
    m_tmr->stop();
    if (m_hover || m_look != orin::Look::Normal) {
        m_hover = false;
        DrawFace(orin::Look::Normal);
    }
}

// Fills the caption field directly instead of calling its setter, so a fresh button reports no
// caption change and the face is drawn with everything in place.
void orinButton::initNew()
{
    setFont(ambientFont());
    m_caption = DefaultCaption;
    resize(designSize());
    DrawFace(orin::Look::Normal);
}

// Sets the fields without the setters, so loading sends no change reports, and draws once at the
// end. A value that is missing or of the wrong type falls back to its default, so one bad entry
// does not spoil the rest.
void orinButton::readProperties(const OrinPropertyBag &bag)
{
    m_backColor = readColor(bag, BackColorName, orin::ButtonFaceColor);
    m_foreColor = readColor(bag, ForeColorName, orin::ButtonTextColor);
    setEnabled(bag.readProperty(EnabledName, true).toBool());

    const QFont ambient = ambientFont();
    const QVariant font = bag.readProperty(FontName, ambient);
    setFont(font.canConvert<QFont>() ? font.value<QFont>() : ambient);

    const QVariant caption = bag.readProperty(CaptionName, DefaultCaption);
    m_caption = caption.canConvert<QString>() ? caption.toString() : DefaultCaption;

    const QVariant icon = bag.readProperty(MouseIconName, QPixmap());
    m_mouseIcon = icon.canConvert<QPixmap>() ? icon.value<QPixmap>() : QPixmap();

    bool ok = false;
    const int pointer = bag.readProperty(MousePointerName, int(orin::PointerDefault)).toInt(&ok);
    // Clamped before it goes into a short: 70000 becomes 32767 rather than wrapping round to 4464,
    // which would be a different pointer code.
    m_mousePointer = ok ? saturate16(pointer) : orin::PointerDefault;

    applyPointer();
    DrawFace(orin::Look::Normal);
}

// Leaves out what equals the default, so the defaults here and in readProperties must stay the
// same, or an omitted value would come back changed. A font equal to the ambient one is not
// stored, so the button takes on the font of the host it is next loaded in.
void orinButton::writeProperties(OrinPropertyBag &bag) const
{
    if (m_backColor != orin::ButtonFaceColor)
        bag.writeProperty(BackColorName, uint(m_backColor));
    if (m_foreColor != orin::ButtonTextColor)
        bag.writeProperty(ForeColorName, uint(m_foreColor));
    if (!enabledValue())
        bag.writeProperty(EnabledName, false);
    if (font() != ambientFont())
        bag.writeProperty(FontName, font());
    if (m_caption != DefaultCaption)
        bag.writeProperty(CaptionName, m_caption);
    if (!m_mouseIcon.isNull())
        bag.writeProperty(MouseIconName, m_mouseIcon);
    if (m_mousePointer != orin::PointerDefault)
        bag.writeProperty(MousePointerName, int(m_mousePointer));
}

// Packs the arguments of each signal into a list, keeping their short and float types, so a host
// can connect by number. Qt drops the connection when context is destroyed. An unknown number
// gives an empty connection that tests false.
QMetaObject::Connection orinButton::connectEvent(int eventNumber, QObject *context,
                                                 std::function<void(const QVariantList &)> handler)
{
    const auto key = [handler](short code, short shift) {
        handler({QVariant::fromValue(code), QVariant::fromValue(shift)});
    };
    const auto mouse = [handler](short button, short shift, float x, float y) {
        handler(
            {QVariant::fromValue(button), QVariant::fromValue(shift), QVariant::fromValue(x), QVariant::fromValue(y)});
    };
    switch (eventNumber) {
    case OrinButtonEvent::Click: return connect(this, &orinButton::Click, context, [handler] { handler({}); });
    case OrinButtonEvent::KeyDown: return connect(this, &orinButton::KeyDown, context, key);
    case OrinButtonEvent::KeyPress:
        return connect(this, &orinButton::KeyPress, context,
                       [handler](short ascii) { handler({QVariant::fromValue(ascii)}); });
    case OrinButtonEvent::KeyUp: return connect(this, &orinButton::KeyUp, context, key);
    case OrinButtonEvent::MouseDown: return connect(this, &orinButton::MouseDown, context, mouse);
    case OrinButtonEvent::MouseMove: return connect(this, &orinButton::MouseMove, context, mouse);
    case OrinButtonEvent::MouseUp: return connect(this, &orinButton::MouseUp, context, mouse);
    default: return {};
    }
}

QMetaObject::Connection orinButton::connectPropertyChanged(QObject *context,
                                                           std::function<void(const QString &)> handler)
{
    return connect(this, &orinButton::PropertyChanged, context, std::move(handler));
}

// Holds the last pixel's coordinates, not the size: a button of 100 by 30 gives 99 and 29.
// DrawFace adds the 1 back for its buffer.
void orinButton::takeSize()
{
    m_W = width() - 1;
    m_H = height() - 1;
}

void orinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    takeSize();
    // The shape serves twice: as the mask, which cuts the corners from both painting and mouse
    // input, and as the area in which a release counts as a click.
    m_shape = orin::roundedShape(size(), orin::WindowCorner);
    setMask(m_shape);
    DrawFace(orin::Look::Normal);
}

void orinButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show draws and starts the timer; a later one finds the flag set and leaves
    // both as they are.
    if (m_shown)
        return;
    m_shown = true;
    takeSize();
    DrawFace(orin::Look::Normal);
    if (isLive())
        m_tmr->start();
}

void orinButton::paintEvent(QPaintEvent *)
{
    // Repaints come from the back buffer; the face is drawn only when its
    // look or its properties change.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_buffer);
}

bool orinButton::pointerIsOverButton() const
{
    // Like a window-under-pointer query: a hidden or disabled button is
    // never found, and the rounded shape decides at the corners.
    if (!isVisible() || !isEnabled())
        return false;
    // Also false when another widget covers the button at that point, so a covered button does not
    // light up.
    return QApplication::widgetAt(QCursor::pos()) == this;
}

// Draws only when something changes, so a resting pointer costs no redraw at each tick. A held
// button that is already hovered matches neither branch and keeps its pressed look.
void orinButton::pollHover()
{
    if (!isLive())
        return;
    const bool over = pointerIsOverButton();
    // A release outside the button leaves the hover look up with the flag
    // already clear; the look is compared too, so that this tick takes it
    // down instead of leaving the button lit.
    if (!over && (m_hover || m_look != orin::Look::Normal)) {
        m_hover = false;
        DrawFace(orin::Look::Normal);
    } else if (over && !m_hover) {
        m_hover = true;
        DrawFace(orin::Look::Hover);
    }
}

void orinButton::mousePressEvent(QMouseEvent *event)
{
    m_pressWasDoubleClick = false;
    if (isLive())
        DrawFace(orin::Look::Pressed);
    // Kept because the double-click handler reports these values again for the second press.
    m_lastDown = {orin::mouseButtonCode(event->button()), orin::shiftState(event->modifiers()),
                  float(event->position().x()), float(event->position().y())};
    emit MouseDown(m_lastDown.button, m_lastDown.shift, m_lastDown.x, m_lastDown.y);
}

void orinButton::mouseDoubleClickEvent(QMouseEvent *)
{
    // The second press of a double-click counts as a press of its own and
    // raises no Click; the press keeps the mouse grabbed until its release.
    m_pressWasDoubleClick = true;
    if (isLive())
        DrawFace(orin::Look::Pressed);
    emit MouseDown(m_lastDown.button, m_lastDown.shift, m_lastDown.x, m_lastDown.y);
}

// MouseUp goes out before Click. The hover look is put up even for a release outside the button;
// the next poll corrects that.
void orinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (isLive())
        DrawFace(orin::Look::Hover);
    const QPoint at = event->position().toPoint();
    emit MouseUp(orin::mouseButtonCode(event->button()), orin::shiftState(event->modifiers()),
                 float(event->position().x()), float(event->position().y()));
    // A click needs the left button, a first press and a release within the rounded shape, so
    // dragging off before letting go cancels it. The double-click flag is read here before it is
    // cleared for the next press.
    const bool click = event->button() == Qt::LeftButton && !m_pressWasDoubleClick && m_shape.contains(at);
    m_pressWasDoubleClick = false;
    if (click)
        emit Click();
}

void orinButton::mouseMoveEvent(QMouseEvent *event)
{
    // Uses buttons(), the set now held down, because button() names none in a move event.
    emit MouseMove(orin::mouseButtonCode(event->buttons()), orin::shiftState(event->modifiers()),
                   float(event->position().x()), float(event->position().y()));
}

// KeyDown comes before KeyPress, and KeyPress only for keys that produce text, so an arrow key
// raises KeyDown alone. Only the first UTF-16 unit of the text is passed on.
void orinButton::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(orin::virtualKeyCode(event->key(), event->modifiers()), orin::shiftState(event->modifiers()));
    if (!event->text().isEmpty())
        emit KeyPress(short(event->text().at(0).unicode()));
    // Unhandled here, so the host window still sees Escape, Enter and its
    // own shortcuts.
    QWidget::keyPressEvent(event);
}

void orinButton::keyReleaseEvent(QKeyEvent *event)
{
    // A held key produces repeated releases marked as auto-repeat; skipping them leaves one KeyUp
    // for the real release.
    if (!event->isAutoRepeat())
        emit KeyUp(orin::virtualKeyCode(event->key(), event->modifiers()), orin::shiftState(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

// Paints in layers, each over the last: background, gradient, bevel, outline and then the caption.
// The flag set around the work is what setForeColor tests to avoid drawing within a drawing.
void orinButton::DrawFace(orin::Look look)
{
    ++m_faceDraws;
    m_look = look;
    m_drawing = true;
    const QSize size(m_W + 1, m_H + 1);
    // A width of 0 makes m_W -1 and the size 0; the buffer then becomes a null image and
    // paintEvent has nothing to show.
    if (size.isEmpty()) {
        m_buffer = QImage();
    } else {
        // An image of the right size is used again; the fill below covers what the last look left
        // in it.
        if (m_buffer.size() != size)
            m_buffer = QImage(size, QImage::Format_RGB32);
        // Text is measured on the buffer, so it must share the screen's DPI.
        m_buffer.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        // There are 0.0254 metres to an inch, so 96 dots per inch become 3780 per metre.
        m_buffer.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        quint32 back = orin::ResolveColor(m_backColor, palette());
        // Only the system face colour goes through this adjustment; a colour chosen by the host is
        // used as resolved.
        if (orin::isSystemButtonFace(m_backColor))
            back = orin::faceForLooks(back);
        m_buffer.fill(orin::colorOf(back));

        QPainter painter(&m_buffer);
        const orin::FaceColors colors = orin::faceColors(back, look);
        for (const orin::FaceLine &line : orin::gradientLines(m_W, m_H, colors.base, look))
            painter.fillRect(orin::pixelsOf(line), orin::colorOf(line.color));
        for (const orin::FaceLine &line : orin::bevelLines(m_W, m_H, colors))
            painter.fillRect(orin::pixelsOf(line), orin::colorOf(line.color));
        for (const QRect &rect : orin::roundedOutline(size, orin::OutlineCorner))
            painter.fillRect(rect, Qt::black);
        DrawCaption(painter, look);
    }
    m_drawing = false;
    // update() only asks for a repaint, so several changes in a row can end in one copy to the
    // screen.
    update();
}

// Works in two passes: the text is first broken into lines to learn their widths, then the block
// is placed as a whole and each line centred in it.
void orinButton::DrawCaption(QPainter &painter, orin::Look look)
{
    if (m_caption.isEmpty())
        return;
    const QFont captionFont = font();
    const QFontMetrics metrics(captionFont, &m_buffer);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // Each line is placed by the centring arithmetic below, not by Qt.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(layoutDirection());
    option.setTabStopDistance(metrics.averageCharWidth());

    QTextLayout layout(m_caption, captionFont, &m_buffer);
    layout.setTextOption(option);
    // With m_W = 99 this leaves 98 less both margins; the bound of 0 covers a button narrower than
    // its margins.
    const int available = std::max(0, m_W - 1 - 2 * orin::CaptionMargin);
    QList<int> widths;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        line.setPosition(QPointF(0, 0));
        // Rounded up so that a fraction of a pixel at the end of a line is not lost to the clip.
        widths.append(qCeil(line.naturalTextWidth()));
    }
    layout.endLayout();
    if (widths.isEmpty())
        return;

    const int lineHeight = metrics.height();
    const qint16 tw = saturate16(*std::max_element(widths.cbegin(), widths.cend()) + 2 * orin::CaptionMargin);
    // Multiplied in 64 bits and limited afterwards, so a very long caption cannot overflow on the
    // way. Three lines of 16 pixels give 48.
    const qint16 th = saturate16(qint64(widths.size()) * lineHeight);
    const QRect rect = orin::captionRect(m_W, m_H, tw, th, look);

    painter.save();
    // Lines that do not fit the caption rectangle are cut off here instead of running over the
    // bevel and outline.
    painter.setClipRect(rect);
    painter.setPen(orin::colorOf(orin::ResolveColor(m_foreColor, palette())));
    // The lines were all laid out at 0, 0, so the point given here alone decides their place: at a
    // line height of 16, the third starts 32 pixels below the top.
    for (int i = 0; i < widths.size(); ++i)
        layout.lineAt(i).draw(&painter, QPointF(orin::captionLineLeft(rect, widths[i]), rect.top() + i * lineHeight));
    painter.restore();
}
