#pragma once

class QWidget;

// Window placement that also holds where no window manager places windows
// (a bare X server, a kiosk session).
namespace platform {

// Shows the window maximised, over the whole available screen.
void showMaximizedOnScreen(QWidget *window);
// Moves the window to the middle of the screen it is on.
void centreOnScreen(QWidget *window);

} // namespace platform
