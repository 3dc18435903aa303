#pragma once

#include "platform/db/clock.h"
#include "platform/db/settingsstore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QWidget;

namespace platform {

// A message box as the windows state it: text, title, buttons, icon,
// alignment and reading order.
struct Message {
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Question, Exclamation, Stop };
    enum class Answer { Ok, Cancel, Yes, No };

    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // Answer of the default button; Ok or Yes when unset.
    std::optional<Answer> defaultButton;
    bool alignRight = true;
    bool rightToLeftReading = true;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual Message::Answer show(const Message &message, QWidget *parent = nullptr) = 0;

    // Shorthands for the common kinds.
    void inform(const QString &text, const QString &title, Message::Icon icon = Message::Icon::Information,
                QWidget *parent = nullptr);
    bool askYesNo(const QString &text, const QString &title, Message::Icon icon = Message::Icon::Question,
                  QWidget *parent = nullptr);
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Empty string when the user cancels.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                             const QString &filter)
        = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) = 0;
};

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // An eight-digit layout identifier such as "00000401" (Arabic) or
    // "00000409" (English, United States). False where the system has no
    // such service or the layout is unknown.
    virtual bool switchTo(const QString &layoutId) = 0;
    // The identifier of the active layout, empty when unknown.
    virtual QString current() const = 0;
};

class Beep {
public:
    virtual ~Beep() = default;
    virtual void beep() = 0;
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool start(const QString &program, const QStringList &arguments = {}) = 0;
};

// What every window is handed: the system's services and the folders it
// works in, so that a test starts a window on a temporary folder with
// recorded messages and a fixed clock.
struct Services {
    MessageService &messages;
    FileDialogs &files;
    Clock &clock;
    SettingsStore &settings;
    KeyboardLayout &keyboard;
    Beep &beep;
    ProgramLauncher &launcher;
    // The folder of the program's database: beside the program, or, once
    // installed, its data folder (platform/forms/datafolder.h).
    QString programFolder;
    QString documentsFolder; // the user's documents folder
    // Where the program's own libraries are looked for, in order; never a
    // folder the user writes to.
    QStringList libraryFolders;
};

} // namespace platform
