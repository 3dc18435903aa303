// The key change as the practice runs it: the real program, started with
// --rekey from a terminal or a pipe, on a machine without a display.
#include "platform/db/database.h"
#include "platform/testing/filecontents.h"
#include "register/shell/registerlock.h"
#include "register/shell/registerstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::testing::fileDigest;

namespace {

// Both the key makeRegister encrypts with and the one the settings hold, so the program finds a
// register it can open. The row "same-as-old" types the same word as a literal, so the two change
// together.
const QString kOldKey = u"velquard"_s;

// A user's home with the settings pointing at a register in `data`.
class Practice {
public:
    // The settings have to be on disk before the program starts. `s` is destroyed at the end of
    // the constructor, and QSettings writes its pending values then.
    Practice()
    {
        QDir().mkpath(config());
        QDir().mkpath(data());
        QSettings s(config() + u"/Ruvelle.conf"_s, QSettings::IniFormat);
        s.setValue(u"Database/Folder"_s, data());
        s.setValue(u"Database/DatabasePassword"_s, kOldKey);
        s.setValue(u"Database/RegisterOpened"_s, u"1"_s);
        s.setValue(u"Backups/Folder"_s, copies());
    }
    // The last argument lets the call create the file. The check after a successful change passes
    // false instead, so that a lost register cannot pass as a new one.
    bool makeRegister() const
    {
        platform::Database db;
        return ruvelle::openRegisterDatabase(db, ruvelle::databasePath(data()), kOldKey, true);
    }
    QString home() const { return m_dir.filePath(u"home"_s); }
    QString config() const { return home() + u"/.config/PracticeSuite"_s; }
    QString data() const { return m_dir.filePath(u"data"_s); }
    QString copies() const { return m_dir.filePath(u"copies"_s); }
    // Builds a new QSettings for each call, so the file is looked at again after the program, a
    // separate process, has run.
    QString storedKey() const
    {
        QSettings s(config() + u"/Ruvelle.conf"_s, QSettings::IniFormat);
        return s.value(u"Database/DatabasePassword"_s).toString();
    }
    // No display of any kind: the command must not need one.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform set for the test run, such as an offscreen one, would hide a need for a
        // display. XDG_CONFIG_HOME would take precedence over HOME/.config, and the program would
        // then miss the settings written by the constructor.
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_CONFIG_HOME"_s})
            env.remove(name);
        env.insert(u"HOME"_s, home());
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.filePath(u"runtime"_s));
        return env;
    }

private:
    // Holds home, data and copies, and deletes them with the object. Each test makes its own
    // Practice, so a key changed in one row is not met by the next.
    QTemporaryDir m_dir;
};

QString program()
{
    return qEnvironmentVariable("SUITE_BIN") + u"/Ruvelle"_s;
}

} // namespace

class TestRekeyTerminal : public QObject {
    Q_OBJECT
private slots:
    // When this fails, Qt Test runs none of the test functions, and the output names the path that
    // was tried. With SUITE_BIN unset that path is "/Ruvelle".
    void initTestCase() { QVERIFY2(QFile::exists(program()), qPrintable(program())); }

