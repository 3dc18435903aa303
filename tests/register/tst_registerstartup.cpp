/*
 * Starts the whole Ruvelle program inside the test process and checks what a user meets from
 * launch to login, password change and exit. start() builds a RuvelleApp on the folder, settings,
 * message recorder and keyboard of TestServices, and the exit codes the app reports collect in
 * m_ended. The tests then type, click and press keys in its windows and read back the messages,
 * the settings and the database file. A later start() in the same test finds the same folder and
 * settings, so resetting m_app in between stands for closing the program and opening it again.
 */
#include "platform/db/database.h"
#include "platform/db/passwordhash.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "register/backups/registerbackups.h"
#include "register/shell/frmeditpassword.h"
#include "register/shell/frmintro.h"
#include "register/shell/frmmain.h"
#include "register/shell/frmpassword.h"
#include "register/shell/registerlock.h"
#include "register/shell/registerstore.h"
#include "register/shell/rekeycommand.h"
#include "register/shell/ruvelleapp.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::fileDigest;

// Engine and system words (lines without Arabic) stand on lines of their
// own, marked left to right, after the Arabic that says what they mean.
inline bool engineLinesMarked(const QString &message, int *englishLines = nullptr)
{
    int count = 0;
    for (const QString &line : message.split(u'\n')) {
        bool arabic = false, latin = false;
        for (const QChar c : line) {
            arabic = arabic || c.script() == QChar::Script_Arabic;
            latin = latin || (c.script() == QChar::Script_Latin && c.isLetter());
        }
        // A line that mixes both scripts counts as Arabic and needs no marks, so a file name
        // inside an Arabic sentence passes. Lines of digits or punctuation alone are skipped too,
        // having no Latin letter.
        if (!latin || arabic)
            continue;
        ++count;
        // U+200E is the invisible left-to-right mark. It must be the very first and very last
        // character, so even a space after the closing mark fails the line.
        if (!line.startsWith(QChar(0x200E)) || !line.endsWith(QChar(0x200E)))
            return false;
    }
    // Written only on success; when a line fails, the caller's number keeps its old value.
    if (englishLines)
        *englishLines = count;
    return true;
}

class TestRegisterStartup : public QObject {
    Q_OBJECT

private:
    // Declared before m_app so that it is destroyed after it: the app is built on these services
    // and must not outlive them.
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::RuvelleApp> m_app;
    // Exit codes in the order the app reported them. The tests expect 1 for a refused start and 0
    // for a confirmed exit; an empty list means the program has not ended.
    QList<int> m_ended;

    QString dbPath() const { return ruvelle::databasePath(m_t->folder()); }
    bool start()
    {
        // The new app is constructed before the assignment destroys the old one. Tests that
        // restart a running program therefore reset m_app first, so that two apps do not exist on
        // one folder.
        m_app = std::make_unique<ruvelle::RuvelleApp>(m_t->services(), [this](int code) { m_ended << code; });
        return m_app->start();
    }
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        // Clears the box first, so a second attempt replaces the text instead of adding to it.
        platform::testing::typeInto(edit, text, platform::testing::BeforeTyping::ClearText);
    }
    // Looks the child up by object name and gives null when none fits, so the names of the
    // controls are part of what these tests rely on.
    QPushButton *button(QWidget *w, const QString &name) { return w->findChild<QPushButton *>(name); }
    QLineEdit *box(QWidget *w, const QString &name) { return w->findChild<QLineEdit *>(name); }

