#pragma once

#include "platform/forms/services.h"

#include <QMessageBox>
#include <QString>

#include <memory>

// The production services, wrapping Qt and the system.
namespace platform {

class QtMessageService : public MessageService {
public:
    Message::Answer show(const Message &message, QWidget *parent = nullptr) override;
    // The box a message becomes, not yet shown (tests look at it).
    static std::unique_ptr<QMessageBox> build(const Message &message, QWidget *parent);
    static Message::Answer answerOf(QMessageBox::StandardButton button);
};

class QtFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder) override;
};

class SystemClock : public Clock {
public:
    QDate today() const override;
    QDateTime now() const override;
};

// QSettings per user, organised as section/key under the application name.
class QtSettingsStore : public SettingsStore {
public:
    explicit QtSettingsStore(QString application);
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const override;
    void setValue(const QString &section, const QString &key, const QString &value) override;

private:
    QString m_application;
};

// Keyboard layouts are the desktop's business here: there is no call that
// switches them for a program, so every switch reports no success.
class NoKeyboardLayout : public KeyboardLayout {
public:
    bool switchTo(const QString &layoutId) override;
    QString current() const override { return {}; }
};

class QtBeep : public Beep {
public:
    void beep() override;
};

class QtProgramLauncher : public ProgramLauncher {
public:
    bool start(const QString &program, const QStringList &arguments = {}) override;
};

// Names the application, lays it out right to left and loads Qt's own
// Arabic texts for its standard buttons and dialogs. Call once, after the
// QApplication exists.
void setUpArabicApplication(const QString &name);
// The same naming for a program run as a terminal command, with a
// QCoreApplication and no display.
void setUpCommandLineApplication(const QString &name);

// The production services of one program, owning their implementations.
class ProductionServices {
public:
    ProductionServices(const QString &application, const QString &programFolder, const QString &documentsFolder,
                       const QStringList &libraryFolders);
    // The data folder of dataFileName (chooseDataFolder()), the user's
    // documents folder, and the executable's folder then the suite's
    // library folder for libraries.
    explicit ProductionServices(const QString &application, const QString &dataFileName = {});
    Services &services() { return m_services; }

private:
    QtMessageService m_messages;
    QtFileDialogs m_files;
    SystemClock m_clock;
    QtSettingsStore m_settings;
    NoKeyboardLayout m_keyboard;
    QtBeep m_beep;
    QtProgramLauncher m_launcher;
    Services m_services;
};

} // namespace platform