    // Each row gives the bytes sent to standard input, the expected exit code and a piece of the
    // text expected on standard error.
    void withoutDisplay_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QByteArray key = u"مفتاح#2"_s.toUtf8();
        QTest::newRow("end-of-input") << QByteArray() << 1 << u"انتهى الإدخال"_s;
        // The input ends where the repeated key is due, so the message is the same as with no
        // input at all.
        QTest::newRow("one-line-only") << key + '\n' << 1 << u"انتهى الإدخال"_s;
        QTest::newRow("mismatch") << key + '\n' + key + "x\n" << 1 << u"غير متطابقتين"_s;
        // Two lines do arrive here but hold nothing, which must be told apart from an input that
        // ended.
        QTest::newRow("empty") << QByteArray("\n\n") << 1 << u"لم تُكتب"_s;
        QTest::newRow("same-as-old") << QByteArray("velquard\nvelquard\n") << 1 << u"نفس كلمة السر"_s;
        QTest::newRow("changed") << key + '\n' + key + '\n' << 0 << u"تم تغيير"_s;
    }
    void withoutDisplay()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, code);
        QFETCH(QString, says);
        Practice p;
        QVERIFY(p.makeRegister());
        const QString path = ruvelle::databasePath(p.data());
        const QByteArray before = fileDigest(path);
        QProcess run;
        run.setProcessEnvironment(p.environment());
        run.start(program(), {u"--rekey"_s});
        QVERIFY(run.waitForStarted());
        run.write(typed);
        // Gives the program its end of input once the typed bytes are written. Without it the rows
        // with fewer than two lines would wait until the time limit.
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(60000));
        const QString said = QString::fromUtf8(run.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(said.contains(says), qPrintable(said));
        QCOMPARE(run.exitCode(), code);
        QVERIFY2(!said.contains(u"display"_s, Qt::CaseInsensitive), qPrintable(said));
        // A refused change must leave both halves alone: the register byte for byte, and the
        // stored key that opens it. If only one of them changed, the program could no longer open
        // its register.
        if (code != 0) {
            QCOMPARE(fileDigest(path), before);
            QCOMPARE(p.storedKey(), kOldKey);
            return;
        }
        QCOMPARE(p.storedKey(), u"مفتاح#2"_s);
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, path, u"مفتاح#2"_s, false));
    }

    // Another Ruvelle holding the register: refused before anything is asked.
    void refusedWhileTheRegisterIsOpen()
    {
        Practice p;
        QVERIFY(p.makeRegister());
        ruvelle::RegisterLock running;
        // The test process itself holds the lock, and `running` lives to the end of the function,
        // so the lock covers the program's whole run.
        QCOMPARE(running.acquire(p.data(), ruvelle::RegisterLock::Mode::Shared), ruvelle::RegisterLock::Result::Held);
        const QString path = ruvelle::databasePath(p.data());
        const QByteArray before = fileDigest(path);
        QProcess run;
        run.setProcessEnvironment(p.environment());
        run.start(program(), {u"--rekey"_s});
        QVERIFY(run.waitForStarted());
        // Two equal lines that differ from the old key, so the input gives no reason of its own
        // for a refusal.
        run.write("k1\nk1\n");
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(60000));
        const QString said = QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(said.contains(u"مفتوح الآن"_s), qPrintable(said));
        QCOMPARE(fileDigest(path), before);
        QCOMPARE(p.storedKey(), kOldKey);
        QVERIFY(!QFileInfo::exists(p.copies() + u"/Data1.mdb"_s));
    }

    // Typed at a terminal, the key is not shown, and the terminal gets its
    // echo back afterwards.
    void keyNotEchoedOnATerminal()
    {
        Practice p;
        QVERIFY(p.makeRegister());
        int master = -1, slave = -1;
        // The test keeps `master` and plays the person at the screen; `slave` becomes the
        // program's terminal.
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QByteArrayList env;
        const QProcessEnvironment e = p.environment();
        for (const QString &k : e.keys())
            env << (k + u'=' + e.value(k)).toLocal8Bit();
        // These pointers lead into the arrays held by `env`, so `env` must stay unchanged until
        // the child has called execve. All strings are built before the fork, because between fork
        // and exec a child should do no more than plain system calls.
        std::vector<char *> envp;
        for (QByteArray &v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        QByteArray exe = QFile::encodeName(program()), option = "--rekey";
        char *argv[] = {exe.data(), option.data(), nullptr};
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child needs a session of its own first, since only a session leader without a
        // terminal can take `slave` as its controlling terminal. If execve fails, _exit ends the
        // child at once; a normal return would run the test's destructors a second time and delete
        // the folder in use.
        if (child == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            ::close(master);
            ::execve(exe.constData(), argv, envp.data());
            ::_exit(127);
        }
        // Gathers the output of the whole run and is never cleared, so the search for the key at
        // the end covers everything the terminal showed.
        QByteArray screen;
        int status = 0;
        bool ended = false;
        // Reads what the terminal shows until `wanted` appears, or with no
        // `wanted` until the program has ended (this end keeps the terminal
        // open, so it never reads an end of file).
        const auto readUntil = [&](const QString &wanted) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000) {
                // Looks at the text already gathered before waiting for more. The whole buffer is
                // decoded each time, so an Arabic letter split between two reads comes out right
                // on the next pass.
                if (!wanted.isEmpty() && QString::fromUtf8(screen).contains(wanted))
                    return true;
                pollfd fd{master, POLLIN, 0};
                if (::poll(&fd, 1, 100) > 0) {
                    char buffer[4096];
                    const ssize_t n = ::read(master, buffer, sizeof buffer);
                    if (n > 0)
                        screen.append(buffer, n);
                    // Goes on reading while output is there. The child's end is looked at only
                    // after 100 ms of silence, so its last message is not lost.
                    continue;
                }
                // A child can be collected only once, so `ended` keeps later calls from asking
                // again and `status` keeps its value.
                if (!ended && ::waitpid(child, &status, WNOHANG) == child)
                    ended = true;
                // An ended program prints nothing more: waiting for a text has then failed, and
                // waiting for the end has succeeded.
                if (ended)
                    return wanted.isEmpty();
            }
            return false;
        };
        const QByteArray key = "Sirr-9-new";
        const QByteArray line = key + '\n';
        // The key is sent only once the prompt is on the screen. Sent earlier, it could be echoed
        // before the program has turned the echo off.
        QVERIFY2(readUntil(u"اكتب كلمة سر"_s), screen.constData());
        QCOMPARE(::write(master, line.constData(), size_t(line.size())), ssize_t(line.size()));
        QVERIFY2(readUntil(u"للتأكيد"_s), screen.constData());
        QCOMPARE(::write(master, line.constData(), size_t(line.size())), ssize_t(line.size()));
        QVERIFY2(readUntil(QString()), screen.constData());
        termios after{};
        // Read through the test's own `slave`, which keeps the terminal and its settings there
        // after the program has gone. It must therefore come before the two closes.
        QCOMPARE(::tcgetattr(slave, &after), 0);
        ::close(master);
        ::close(slave);
        QVERIFY2(WIFEXITED(status), screen.constData());
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(QString::fromUtf8(screen).contains(u"تم تغيير"_s), screen.constData());
        QVERIFY2(!screen.contains(key), screen.constData());
        QVERIFY(after.c_lflag & ECHO);
        QCOMPARE(p.storedKey(), QString::fromLatin1(key));
    }
};

QTEST_GUILESS_MAIN(TestRekeyTerminal)
#include "tst_rekeyterminal.moc"
