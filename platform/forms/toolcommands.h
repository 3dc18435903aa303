#pragma once

#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

class QToolBar;

namespace platform {

// One command of a window's toolbar: the action is named by its key and
// carries the tip as text and tool tip, with a standard picture.
struct ToolCommand {
    QString key;
    QString tip;
    QStyle::StandardPixmap picture;
    std::function<void()> run;
};

// Adds the commands in their order; `before` runs ahead of each (a window
// closes its pop-up lists there).
void addToolCommands(QToolBar *bar, const QList<ToolCommand> &commands, const std::function<void()> &before = {});

} // namespace platform
