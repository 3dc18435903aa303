#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace platform {

struct Services;

// The user guide in Arabic (doc/guide/README.md of the sources): installed
// under share/doc/practice-suite/guide, and copied to the same place beside
// the build tree's bin folder, so one path relative to the program serves
// both.
QString userGuideFile(const QString &programFolder);

// Shows the guide in a window of its own, right to left, with its pictures:
// the same window raised when it is already open. Tells the user where the
// guide was looked for when it is not there, and answers nullptr.
// The program's folder is the running program's.
QTextBrowser *showUserGuide(Services &services, QWidget *parent = nullptr);

} // namespace platform
