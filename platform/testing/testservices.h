#pragma once

#include "platform/forms/services.h"

#include <QList>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Doubles of the services for tests: they record what a window asked for and
// answer from a script.
namespace platform::testing {

class RecordingMessages : public MessageService {
public:
    Message::Answer show(const Message &message, QWidget *parent = nullptr) override;

    // Answers given to the next messages, in order; when none is left the
    // default button answers.
    void scriptAnswers(const QList<Message::Answer> &answers) { m_script += answers; }
    // Run while a message is "shown" (to look at the screen at that moment).
    std::function<void(const Message &)> onShow;

    const QList<Message> &shown() const { return m_shown; }
    const Message &last() const { return m_shown.last(); }
    int count() const { return int(m_shown.size()); }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<Message> m_shown;
    QList<Message::Answer> m_script;
};

class ScriptedFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget *, const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFile(QWidget *, const QString &caption, const QString &suggested, const QString &filter) override;
    QString chooseFolder(QWidget *, const QString &caption, const QString &folder) override;

    QStringList answers; // paths handed out in order; empty means cancel
    QStringList captions; // captions of the dialogs asked for
    QStringList folders; // the folder or suggested path of each

private:
    QString next();
};

class FixedClock : public Clock {
public:
    QDateTime time = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0));
    QDate today() const override { return time.date(); }
    QDateTime now() const override { return time; }
};

class MemorySettings : public SettingsStore {
public:
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const override;
    void setValue(const QString &section, const QString &key, const QString &value) override;
    QMap<QString, QString> values; // "section/key" -> value
};

class RecordingKeyboard : public KeyboardLayout {
public:
    bool switchTo(const QString &layoutId) override;
    QString current() const override { return m_current; }
    QStringList switches;
    bool available = true;

private:
    QString m_current;
};

class CountingBeep : public Beep {
public:
    void beep() override { ++count; }
    int count = 0;
};

class RecordingLauncher : public ProgramLauncher {
public:
    bool start(const QString &program, const QStringList &arguments = {}) override;
    QStringList started;
    bool succeeds = true;
};

class FreshDatabase;

// Everything a window needs, on a fresh temporary folder that serves as both
// the program folder and the documents folder. On the server engine
// (testdatabase.h) the settings also point the program at a fresh server
// database of its own.
class TestServices {
public:
    TestServices();
    ~TestServices();
    Services &services() { return m_services; }
    QString folder() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    RecordingMessages messages;
    ScriptedFileDialogs files;
    FixedClock clock;
    MemorySettings settings;
    RecordingKeyboard keyboard;
    CountingBeep beep;
    RecordingLauncher launcher;

private:
    QTemporaryDir m_dir;
    Services m_services;
    std::unique_ptr<FreshDatabase> m_database;
};

} // namespace platform::testing
