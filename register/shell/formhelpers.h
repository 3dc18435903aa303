#pragma once

#include <QString>

class QLineEdit;
class QMdiSubWindow;
class QWidget;

namespace platform {
class KeyboardLayout;
}

namespace ruvelle {

// The register's text boxes switch to the Arabic layout when they take the
// focus, and most of them select their text then.
enum class OnFocus { SwitchOnly, SwitchAndSelectAll };
void switchToArabicOnFocus(QWidget *box, platform::KeyboardLayout &keyboard, OnFocus what = OnFocus::SwitchOnly);

// Selects the whole text of a box and gives it the focus.
void SelectAllText(QWidget *box);

// Enter in `from` moves the focus to `to`.
void enterMovesTo(QLineEdit *from, QWidget *to);

// A child window places itself at the top of the main window's client area,
// centred across the main window.
void placeAtTopCentre(QMdiSubWindow *child, int mainWidth);

} // namespace ruvelle
