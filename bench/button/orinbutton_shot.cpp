// Saves a picture of a row of buttons in their three looks (normal, hover,
// pressed) and a wrapped caption, loaded from the library as a host does:
//   orinbutton_shot <library folder> <picture.png>
// Run it under Xvfb or with QT_QPA_PLATFORM=offscreen.

#include "button/orinloader.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Keeps the event loop turning until the condition holds, so timers and paint events can bring it
// about. It gives up after two seconds without reporting that; the looks printed at the end show
// whether the hover arrived.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication has by now removed the options Qt itself understands, such as -platform, so the
    // count covers just the program name and the two paths.
    if (argc != 3) {
        std::fprintf(stderr, "usage: orinbutton_shot <library folder> <picture.png>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    QFont font(u"Noto Sans Arabic"_s);
    font.setPointSizeF(8.25);
    window.setFont(font);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    const QStringList captions{u"حفظ"_s, u"بحث"_s, u"طباعة"_s, u"طباعة قائمة المواعيد لهذا اليوم"_s};
    QList<QWidget *> buttons;
    for (const QString &caption : captions) {
        QString error;
        QWidget *button = orin::createControl(folder, u"Orin_vasko.orinButton"_s, &window, &error);
        if (!button) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        orin::controlOf(button)->initNew();
        button->setProperty("Caption", caption);
        // The hint is asked for after initNew and the caption, so it can take both into account.
        button->setFixedSize(button->sizeHint());
        row->addWidget(button);
        buttons.append(button);
    }
    // Narrower than the long caption needs on one line, so that the text has to wrap.
    buttons.last()->setFixedSize(130, 44);

    // The pointer is parked far from the window before it shows, so no button starts out lit.
    QCursor::setPos(QPoint(5000, 5000));
    window.show();
    waitUntil([&window] { return window.isVisible() && window.windowHandle()->isExposed(); });

    // Second button: the pointer rests on it until the poll lights it.
    QWidget *hovered = buttons.at(1);
    QCursor::setPos(hovered->mapToGlobal(QPoint(hovered->width() / 2, hovered->height() / 2)));
    // Look 1 is the hover look. Grabbing before the poll has set it would show this button as
    // normal.
    waitUntil([hovered] { return hovered->property("look").toInt() == 1; });

    // Third button: held down.
    QWidget *pressed = buttons.at(2);
    const QPointF at(pressed->width() / 2.0, pressed->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, pressed->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    // No release follows, which keeps the button down for the picture.
    QCoreApplication::sendEvent(pressed, &press);

    QCoreApplication::processEvents();
    if (!window.grab().save(picture)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(picture));
        return 1;
    }
    std::printf("looks: %d %d %d %d\n", buttons[0]->property("look").toInt(), buttons[1]->property("look").toInt(),
                buttons[2]->property("look").toInt(), buttons[3]->property("look").toInt());
    return 0;
}
