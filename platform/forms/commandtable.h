#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

class QAction;
class QBoxLayout;
class QMenuBar;
class QWidget;

namespace platform {

// One command of a main window: the menu entry, the key and the toolbar
// button it shows as, and what it does. A window lists its commands once,
// in a table that builds its menus and its toolbar and that its tests read.
struct Command {
    QString menu{}; // objectName of the menu listing it; empty: not in a menu
    QString name{}; // objectName of its menu action
    QString caption{}; // its menu text
    QKeySequence key{}; // window-wide; none when empty
    int tool = -1; // its place on the toolbar (button "CmdTol(n)"); -1: not on it
    QString tip{}; // the button's tool tip
    QStyle::StandardPixmap picture = QStyle::SP_CustomBase;
    bool separatorBefore = false; // in its menu
    std::function<void()> run{};
};

struct MenuHeading {
    QString name{};
    QString title;
};

// The menus in their order, each with its commands in table order. Returns
// the actions by name.
QHash<QString, QAction *> addMenus(QMenuBar *bar, const QList<MenuHeading> &menus, const QList<Command> &commands);

// The toolbar buttons, in the order of their places; `before` runs ahead of
// each (a window closes its pop-up lists there).
void addToolButtons(QBoxLayout *row, QWidget *parent, const QList<Command> &commands,
                    const std::function<void()> &before);

} // namespace platform