private slots:
    // QTest calls init() before each test and each data row, so every row begins with new services
    // and no exit codes left from the row before.
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_ended.clear();
    }
    void cleanup()
    {
        // The app goes first, while the services it was given still exist.
        m_app.reset();
        m_t.reset();
    }

    void firstRunCreatesDatabaseAndKeepsSetting()
    {
        QVERIFY(start());
        QVERIFY(QFile::exists(dbPath()));
        // Nobody set a key here: the first start itself writes the default one into the settings,
        // and later starts read it from there.
        QCOMPARE(m_t->settings.value(u"Database"_s, u"DatabasePassword"_s), u"velquard"_s);
        QVERIFY(m_app->intro()->isVisible());
        QVERIFY(m_app->login()->isVisible());
        QCOMPARE(m_t->messages.count(), 0);
        // No message ever shows the database password.
        QVERIFY(m_ended.isEmpty());
    }

    void unusableDatabaseEndsWithMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("says");
        // Whether the engine's words add something to the Arabic sentence:
        // the converter's reason does; "file is not a database" does not.
        QTest::addColumn<bool>("engineWords");
        // 2048 zero bytes with a 15-character text laid over bytes 4 to 18. The replaced and the
        // new part are equally long, so the size stays 2048.
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet") << jet << u"velquard"_s << u"(Jet)"_s << true;
        // 25 bytes repeated 50 times make 1250 bytes of plain text. The empty setting means this
        // row runs with no key stored at all.
        QTest::newRow("garbage") << QByteArray("plain words, no database\n").repeated(50) << QString()
                                 << u"ليس قاعدة بيانات"_s << false;
    }
    void unusableDatabaseEndsWithMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, setting);
        QFETCH(QString, says);
        QFETCH(bool, engineWords);
        // An empty setting is not written, which leaves the key absent rather than present and
        // blank.
        if (!setting.isEmpty())
            m_t->settings.setValue(u"Database"_s, u"DatabasePassword"_s, setting);
        if (!bytes.isEmpty()) {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Taken before the start and compared after it: a file the program cannot use must come
        // out byte for byte the same, since it may be the user's only copy.
        const QByteArray before = fileDigest(dbPath());
        QVERIFY(!start());
        QCOMPARE(m_ended, QList<int>{1});
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY2(m_t->messages.last().text.contains(says), qPrintable(m_t->messages.last().text));
        // The message may explain the failure but must not give away the key, which the "jet" row
        // has in its settings.
        QVERIFY(!m_t->messages.last().text.contains(u"velquard"_s));
        int english = 0;
        QVERIFY2(engineLinesMarked(m_t->messages.last().text, &english), qPrintable(m_t->messages.last().text));
        // Ties the count to the table: "jet" needs at least one marked engine line, "garbage" must
        // have none because its Arabic sentence already says it all.
        QCOMPARE(english > 0, engineWords);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QCOMPARE(fileDigest(dbPath()), before);
        QCOMPARE(QFile::exists(dbPath()), !bytes.isEmpty());
        // A refused start leaves no login window behind, so there is no way on into the program.
        QVERIFY(!m_app->login());
    }

    // An administrator's key set before the first start makes the new
    // register with that key, and leaves the setting as it was.
    void firstRunTakesTheSetKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("own-key") << u"Kh9#مفتاح خاص"_s;
        // The same text as the default, but written by hand beforehand. It must behave like any
        // other key that was set, with no message and no change to the setting.
        QTest::newRow("default-key-written-out") << u"velquard"_s;
    }
    void firstRunTakesTheSetKey()
    {
        QFETCH(QString, key);
        m_t->settings.setValue(u"Database"_s, u"DatabasePassword"_s, key);
        QVERIFY(start());
        QCOMPARE(m_t->messages.count(), 0);
        QVERIFY(m_ended.isEmpty());
        QVERIFY(m_app->login()->isVisible());
        QCOMPARE(m_t->settings.value(u"Database"_s, u"DatabasePassword"_s), key);
        // The app is closed before the test opens the file through a connection of its own.
        m_app.reset();
        platform::Database db;
        platform::DbError e;
        // The false forbids creating, so success proves that the app made the file and that the
        // set key opens it.
        QVERIFY2(ruvelle::openRegisterDatabase(db, dbPath(), key, false, &e), qPrintable(e.message));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM \"TablePassWord\""_s).toInt(), 1);
        db.close();
        // Skipped for the row whose key is the default, where this opening would rightly succeed.
        // For the other key it proves the file was not made with the default first.
        if (key != u"velquard"_s)
            QVERIFY(!ruvelle::openRegisterDatabase(db, dbPath(), u"velquard"_s, false));
    }

    // A register that went missing after it was used is not made again,
    // empty, in its place.
    void vanishedRegisterIsNotRemade_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("default-key") << QString();
        // The key setting here is the same as in firstRunTakesTheSetKey, where a missing file is
        // created. The stored key alone therefore cannot decide whether a register was ever used;
        // the program has to tell the two cases apart by something else.
        QTest::newRow("own-key") << u"Kh9#مفتاح خاص"_s;
    }
    void vanishedRegisterIsNotRemade()
    {
        QFETCH(QString, key);
        // Left unset for the default row, so the first start stores the key itself.
        if (!key.isEmpty())
            m_t->settings.setValue(u"Database"_s, u"DatabasePassword"_s, key);
        QVERIFY(start());
        m_app.reset();
        // Removed only after the app is gone, because some systems do not let an open file be
        // deleted.
        QVERIFY(QFile::remove(dbPath()));
        QVERIFY(!start());
        QCOMPARE(m_ended, QList<int>{1});
        QCOMPARE(m_t->messages.count(), 1);
        const QString text = m_t->messages.last().text;
        QVERIFY2(text.contains(u"غير موجود"_s), qPrintable(text));
        QVERIFY(!text.contains(u"velquard"_s));
        int english = 0;
        QVERIFY2(engineLinesMarked(text, &english), qPrintable(text));
        // No English "Could not find file": the Arabic sentence names the folder.
        QCOMPARE(english, 0);
        QVERIFY2(text.contains(m_t->folder()), qPrintable(text));
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        // The refusal must not leave a new empty file either, or the next start would take it for
        // the register.
        QVERIFY(!QFile::exists(dbPath()));
        QVERIFY(!m_app->login());
    }

    // The key change never swaps Data.mdb under a running program: while
    // Ruvelle runs it is refused with nothing changed, and it works once the
    // program has ended.
    void rekeyRefusedWhileTheProgramRuns()
    {
        QVERIFY(start());
        // The command puts its backup in this folder. Setting it now lets the same command succeed
        // later, so the running program is the one thing that differs between the two calls.
        m_t->settings.setValue(ruvelle::backups::kFolderSection, ruvelle::backups::kFolderKey, m_t->file(u"copies"_s));
        const QByteArray before = fileDigest(dbPath());
        // Runs the command as a user would, with the new key typed twice, and returns the exit
        // code with all it printed. Each call makes new streams, so the second run reads the input
        // from its beginning.
        const auto rekey = [this] {
            QString input = u"جديد#1\nجديد#1\n"_s, output;
            QTextStream in(&input), out(&output);
            const int code = ruvelle::runRekeyCommand(m_t->services(), in, out);
            out.flush();
            return std::pair{code, output};
        };
        const auto [refused, said] = rekey();
        QCOMPARE(refused, 1);
        QVERIFY2(said.contains(u"مفتوح الآن"_s), qPrintable(said));
        QVERIFY2(said.contains(u"لم يتغير شيء"_s), qPrintable(said));
        QVERIFY2(!said.contains(u"اكتب كلمة سر"_s), qPrintable(said)); // refused before asking
        QCOMPARE(fileDigest(dbPath()), before);
        QCOMPARE(m_t->settings.value(u"Database"_s, u"DatabasePassword"_s), u"velquard"_s);
        // Refused before the backup step as well: no first copy was made.
        QVERIFY(!QFile::exists(m_t->file(u"copies/Data1.mdb"_s)));

        // Closing the program is the only change before the second call, which must now return 0
        // and store the new key.
        m_app.reset();
        const auto [changed, told] = rekey();
        QCOMPARE(changed, 0);
        QCOMPARE(m_t->settings.value(u"Database"_s, u"DatabasePassword"_s), u"جديد#1"_s);
    }

    // And no Ruvelle starts on a file whose key is being changed.
    void startRefusedDuringARekey()
    {
        // A first complete run makes the register, so the later refusal comes from the lock and
        // not from a missing file.
        QVERIFY(start());
        m_app.reset();
        // Stands for a key change in progress by holding the folder's lock in exclusive mode. That
        // acquire() answers Held also shows that the closed app let go of its own hold.
        ruvelle::RegisterLock rekeying;
        QCOMPARE(rekeying.acquire(m_t->folder(), ruvelle::RegisterLock::Mode::Exclusive),
                 ruvelle::RegisterLock::Result::Held);
        const QByteArray before = fileDigest(dbPath());
        QVERIFY(!start());
        QCOMPARE(m_ended, QList<int>{1});
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY2(m_t->messages.last().text.contains(u"تغيير كلمة سر قاعدة البيانات"_s),
                 qPrintable(m_t->messages.last().text));
        QVERIFY(!m_app->login());
        QCOMPARE(fileDigest(dbPath()), before);
        rekeying.release();
        // Drops the 1 of the refused start, so that the check below sees only what the next start
        // reports.
        m_ended.clear();
        QVERIFY(start());
        QVERIFY(m_ended.isEmpty());
    }

    void wrongDatabasePasswordEnds()
    {
        QVERIFY(start());
        m_app.reset();
        // The file keeps the key it was made with while the settings now name another, as after a
        // careless edit of the settings.
        m_t->settings.setValue(u"Database"_s, u"DatabasePassword"_s, u"changed"_s);
        const QByteArray before = fileDigest(dbPath());
        QVERIFY(!start());
        QCOMPARE(m_ended, QList<int>{1});
        QVERIFY(m_t->messages.last().text.contains(u"كلمة سر قاعدة البيانات"_s));
        QCOMPARE(fileDigest(dbPath()), before);
    }

    // A fixed dialog without title text and without control box; every
    // password box shows "*" for each character, as the old program did.
    void loginWindowLooksAsBefore()
    {
        QVERIFY(start());
        ruvelle::FrmPassword *login = m_app->login();
        const Qt::WindowFlags flags = login->windowFlags();
        // With this flag Qt leaves out its default title bar hints, so the three hints below are
        // absent unless the window asks for them.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(login->windowTitle().isEmpty());
        typeInto(login->password(), ruvelle::kInitialLoginPassword);
        QList<QLineEdit *> boxes{login->password()};
        // The login has to succeed here, because the window for changing the password is reached
        // through the main window, which exists only afterwards.
        button(login, u"ComYes"_s)->click();
        ruvelle::FrmEditPassWord *w = m_app->mainWindow()->showEditPassWord();
        boxes << box(w, u"TxtOld"_s) << box(w, u"TxtNew"_s) << box(w, u"TxtConfig"_s);
        for (QLineEdit *e : boxes) {
            QStyleOptionFrame option;
            option.initFrom(e);
            // The masking character comes from the style, not from the text, so it is asked of the
            // style with an option filled from the box itself. The hint returns the character's
            // code, hence the comparison as int.
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, e), int(u'*'));
        }
    }

    void loginBoxTakesFortyCharacters()
    {
        QVERIFY(start());
        QLineEdit *pw = m_app->login()->password();
        QCOMPARE(pw->objectName(), u"Txtpassword"_s);
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        // One more than the limit: of 41 characters the last is dropped and 40 remain.
        typeInto(pw, QString(41, u'x'));
        QCOMPARE(pw->text(), QString(40, u'x'));
    }

    void login_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enters");
        QTest::newRow("right") << ruvelle::kInitialLoginPassword << true;
        QTest::newRow("wrong") << u"12345"_s << false;
        QTest::newRow("empty") << QString() << false;
        // The leading space makes it a different password, since the text is compared without
        // trimming.
        QTest::newRow("spaces-kept") << u" 1234"_s << false;
    }
    void login()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enters);
        QVERIFY(start());
        ruvelle::FrmPassword *login = m_app->login();
        typeInto(login->password(), typed);
        button(login, u"ComYes"_s)->click();
        // The main window pointer stays null until a login succeeds, so it serves as the sign of
        // having entered.
        QCOMPARE(bool(m_app->mainWindow()), enters);
        if (enters) {
            QVERIFY(m_app->mainWindow()->isVisible());
            // Either is accepted after login: the intro window may be gone or merely hidden.
            QVERIFY(!m_app->intro() || !m_app->intro()->isVisible());
            QVERIFY(!login->isVisible());
            QCOMPARE(m_t->messages.count(), 0);
        } else {
            QCOMPARE(m_t->messages.count(), 1);
            QCOMPARE(m_t->messages.last().text,
                     u"كلمة المرور المدخله لا تطابق كلمة المرور القديمه، من فضلك تأكد من كلمة المرور"_s);
            QCOMPARE(m_t->messages.last().title, u"خطأ فى كلمة المرور"_s);
            QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
            // After a wrong entry the box is emptied and the window stays, so the user can try
            // again at once.
            QVERIFY(login->password()->text().isEmpty());
            QVERIFY(login->isVisible());
        }
        QVERIFY(m_ended.isEmpty());
    }

    void enterPressesComYes()
    {
        QVERIFY(start());
        typeInto(m_app->login()->password(), ruvelle::kInitialLoginPassword.toUpper());
        // No click here: Return in the box must be enough to press ComYes.
        QTest::keyClick(m_app->login()->password(), Qt::Key_Return);
        QVERIFY(m_app->mainWindow());
    }

    void loginEmptyBoxEntersWhenStoredEmpty()
    {
        QVERIFY(start());
        // There is no WHERE, so every stored hash becomes that of the empty text. The untouched
        // box then matches, while the "empty" row of login_data is refused because the first
        // password is not empty.
        QVERIFY(m_app->session().db.exec(u"UPDATE \"TablePassWord\" SET \"Word\" = ?"_s,
                                         {platform::passwords::hash(QString())}));
        button(m_app->login(), u"ComYes"_s)->click();
        QVERIFY(m_app->mainWindow());
    }

    void loginSwitchesKeyboardOnFocus()
    {
        QVERIFY(start());
        m_app->login()->activateWindow();
        m_app->login()->password()->setFocus();
        // Sent by hand because a real focus change depends on the window system, which may not
        // activate windows during a test run.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(m_app->login()->password(), &in);
        // Asks only that the switch occurred: setFocus() above may already have caused one, so the
        // number of switches is not fixed.
        QVERIFY(m_t->keyboard.switches.contains(u"00000401"_s));
    }

    void exitQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Message::Answer::Yes);
        QTest::newRow("no") << int(Message::Answer::No);
    }
    void exitQuestion()
    {
        QFETCH(int, answer);
        QVERIFY(start());
        // The answer has to be ready before the key press, because the question is asked and
        // answered within keyClick().
        m_t->messages.scriptAnswers({Message::Answer(answer)});
        QTest::keyClick(m_app->login(), Qt::Key_Escape);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"هل أنت متأكد أنك تريد الخروج من البرنامج ؟"_s);
        QCOMPARE(m_t->messages.last().title, u"Quenmar للبرمجيات"_s);
        QCOMPARE(m_t->messages.last().buttons, Message::Buttons::YesNo);
        if (answer == int(Message::Answer::Yes)) {
            QCOMPARE(m_ended, QList<int>{0});
            // On Yes the app closes the database itself; the app object still exists here, so its
            // destructor has not done it.
            QVERIFY(!m_app->session().db.isOpen());
        } else {
            QVERIFY(m_ended.isEmpty());
            QVERIFY(m_app->login()->isVisible());
            QVERIFY(m_app->session().db.isOpen());
        }
    }

    void introClickShowsLoginOnce()
    {
        QVERIFY(start());
        auto *first = m_app->login();
        QTest::mouseClick(m_app->intro(), Qt::LeftButton);
        QTest::keyClick(m_app->intro(), Qt::Key_A);
        // Compares pointers: neither the click nor the key on the intro may replace the login
        // window with a second one.
        QCOMPARE(m_app->login(), first);
    }

    void captionsReadAtLogin()
    {
        QVERIFY(start());
        // No password has been typed yet, so the captions are already loaded while the login
        // window waits.
        QCOMPARE(m_app->session().captions, ruvelle::initialCaptions());
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("focus");
        // An empty "focus" leaves the focus unchecked; "left" shows which boxes are cleared. A
        // missing entry clears nothing, a wrong old password clears its own box, a bad new one
        // clears both new boxes, and success clears all three.
        QTest::addColumn<QStringList>("left"); // old, new, config afterwards
        const QString wrong = u"كلمة المرور المدخله لا تطابق كلمة المرور القديمه، من فضلك تأكد من كلمة المرور"_s;
        const int stop = int(Message::Icon::Stop);
        const int excl = int(Message::Icon::Exclamation);
        QTest::newRow("old-empty") << QString() << u"n"_s << u"n"_s << u"من فضلك أدخل كلمة المرورالقديمه "_s << stop
                                   << u"TxtOld"_s << QStringList{QString(), u"n"_s, u"n"_s};
        QTest::newRow("new-empty") << u"1234"_s << QString() << u"n"_s << u"من فضلك أدخل كلمة المرور الجديده "_s << stop
                                   << u"TxtNew"_s << QStringList{u"1234"_s, QString(), u"n"_s};
        QTest::newRow("config-empty") << u"1234"_s << u"n"_s << QString()
                                      << u"من فضلك أدخل تأكيد كلمة المرور الجديده "_s << stop << u"TxtConfig"_s
                                      << QStringList{u"1234"_s, u"n"_s, QString()};
        // The new password and its confirmation differ too, yet the message is about the old one:
        // the old password is checked before the other two are compared.
        QTest::newRow("old-wrong") << u"999"_s << u"n"_s << u"m"_s << wrong << excl << u"TxtOld"_s
                                   << QStringList{QString(), u"n"_s, u"m"_s};
        // "New" and "new" count as different here, although the login ignores case. The
        // confirmation guards against typing slips, so it must be exact.
        QTest::newRow("mismatch-case") << u"1234"_s << u"New"_s << u"new"_s
                                       << u"كلمة المرور الجديده لا تتطابق مع تأكيد كلمة المرور"_s << excl << QString()
                                       << QStringList{u"1234"_s, QString(), QString()};
        // Both boxes hold the same 41 characters, so the comparison passes and the length limit is
        // what refuses. The row needs boxes that accept more than 40.
        QTest::newRow("new-41") << u"1234"_s << QString(41, u'n') << QString(41, u'n')
                                << u"كلمة المرور الجديده يجب ألا تزيد عن 40 حرفا"_s << excl << u"TxtNew"_s
                                << QStringList{u"1234"_s, QString(), QString()};
        // The limit itself is allowed: 40 characters are saved.
        QTest::newRow("new-40") << u"1234"_s << QString(40, u'n') << QString(40, u'n')
                                << u"تم حفظ كلمة المرور الجديده بنجاح"_s << int(Message::Icon::Information) << QString()
                                << QStringList{QString(), QString(), QString()};
        // Changing the password to itself counts as a normal success.
        QTest::newRow("same-text") << u"1234"_s << u"1234"_s << u"1234"_s << u"تم حفظ كلمة المرور الجديده بنجاح"_s
                                   << int(Message::Icon::Information) << QString()
                                   << QStringList{QString(), QString(), QString()};
    }
    void changePassword()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, config);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, focus);
        QFETCH(QStringList, left);
        QVERIFY(start());
        ruvelle::FrmPassword *login = m_app->login();
        typeInto(login->password(), ruvelle::kInitialLoginPassword);
        button(login, u"ComYes"_s)->click();
        ruvelle::FrmEditPassWord *w = m_app->mainWindow()->showEditPassWord();
        // The 53 leading spaces are part of the title and must match exactly.
        QCOMPARE(w->windowTitle(), QString(53, u' ') + u"تغير كلمة السر"_s);
        QLineEdit *o = box(w, u"TxtOld"_s), *n = box(w, u"TxtNew"_s), *c = box(w, u"TxtConfig"_s);
        QCOMPARE(o->maxLength(), 45);
        o->setText(oldText);
        n->setText(newText);
        c->setText(config);
        QTest::keyClick(c, Qt::Key_Return); // Enter in the confirmation presses ComYes
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, message);
        QCOMPARE(int(m_t->messages.last().icon), icon);
        QVERIFY(!m_t->messages.last().alignRight);
        // The title follows from the icon: Information goes with a saved password, the other icons
        // in the table with an error.
        QCOMPARE(m_t->messages.last().title,
                 icon == int(Message::Icon::Information) ? u"نجاح الحفظ"_s : u"خطأ فى كلمة المرور"_s);
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // separators between its arguments.
        QCOMPARE((QStringList{o->text(), n->text(), c->text()}), left);
        // focusWidget() names the box that has the focus within this window, so the check works
        // even if the window is not the active one.
        if (!focus.isEmpty())
            QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
        // The window stays open in all rows, after a successful change too.
        QVERIFY(w->isVisible());
    }

    void newPasswordNeededAfterChange()
    {
        QVERIFY(start());
        typeInto(m_app->login()->password(), ruvelle::kInitialLoginPassword);
        button(m_app->login(), u"ComYes"_s)->click();
        ruvelle::FrmEditPassWord *w = m_app->mainWindow()->showEditPassWord();
        box(w, u"TxtOld"_s)->setText(ruvelle::kInitialLoginPassword);
        box(w, u"TxtNew"_s)->setText(u"Molar"_s);
        box(w, u"TxtConfig"_s)->setText(u"Molar"_s);
        button(w, u"ComYes"_s)->click();
        // Restarting makes the login read the password from the file and not from anything the
        // closed program kept in memory.
        m_app.reset();
        QVERIFY(start());
        typeInto(m_app->login()->password(), ruvelle::kInitialLoginPassword);
        button(m_app->login(), u"ComYes"_s)->click();
        QVERIFY(!m_app->mainWindow());
        // Saved as "Molar" and typed with every case reversed: it must still enter. The failed
        // attempt before it does not lock the user out.
        typeInto(m_app->login()->password(), u"mOLAR"_s);
        button(m_app->login(), u"ComYes"_s)->click();
        QVERIFY(m_app->mainWindow());
    }
};

// Makes a full QApplication, which the windows need. The .moc include after it is required because
// a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestRegisterStartup)
#include "tst_registerstartup.moc"
