/*
 * Changes the database password from a terminal, without opening a window. The command checks that
 * the file exists, takes the exclusive lock, reads the new password twice with echo off, re-keys
 * the file and only then updates the settings. Each refusal prints its reason and answers 1;
 * success answers 0. Echo is switched by a scoped object whose saved terminal state is global,
 * because a signal handler must reach it too.
 */
#include "register/shell/rekeycommand.h"

#include "platform/forms/services.h"
#include "register/backups/registerbackups.h"
#include "register/shell/registerlock.h"
#include "register/shell/registerstore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <csignal>
#include <optional>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ruvelle {

namespace {

// The terminal's settings while echo is off, for the signal handler.
struct termios g_saved;
// The descriptor whose echo is off, or -1 when there is none. The handler and the destructor both
// test it before they touch the terminal, and since there is one slot, only one EchoOff may be
// active at a time.
int g_terminal = -1;

// Gives the echo back, then restores the default action and raises the same signal again, so that
// the process really ends by that signal and the shell sees it as such.
void restoreEchoAndDie(int signal)
{
    if (g_terminal >= 0)
        ::tcsetattr(g_terminal, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns the terminal's echo off for its lifetime, as passwd does; a
// Ctrl+C meanwhile gives the terminal back as it was.
class EchoOff {
public:
    explicit EchoOff(int fd)
    {
        // Input from a pipe or the default descriptor -1 ends here: g_terminal stays -1 and the
        // destructor has nothing to undo.
        if (fd < 0 || !::isatty(fd) || ::tcgetattr(fd, &g_saved) != 0)
            return;
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL; // the Enter still moves to a new line
        // Set before the handlers go in, so that a signal arriving from then on finds the terminal
        // to restore.
        g_terminal = fd;
        m_oldInt = std::signal(SIGINT, restoreEchoAndDie);
        m_oldTerm = std::signal(SIGTERM, restoreEchoAndDie);
        m_oldHup = std::signal(SIGHUP, restoreEchoAndDie);
        if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0)
            g_terminal = -1;
    }
    ~EchoOff()
    {
        if (g_terminal < 0)
            return;
        ::tcsetattr(g_terminal, TCSAFLUSH, &g_saved);
        // Cleared after the terminal is restored and before the old handlers return; a signal in
        // between merely restores the same settings twice.
        g_terminal = -1;
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
        std::signal(SIGHUP, m_oldHup);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    void (*m_oldInt)(int) = SIG_DFL;
    void (*m_oldTerm)(int) = SIG_DFL;
    void (*m_oldHup)(int) = SIG_DFL;
};

// A line, or nothing at the end of the input.
std::optional<QString> readKey(QTextStream &in)
{
    // An empty line comes back as an empty text, not as nullopt, so the caller can tell a bare
    // Enter from the end of the input. Spaces are kept as part of the password.
    QString line;
    if (!in.readLineInto(&line))
        return std::nullopt;
    return line;
}

QString quoted(const QString &path)
{
    // Isolated left to right, so that a path keeps its order in an Arabic line.
    return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
}

} // namespace

int runRekeyCommand(platform::Services &services, QTextStream &in, QTextStream &out, int terminal)
{
    const QString unchanged = u"لم يتغير شيء."_s;
    const QString path = databasePath(services.programFolder);
    if (!QFileInfo::exists(path)) {
        out << u"قاعدة البيانات «%1» غير موجودة، فلا يوجد ما تُغير كلمة سره."_s.arg(quoted(path)) << Qt::endl;
        return 1;
    }
    // Held to the end: no Ruvelle starts on the file while it is swapped.
    RegisterLock lock;
    QString why;
    switch (lock.acquire(services.programFolder, RegisterLock::Mode::Exclusive, &why)) {
    case RegisterLock::Result::Held: break;
    case RegisterLock::Result::InUse:
        out << u"برنامج Ruvelle مفتوح الآن على قاعدة البيانات «%1». أغلقه على كل جهاز يستعمل هذا الملف، "
               u"ثم أعد المحاولة. %2"_s.arg(quoted(path), unchanged)
            << Qt::endl;
        return 1;
    case RegisterLock::Result::Failed:
        out << u"تعذر إنشاء ملف القفل «%1» بجانب قاعدة البيانات، فقد يكون المجلد محمياً من الكتابة. %2"_s.arg(
            quoted(RegisterLock::lockPath(services.programFolder)), unchanged)
            << Qt::endl
            << QChar(0x200E) << why << QChar(0x200E) << Qt::endl;
        return 1;
    }
    // Declared outside the block, which ends the EchoOff as soon as both lines are read; the
    // messages below are printed with echo back on.
    std::optional<QString> first, second;
    {
        EchoOff quiet(terminal);
        // Qt::endl flushes, so the prompt is on the screen before readKey starts to wait.
        out << u"اكتب كلمة سر قاعدة البيانات الجديدة:"_s << Qt::endl;
        first = readKey(in);
        if (first) {
            out << u"اكتبها مرة أخرى للتأكيد:"_s << Qt::endl;
            second = readKey(in);
        }
    }
    if (!first || !second) {
        out << u"انتهى الإدخال قبل أن تُكتب كلمة السر الجديدة مرتين. "_s << unchanged << Qt::endl;
        return 1;
    }
    if (first->isEmpty()) {
        out << u"لم تُكتب كلمة سر جديدة. "_s << unchanged << Qt::endl;
        return 1;
    }
    // This also catches an empty second line, as the first is known to hold text here.
    if (*first != *second) {
        out << u"الكلمتان غير متطابقتين. "_s << unchanged << Qt::endl;
        return 1;
    }
    const QString old = databasePassword(services.settings);
    if (*first == old) {
        out << u"كلمة السر الجديدة هى نفس كلمة السر الحالية، وبقي الملف كما كان."_s << Qt::endl;
        return 1;
    }
    const QString folder = backups::backupFolder(services.settings, services.documentsFolder);
    // Counted before the rekey adds its own.
    const qsizetype earlier = backups::listBackups(folder, QLocale()).size();
    QString backup;
    if (!backups::rekeyDatabase(services.programFolder, old, *first, folder, &backup, &why)) {
        out << u"تعذر تغيير كلمة سر قاعدة البيانات، وبقي الملف كما كان."_s << Qt::endl;
        if (!why.isEmpty())
            out << why << Qt::endl; // Arabic, the system's own words marked inside
        return 1;
    }
    // Stored after the file has changed. The other way round, a failed re-key would leave settings
    // that no longer open the file.
    keepDatabasePassword(services.settings, *first);
    out << u"تم تغيير كلمة سر قاعدة البيانات. النسخة الاحتياطية قبل التغيير: «%1»."_s.arg(quoted(backup)) << Qt::endl;
    // With three earlier backups the text speaks of this copy and 3 older ones in the folder; with
    // none it names this copy alone.
    const QString which = earlier == 0
        ? u"هذه النسخة محمية"_s
        : u"هذه النسخة و%1 نسخة أقدم منها فى «%2» محمية"_s.arg(QString::number(earlier), quoted(folder));
    out << which
        << u" بكلمة السر القديمة: احتفظ بها فى مكان آمن، فنافذة استرجاع النسخ الاحتياطية تطلبها "
           u"عند استرجاع نسخة منها."_s
        << Qt::endl;
    return 0;
}

} // namespace ruvelle
