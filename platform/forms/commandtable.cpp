/*
 * Builds menus and toolbar buttons from one list of commands, both ending in the command's run
 * function. The two functions are independent, so a command can appear in either, both or neither.
 */
#include "platform/forms/commandtable.h"

#include "platform/forms/standardicon.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace platform {

QHash<QString, QAction *> addMenus(QMenuBar *bar, const QList<MenuHeading> &menus, const QList<Command> &commands)
{
    QHash<QString, QAction *> actions;
    for (const MenuHeading &heading : menus) {
        QMenu *menu = bar->addMenu(heading.title);
        menu->setObjectName(heading.name);
        for (const Command &c : commands) {
            // A command whose menu matches no heading gets no action, and so no shortcut either.
            if (c.menu != heading.name)
                continue;
            if (c.separatorBefore)
                menu->addSeparator();
            QAction *a = menu->addAction(c.caption);
            a->setObjectName(c.name);
            a->setShortcut(c.key);
            a->setShortcutContext(Qt::WindowShortcut);
            QObject::connect(a, &QAction::triggered, bar, c.run);
            // With a repeated name both entries stay in the menu, but the hash keeps the later
            // action.
            actions.insert(c.name, a);
        }
    }
    return actions;
}

void addToolButtons(QBoxLayout *row, QWidget *parent, const QList<Command> &commands,
                    const std::function<void()> &before)
{
    QList<const Command *> tools;
    for (const Command &c : commands) {
        if (c.tool >= 0)
            tools.append(&c);
    }
    // std::sort is not stable, so commands sharing a place come in no fixed order.
    std::sort(tools.begin(), tools.end(), [](const Command *a, const Command *b) { return a->tool < b->tool; });
    for (const Command *c : std::as_const(tools)) {
        auto *b = new QToolButton(parent);
        b->setObjectName(u"CmdTol(%1)"_s.arg(c->tool));
        b->setToolTip(c->tip);
        b->setIcon(standardIcon(c->picture, parent));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        // Copies both functions, because the command list may be gone by the time of a click. An
        // empty run would throw when called; before may be empty.
        QObject::connect(b, &QToolButton::clicked, parent, [before, run = c->run] {
            if (before)
                before();
            run();
        });
        row->addWidget(b);
    }
}

} // namespace platform
