/*
 * Places a window by setting its geometry from the screen's available area.
 */
#include "platform/forms/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

void showMaximizedOnScreen(QWidget *window)
{
    // This size remains if nothing acts on the maximised state.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
}

void centreOnScreen(QWidget *window)
{
    // The size has to be settled first, as the centre is computed from it.
    window->adjustSize();
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace platform
