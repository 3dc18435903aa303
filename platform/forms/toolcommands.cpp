/*
 * Turns a list of commands into toolbar actions that run the optional shared hook and then their
 * own function.
 */
#include "platform/forms/toolcommands.h"

#include "platform/forms/standardicon.h"

#include <QAction>
#include <QToolBar>

namespace platform {

void addToolCommands(QToolBar *bar, const QList<ToolCommand> &commands, const std::function<void()> &before)
{
    for (const ToolCommand &c : commands) {
        QAction *action = bar->addAction(standardIcon(c.picture, bar), c.tip);
        action->setObjectName(c.key);
        action->setToolTip(c.tip);
        // Both functions are captured by value, since the action can fire long after the caller's
        // list is gone.
        QObject::connect(action, &QAction::triggered, bar, [before, run = c.run] {
            if (before)
                before();
            run();
        });
    }
}

} // namespace platform
