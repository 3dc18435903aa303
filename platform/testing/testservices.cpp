/*
 * Implements the test doubles, which log each request and answer from values the test has set, and
 * TestServices, which bundles them over one temporary folder. No dialog opens and no program
 * starts, so a window under test runs on without a user.
 */
#include "platform/testing/testservices.h"

#include "platform/testing/testdatabase.h"

using namespace Qt::StringLiterals;

namespace platform::testing {

Message::Answer RecordingMessages::show(const Message &message, QWidget *)
{
    // Recorded before onShow runs, so the callback already finds the message in shown(). The
    // script is read after it, so the callback can still add the answer.
    m_shown.append(message);
    if (onShow)
        onShow(message);
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    if (message.defaultButton)
        return *message.defaultButton;
    // With no script and no default button, a message that offers Ok gets Ok and the others get
    // Yes.
    return (message.buttons == Message::Buttons::Ok || message.buttons == Message::Buttons::OkCancel)
        ? Message::Answer::Ok
        : Message::Answer::Yes;
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const Message &m : m_shown)
        out << m.text;
    return out;
}

QString ScriptedFileDialogs::next()
{
    // An empty path stands for a cancelled dialog, so a test that sets no answers cancels them
    // all.
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogs::openFile(QWidget *, const QString &caption, const QString &folder, const QString &)
{
    captions << caption;
    folders << folder;
    return next();
}

QString ScriptedFileDialogs::saveFile(QWidget *, const QString &caption, const QString &suggested, const QString &)
{
    captions << caption;
    folders << suggested;
    return next();
}

QString ScriptedFileDialogs::chooseFolder(QWidget *, const QString &caption, const QString &folder)
{
    captions << caption;
    folders << folder;
    return next();
}

QString MemorySettings::value(const QString &section, const QString &key, const QString &fallback) const
{
    return values.value(section + u'/' + key, fallback);
}

void MemorySettings::setValue(const QString &section, const QString &key, const QString &value)
{
    values.insert(section + u'/' + key, value);
}

bool RecordingKeyboard::switchTo(const QString &layoutId)
{
    // The request is logged even when the switch is refused; the current layout then stays as it
    // was.
    switches << layoutId;
    if (!available)
        return false;
    m_current = layoutId;
    return true;
}

bool RecordingLauncher::start(const QString &program, const QStringList &arguments)
{
    // Logged as one line: program "viewer" with arguments "-p" and "a.pdf" becomes "viewer -p
    // a.pdf".
    started << (arguments.isEmpty() ? program : program + u' ' + arguments.join(u' '));
    return succeeds;
}

TestServices::TestServices()
    : m_services{messages, files, clock, settings, keyboard, beep, launcher, m_dir.path(), m_dir.path(), {m_dir.path()}}
{
    if (onServer()) {
        m_database = std::make_unique<FreshDatabase>(m_dir.path());
        // A constructor cannot fail the test, so the reason is only printed.
        if (!m_database->failure().isEmpty())
            qWarning("%s", qUtf8Printable(m_database->failure()));
        m_database->pointSettings(settings);
    }
}

// Defined here because the header only forward-declares FreshDatabase, and unique_ptr needs the
// full type to delete it.
TestServices::~TestServices() = default;

} // namespace platform::testing
