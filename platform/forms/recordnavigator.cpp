/*
 * Steps a record source through its rows from a bar of four buttons around a caption. The move
 * methods pass their step to move(), which runs it, puts an empty source on a new row and then
 * emits moved(). Boxes are bound through a Binder that belongs to the current source, so
 * setSource() has to come before bind(). The icons are painted here and painted again when the
 * layout direction or the palette changes.
 */
#include "platform/forms/recordnavigator.h"

#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <tuple>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// The glyph of a move button: a triangle pointing towards where the move
// goes, with a bar for the ends. The start of the rows lies on the leading
// side, so the glyphs turn with the layout direction.
QPixmap arrowPixmap(RecordNavigator::Button which, Qt::LayoutDirection direction, const QColor &color)
{
    // The coordinates below assume this 16 by 16 square, which is also the icon size the buttons
    // ask for.
    constexpr int size = 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);

    const bool towardsStart = which == RecordNavigator::Button::First || which == RecordNavigator::Button::Previous;
    const bool end = which == RecordNavigator::Button::First || which == RecordNavigator::Button::Last;
    // Drawn pointing left, then mirrored when the move goes right.
    const bool pointsLeft = towardsStart == (direction == Qt::LeftToRight);
    // x becomes 16 - x, so the tip of a plain arrow moves from 4 to 12. Next in a right-to-left
    // layout is not mirrored: towardsStart and the left-to-right test are both false, hence equal,
    // and the arrow points left.
    if (!pointsLeft) {
        p.translate(size, 0);
        p.scale(-1, 1);
    }
    // Beside a bar the triangle spans 5 to 13, one unit clear of the bar at 2 to 4; alone it spans
    // 4 to 12, centred in 16.
    const qreal left = end ? 5 : 4;
    QPainterPath triangle;
    triangle.moveTo(left, size / 2.0);
    triangle.lineTo(left + 8, 3);
    triangle.lineTo(left + 8, size - 3);
    triangle.closeSubpath();
    p.drawPath(triangle);
    if (end)
        p.drawRect(QRectF(2, 3, 2, size - 6));
    return pixmap;
}

// The disabled picture is painted in the palette's own disabled text colour; without it Qt would
// derive one from the normal picture.
QIcon arrowIcon(RecordNavigator::Button which, Qt::LayoutDirection direction, const QPalette &palette)
{
    QIcon icon;
    icon.addPixmap(arrowPixmap(which, direction, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(arrowPixmap(which, direction, palette.color(QPalette::Disabled, QPalette::ButtonText)),
                   QIcon::Disabled);
    return icon;
}

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // The names follow the order of the Button enum, because button() and updateIcons() convert
    // between Button and array index.
    static const QString names[4] = {u"first"_s, u"previous"_s, u"next"_s, u"last"_s};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(names[i]);
        b->setAutoRaise(false);
        // A click leaves the keyboard focus in the box being edited.
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(16, 16));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        m_buttons[i] = b;
    }
    m_caption = new QLabel(this);
    m_caption->setObjectName(u"caption"_s);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_caption->setMargin(3);

    // A horizontal layout follows the layout direction, so the first button stands on the leading
    // side in both directions.
    layout->addWidget(m_buttons[0]);
    layout->addWidget(m_buttons[1]);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_buttons[2]);
    layout->addWidget(m_buttons[3]);

    // A bar of its own colour wherever it sits, like the data controls of old.
    setAutoFillBackground(true);
    // setPalette() can send a palette change to changeEvent() at once, and that sets icons on the
    // buttons, so they have to exist by now.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ButtonText));
    setPalette(pal);

    connect(m_buttons[0], &QToolButton::clicked, this, [this] { moveFirst(); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { movePrevious(); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { moveNext(); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { moveLast(); });
    updateIcons();
    updateButtons();
}

RecordNavigator::~RecordNavigator() = default;

void RecordNavigator::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString RecordNavigator::caption() const
{
    return m_caption->text();
}

QToolButton *RecordNavigator::button(Button which) const
{
    return m_buttons[int(which)];
}

RecordSource *RecordNavigator::source() const
{
    return m_source;
}

// Setting the same source again returns early and keeps its bindings. For another source the old
// Binder goes first, and the boxes have to be bound anew.
void RecordNavigator::setSource(RecordSource *source)
{
    if (source == m_source)
        return;
    delete m_binder;
    m_binder = nullptr;
    m_source = source;
    if (m_source)
        m_binder = new Binder(m_source, this);
    ensureRow();
    updateButtons();
}

// Without a source there is no Binder, and the call leaves the box unbound.
void RecordNavigator::bind(QLineEdit *edit, const QString &column)
{
    if (m_binder)
        m_binder->bind(edit, column);
}

void RecordNavigator::bind(QPlainTextEdit *edit, const QString &column)
{
    if (m_binder)
        m_binder->bind(edit, column);
}

// Called after a source is set, after a requery and after each successful move. The isAdding()
// test keeps a new row that is already begun from being started again.
void RecordNavigator::ensureRow()
{
    // Only a source that has been read knows its columns; an unread one is
    // left alone.
    if (m_source && !m_source->isReadOnly() && !m_source->columns().isEmpty() && m_source->isEmpty()
        && !m_source->isAdding())
        // An empty source that is not adding holds no pending edits, so
        // starting the new row has nothing to store and cannot be refused.
        std::ignore = m_source->addNew();
}

// The result is that of the read alone; a new row is begun on an empty source whatever the read
// answered.
bool RecordNavigator::requery()
{
    if (!m_source)
        return false;
    const bool ok = m_source->requery();
    ensureRow();
    return ok;
}

// The step runs only with a source set, so the lambdas use m_source unchecked. A refused step
// returns before moved() is emitted, so listeners hear only of moves that succeeded.
template<typename Move> bool RecordNavigator::move(Move &&step)
{
    if (!m_source)
        return false;
    if (!step())
        return false;
    ensureRow();
    emit moved();
    return true;
}

bool RecordNavigator::moveFirst()
{
    return move([this] { return m_source->moveFirst(); });
}

bool RecordNavigator::moveLast()
{
    return move([this] { return m_source->moveLast(); });
}

// On the third of three rows the step goes past the end and moveLast() brings the source back to
// the third. That counts as a successful move, so moved() is emitted as well.
bool RecordNavigator::moveNext()
{
    return move([this] {
        if (!m_source->moveNext())
            return false;
        return m_source->isAfterLast() ? m_source->moveLast() : true;
    });
}

// The mirror of moveNext(): a step before the first row is taken back by moveFirst().
bool RecordNavigator::movePrevious()
{
    return move([this] {
        if (!m_source->movePrevious())
            return false;
        return m_source->isBeforeFirst() ? m_source->moveFirst() : true;
    });
}

bool RecordNavigator::addNew()
{
    return move([this] { return m_source->addNew(); });
}

// A row without edits counts as saved and answers true. Unlike the moves, saving does not emit
// moved().
bool RecordNavigator::save()
{
    if (!m_source)
        return false;
    if (!m_source->isDirty())
        return true;
    return m_source->update();
}

// Only the presence of a source counts, not the position: Next stays enabled on the last row,
// where moveNext() ends on that row again.
void RecordNavigator::updateButtons()
{
    for (QToolButton *b : m_buttons)
        b->setEnabled(m_source != nullptr);
}

// Direction and colour are fixed in the painted pixels, so a change of either needs new icons.
void RecordNavigator::updateIcons()
{
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setIcon(arrowIcon(Button(i), layoutDirection(), palette()));
}

void RecordNavigator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange)
        updateIcons();
    QWidget::changeEvent(event);
}

} // namespace platform
