/*
 * Finds the guide's Markdown file from the program's folder and shows it in a single QTextBrowser,
 * which later calls raise again while it is open. A missing file is reported through the message
 * service.
 */
#include "platform/forms/userguide.h"

#include "platform/forms/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#ifndef SUITE_GUIDE_FOLDER
#define SUITE_GUIDE_FOLDER "../share/doc/practice-suite/guide"
#endif

using namespace Qt::StringLiterals;

namespace platform {

QString userGuideFile(const QString &programFolder)
{
    // With the default folder, a program in /opt/app/bin gets a path under /opt/app/share/doc, as
    // cleanPath() folds the ".." away.
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(SUITE_GUIDE_FOLDER) + u"/README.md"_s));
}

QTextBrowser *showUserGuide(Services &services, QWidget *parent)
{
    // One guide window per program.
    static QPointer<QTextBrowser> open;
    if (open) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const QString file = userGuideFile(QCoreApplication::applicationDirPath());
    if (!QFileInfo(file).isFile()) {
        Message m;
        // U+2066 and U+2069 isolate the path as left-to-right text, so its parts keep their order
        // inside the Arabic sentence.
        m.text = u"لم يُعثر على دليل الاستخدام فى «%1». أعد تثبيت البرنامج، أو اقرأ الدليل من مجلد doc "
                 u"فى ملفات البرنامج المصدرية."_s.arg(QChar(0x2066) + QDir::toNativeSeparators(file) + QChar(0x2069));
        m.title = u"دليل الاستخدام"_s;
        m.icon = Message::Icon::Exclamation;
        services.messages.show(m, parent);
        return nullptr;
    }
    // The window has no parent; the parameter only serves the message box above.
    auto *guide = new QTextBrowser;
    guide->setObjectName(u"UserGuide"_s);
    // Closing deletes the window, which sets the static QPointer to null, so a later call builds a
    // new one.
    guide->setAttribute(Qt::WA_DeleteOnClose);
    guide->setWindowTitle(u"دليل الاستخدام"_s);
    guide->setLayoutDirection(Qt::RightToLeft);
    guide->setOpenExternalLinks(true);
    // Pictures named relative to the guide are looked for in its own folder.
    guide->setSearchPaths({QFileInfo(file).absolutePath()});
    guide->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    guide->resize(900, 700);
    guide->show();
    open = guide;
    return guide;
}

} // namespace platform
