/*
 * Builds a fixed-size frameless window with a shadowed title and a line of text, and turns timer
 * ticks and mouse presses into one signal, gateRequested. The window decides nothing about what
 * follows. The timer repeats until someone stops it through timer(), so the receiver must cope
 * with many emissions.
 */
#include "clinic/records/frmstart.h"

#include "platform/forms/windowplacement.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

const QColor kDarkRed(0x80, 0x00, 0x00);

} // namespace

FrmStart::FrmStart(const QString &dateText, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_timer(new QTimer(this))
{
    setObjectName(u"FrmStart"_s);
    // Closing also deletes the window, so a holder needs a pointer that notices, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(640, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);

    QFont title(u"Old Antic Decorative"_s, 72);
    title.setStyleHint(QFont::Decorative);
    // The shadowed title: the dark-red copies sit a little lower and to the
    // side of the caption-coloured ones, which are made last so they lie on top.
    const QColor captionText = palette().color(QPalette::WindowText);
    // Labels 0 and 2 are the shadows, shifted by 5 and 3 pixels to (25, 55) and (23, 53); labels 1
    // and 3 both lie at (20, 50).
    for (int i : {0, 2, 1, 3}) {
        auto *label = new QLabel(u"Kalvaro"_s, this);
        label->setObjectName(u"Label1(%1)"_s.arg(i));
        label->setFont(title);
        label->setAlignment(Qt::AlignCenter);
        const bool shadow = i % 2 == 0;
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, shadow ? kDarkRed : captionText);
        label->setPalette(lp);
        const int offset = i == 0 ? 5 : (i == 2 ? 3 : 0);
        label->setGeometry(20 + offset, 50 + offset, width() - 40, 150);
        label->installEventFilter(this);
    }

    auto *lab3 = new QLabel(dateText, this);
    lab3->setObjectName(u"Lab3"_s);
    lab3->setAlignment(Qt::AlignCenter);
    lab3->setGeometry(20, height() - 60, width() - 40, 30);
    QFont f = lab3->font();
    f.setPointSize(14);
    f.setBold(true);
    lab3->setFont(f);

    platform::centreOnScreen(this);

    m_timer->setObjectName(u"Timer1"_s);
    m_timer->setInterval(3500);
    connect(m_timer, &QTimer::timeout, this, &FrmStart::gateRequested);
    m_timer->start();
}

void FrmStart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(kDarkRed, 2));
    // drawRect's outline ends one pixel beyond the rectangle's width and height, so right and
    // bottom are pulled in by 5 against 4 at left and top.
    p.drawRect(rect().adjusted(4, 4, -5, -5));
    const int s = 10;
    for (const QPoint &corner :
         {QPoint(0, 0), QPoint(width() - s, 0), QPoint(0, height() - s), QPoint(width() - s, height() - s)})
        p.fillRect(QRect(corner, QSize(s, s)), kDarkRed);
}

void FrmStart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit gateRequested();
}

bool FrmStart::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse button counts on a caption, while the bare window takes the left one only.
    // Returning true keeps the press from travelling on to mousePressEvent, where a left click
    // would emit the signal a second time.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName().startsWith(u"Label1("_s)) {
        emit gateRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace clinic
