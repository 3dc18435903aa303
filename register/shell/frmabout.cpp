/*
 * Shows the about window, with the version, a description, the location of the data file and a
 * button that starts a system information program. The window does not close itself: the OK
 * button, Escape and Return all end in closeRequested, and whoever holds the window acts on it.
 * The session is kept by reference and must outlive the window, because StartSysInfo() uses its
 * settings, launcher and messages later.
 */
#include "register/shell/frmabout.h"

#include "platform/version.h"

#include "platform/forms/services.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ruvelle {

FrmAbout::FrmAbout(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"frmAbout"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString(32, u' ') + u"حول البرنامج"_s);
    // The old caption, then the suite's version number, which tells a
    // helper on the telephone which build the practice runs.
    auto *version
        = new QLabel(QString(31, u' ') + u"الأصدار الأول"_s + u" ("_s + platform::suiteVersion() + u')', this);
    version->setObjectName(u"lblVersion"_s);
    version->setStyleSheet(u"color: red;"_s);
    // The description can be replaced through the Credits entry of the About settings; the text
    // here is the fallback.
    auto *description = new QLabel(
        m_session.services.settings.value(u"About"_s, u"Credits"_s, u"برنامج سجل المرضى لمراكز طب الأسنان"_s), this);
    description->setObjectName(u"lblDescription"_s);
    description->setWordWrap(true);
    // Where the register is, so that a user can find it to copy it; the path
    // on a line of its own, read left to right.
    auto *dataCaption = new QLabel(u"ملف البيانات:"_s, this);
    // The path comes from databasePath() and the program folder, and is shown with the separators
    // of the platform.
    auto *dataFile = new QLabel(QDir::toNativeSeparators(databasePath(m_session.services.programFolder)), this);
    dataFile->setObjectName(u"lblDataFile"_s);
    dataFile->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps the text on the left whatever the layout direction; without it Qt
    // mirrors AlignLeft in a right to left widget.
    dataFile->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    dataFile->setWordWrap(true);
    dataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *rule = new QFrame(this);
    rule->setObjectName(u"Line1"_s);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto *ok = new QPushButton(u"موافق"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    auto *sysInfo = new QPushButton(u"معلومات النظام"_s, this);
    sysInfo->setObjectName(u"cmdSysInfo"_s);
    connect(ok, &QPushButton::clicked, this, &FrmAbout::closeRequested);
    connect(sysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);
    // cmdOK is both the default and the cancel button.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return)}) {
        // The shortcut works only while the focus is in this window or one of its children, so
        // Escape and Return keep their meaning in other windows. It clicks the button rather than
        // emitting the signal, so keys and mouse take the same path.
        auto *s = new QShortcut(key, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, ok, &QPushButton::click);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(sysInfo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(version);
    layout->addWidget(description);
    layout->addWidget(dataCaption);
    layout->addWidget(dataFile);
    layout->addWidget(rule);
    layout->addLayout(buttons);
    setFixedSize(380, 260);
}

void FrmAbout::StartSysInfo()
{
    // A program named in the settings comes first and switches the search off. If that one does
    // not start, no other is tried and the message below appears.
    QString program = m_session.services.settings.value(u"Tools"_s, u"SystemInformation"_s);
    if (program.isEmpty()) {
        for (const QString &name : {u"hardinfo2"_s, u"hardinfo"_s, u"kinfocenter"_s, u"gnome-system-monitor"_s}) {
            // The result is empty when the name is not on the search path, so the first one
            // installed wins: without hardinfo2 but with hardinfo, the loop stops at the second
            // name.
            program = QStandardPaths::findExecutable(name);
            if (!program.isEmpty())
                break;
        }
    }
    // Reaching the message means that no program was found or that the launcher reported failure;
    // the user sees the same text for both.
    if (!program.isEmpty() && m_session.services.launcher.start(program))
        return;
    platform::Message m;
    m.text = u"معلومات النظام غير متاحه الأن"_s;
    m.title = u"Ruvelle"_s;
    m_session.services.messages.show(m, this);
}

} // namespace ruvelle
