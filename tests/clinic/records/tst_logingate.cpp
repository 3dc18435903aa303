/*
 * Runs the whole program start, from the splash through the password to the main window, and
 * checks where it ends up. A test prepares the database file, server or password first, calls
 * start(), then sets the gate going with a click, the splash timer or a direct call. The outcome
 * is read from three places: the windows that exist, the messages the test services recorded, and
 * m_ended, which collects exit codes. Preparation has to come before the gate runs, because that
 * is when the database is opened.
 */
#include "clinic/records/frmbas.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmstart.h"
#include "clinic/records/kalvaroapp.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/databaselocation.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "platform/testing/fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::click;

// Engine and system words (lines without Arabic) stand on lines of their
// own, marked left to right, after the Arabic that says what they mean.
inline bool engineLinesMarked(const QString &message, int *englishLines = nullptr)
{
    // Only lines with Latin letters and no Arabic are counted. A line that mixes both scripts, or
    // holds just digits and punctuation, is passed over without a check.
    int count = 0;
    for (const QString &line : message.split(u'\n')) {
        bool arabic = false, latin = false;
        for (const QChar c : line) {
            arabic = arabic || c.script() == QChar::Script_Arabic;
            latin = latin || (c.script() == QChar::Script_Latin && c.isLetter());
        }
        if (!latin || arabic)
            continue;
        ++count;
        // U+200E is the left-to-right mark. It must stand at both ends of the line, so that
        // punctuation at the edges keeps its place inside a right-to-left message.
        if (!line.startsWith(QChar(0x200E)) || !line.endsWith(QChar(0x200E)))
            return false;
    }
    // Written only when every counted line passed; after a false result the caller's variable
    // still has its earlier value.
    if (englishLines)
        *englishLines = count;
    return true;
}

class TestLoginGate : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::KalvaroApp> m_app;
    // Exit codes in the order the program reported them. Empty means it has not asked to end; a
    // list of exactly one code also proves it ended only once.
    QList<int> m_ended;

    // Worked out again on every call, so it follows a programFolder that a test changes halfway.
    QString dbPath() const { return clinic::databaseLocation(m_t->services()); }
    void storePassword(const QString &password)
    {
        // Opening creates the database when there is none yet. The connection is local, so it is
        // gone before the program under test opens the same database.
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, dbPath()));
        QVERIFY(clinic::loginpassword::store(db, password));
    }
    void start()
    {
        // The callback stands in for quitting: it notes the code and lets the test process go on.
        m_app = std::make_unique<clinic::KalvaroApp>(m_t->services(), [this](int code) { m_ended << code; });
        m_app->start();
        QVERIFY(m_app->splash());
    }
    int loginWindows() const
    {
        int n = 0;
        // Looks through the top-level widgets of the whole application, so a second login window
        // would be counted even if m_app no longer pointed to it. Each match adds 1, everything
        // else 0.
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<clinic::FrmBas *>(w) && w->isVisible();
        return n;
    }
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        // The qualified name is needed: inside the class, plain typeInto finds this two-argument
        // member and hides the shared helper.
        platform::testing::typeInto(edit, text, platform::testing::BeforeTyping::ClearText);
    }

private slots:
    void init()
    {
        // Set before the program is built, because the splash text is compared with a date in this
        // format.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_t = std::make_unique<platform::testing::TestServices>();
        // One test object serves all tests and data rows, so codes from the previous run would
        // otherwise remain.
        m_ended.clear();
    }
    void cleanup()
    {
        // The program was built on the services and has to go before them.
        m_app.reset();
        m_t.reset();
    }

    void splashShowsTodayAndWaits()
    {
        start();
        auto *splash = m_app->splash();
        // The date is that of the test services' clock, not the machine's, which is why it can be
        // a fixed text.
        QCOMPARE(splash->findChild<QLabel *>(u"Lab3"_s)->text(), u"14/03/2026"_s);
        QCOMPARE(splash->timer()->interval(), 3500);
        QVERIFY(splash->timer()->isActive());
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        for (int i = 0; i < 4; ++i)
            QVERIFY(splash->findChild<QLabel *>(u"Label1(%1)"_s.arg(i)));
        // Showing the splash does not run the gate; it takes a click or the timer to get further.
        QVERIFY(!m_app->mainWindow());
    }

    void withoutPasswordTheMainWindowOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("timer") << u"timer"_s;
        QTest::newRow("click") << u"click"_s;
        QTest::newRow("title-caption") << u"caption"_s;
    }
    void withoutPasswordTheMainWindowOpens()
    {
        QFETCH(QString, how);
        start();
        // A QPointer becomes null when the splash is deleted, which is what the wait further down
        // looks for; a plain pointer would dangle.
        QPointer<clinic::FrmStart> splash = m_app->splash();
        // The limit of 6000 ms leaves 2500 ms beyond the timer's 3500 ms for a slow machine.
        if (how == u"timer"_s)
            QTRY_VERIFY_WITH_TIMEOUT(m_app->mainWindow(), 6000); // the real 3.5 s tick
        else if (how == u"click"_s)
            click(splash);
        else
            click(splash->findChild<QLabel *>(u"Label1(2)"_s));
        QVERIFY(m_app->mainWindow());
        QCOMPARE(m_app->mainWindow()->windowTitle(), u"Kalvaro"_s);
        QVERIFY(m_app->mainWindow()->isVisible());
        QVERIFY(!m_app->login());
        QTRY_VERIFY(!splash); // closed, timer with it
        QVERIFY(m_ended.isEmpty());
        // The empty register got its seed rows, in a file created beside the program.
        platform::Database db;
        QVERIFY(db.open(dbPath()));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM tab_person WHERE id = 1"_s).toInt(), 1);
    }

    void secondGateRunOnlyRaisesTheLogin()
    {
        storePassword(u"pw"_s);
        start();
        click(m_app->splash());
        QVERIFY(m_app->login());
        QVERIFY(m_app->login()->isVisible());
        QCOMPARE(m_app->login()->windowTitle(), u"Insert Password"_s);
        QPointer<clinic::FrmBas> first = m_app->login();
        // The splash is still there under the login, so the gate can be run again both by a click
        // and by its timer. Both must find the open login instead of making another.
        click(m_app->splash());
        m_app->RunLoginGate(); // as a timer tick does
        QCOMPARE(m_app->login(), first.data());
        QCOMPARE(loginWindows(), 1);
        QVERIFY(m_app->splash()->isVisible()); // stays under the login
        QVERIFY(!m_app->mainWindow());
    }

    void passwordIsCompared_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty-box") << u"Secret"_s << QString() << false;
        QTest::newRow("same") << u"Secret"_s << u"Secret"_s << true;
        // Case is ignored: SECRET in the store accepts secret from the keyboard.
        QTest::newRow("small-letters") << u"SECRET"_s << u"secret"_s << true;
        QTest::newRow("wrong") << u"Secret"_s << u"Secrets"_s << false;
        // Quotes and pattern characters count as ordinary text. They do not match a different
        // password, and the pattern-stored row shows that they do match themselves.
        QTest::newRow("quote-trick") << u"Secret"_s << u"' or ''='"_s << false;
        QTest::newRow("pattern-chars") << u"Secret"_s << u"%_*["_s << false;
        QTest::newRow("pattern-stored") << u"a%_*[b"_s << u"a%_*[b"_s << true;
        QTest::newRow("arabic") << u"سر"_s << u"سر"_s << true;
    }
    void passwordIsCompared()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        storePassword(stored);
        start();
        click(m_app->splash());
        // Held in a QPointer because an accepted password may delete the window, while the refused
        // case still has to ask whether it is there.
        QPointer<clinic::FrmBas> login = m_app->login();
        QVERIFY(login);
        QLineEdit *box = login->findChild<QLineEdit *>(u"TxtBas"_s);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        typeInto(box, typed);
        QTest::keyClick(box, Qt::Key_Return); // OK is the default button
        if (accepted) {
            QVERIFY(m_t->messages.shown().isEmpty());
            QVERIFY(m_app->mainWindow());
            QVERIFY(m_app->mainWindow()->isVisible());
            // Waited for, since the splash may go only once the event loop has run.
            QTRY_VERIFY(!m_app->splash());
            QVERIFY(m_ended.isEmpty());
        } else {
            QCOMPARE(m_t->messages.count(), 1);
            const Message &m = m_t->messages.last();
            QCOMPARE(m.text, u"كلمة المرور غير صحيحة"_s);
            QCOMPARE(m.title, u"PassWord"_s);
            QCOMPARE(m.icon, Message::Icon::Stop);
            QCOMPARE(m.buttons, Message::Buttons::Ok);
            QVERIFY(login && login->isVisible());
            QCOMPARE(box->text(), typed); // the typed text stays
            QVERIFY(!m_app->mainWindow());
            QVERIFY(m_ended.isEmpty());
        }
    }

    void escapeAndCloseEndTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << u"escape"_s;
        QTest::newRow("cancel") << u"cancel"_s;
        QTest::newRow("close-box") << u"close"_s;
    }
    // Three ways of giving up the login, all expected to end the program with code 0, the normal
    // end, unlike the 1 used for an unusable database.
    void escapeAndCloseEndTheProgram()
    {
        QFETCH(QString, how);
        storePassword(u"pw"_s);
        start();
        click(m_app->splash());
        auto *login = m_app->login();
        if (how == u"escape"_s)
            QTest::keyClick(login->findChild<QLineEdit *>(u"TxtBas"_s), Qt::Key_Escape);
        else if (how == u"cancel"_s)
            click(login->findChild<QPushButton *>(u"CancelButton"_s));
        else
            login->close();
        QCOMPARE(m_ended, QList<int>{0});
        QVERIFY(!m_app->mainWindow());
    }

    void oldJetFileIsConvertedOnce()
    {
        SKIP_ON_SERVER("an old Jet file is carried onto a server by the move tool, not at start");
        const QString jet = platform::testing::fixturePath(u"jet/nwind.mdb"_s);
        REQUIRE_FIXTURE(jet);
        // Put in place before the start, under the name the program will open. QFile::copy does
        // not overwrite, so this also fails if a file is already there.
        QVERIFY(QFile::copy(jet, dbPath()));
        start();
        click(m_app->splash());
        QVERIFY(m_ended.isEmpty());
        // One message only, an information that names the file under which the original was kept.
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Information);
        QVERIFY2(m_t->messages.last().text.contains(u"Kalvaro (Jet original).mdb"_s),
                 qPrintable(m_t->messages.last().text));
        QVERIFY(m_app->mainWindow());
        // The file under the program's own name is no longer in Jet format; the untouched copy
        // lies beside it and is compared byte for byte with the source.
        QVERIFY(!platform::Database::isJetFile(dbPath()));
        QFile original(m_t->file(u"Kalvaro (Jet original).mdb"_s)), source(jet);
        QVERIFY(original.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), source.readAll()); // kept untouched
        platform::Database db;
        QVERIFY(db.open(dbPath()));
        QVERIFY(db.scalar(u"SELECT count(*) FROM Customers"_s).toInt() > 0); // unknown tables kept
        QCOMPARE(db.scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 1); // then seeded
    }

    void unusableDatabaseEndsWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // A 4096-byte block with the Jet name at offset 4 and nothing else of use. The 15
        // characters replace 15 bytes, so the size does not change. It is recognised as Jet, yet
        // has no content to convert.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet-that-cannot-convert") << jet << u"Jet"_s;
        QTest::newRow("not-a-database") << QByteArray("plain text, no database\n").repeated(100)
                                        << u"ليس قاعدة بيانات"_s;
        // Empty content is the sign for the case without a file: the test then points the program
        // at a folder that does not exist.
        QTest::newRow("folder-gone") << QByteArray() << u"إنشاؤه"_s;
    }
    void unusableDatabaseEndsWithAMessage()
    {
        SKIP_ON_SERVER("a file's content");
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        if (content.isEmpty()) {
            m_t->services().programFolder = m_t->file(u"no such folder"_s);
        } else {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        start();
        click(m_app->splash());
        // Code 1 tells a failed start from a user who cancelled, which gives 0.
        QCOMPARE(m_ended, QList<int>{1});
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QVERIFY2(m_t->messages.last().text.contains(expected), qPrintable(m_t->messages.last().text));
        QVERIFY(!m_app->mainWindow());
        int english = 0;
        QVERIFY2(engineLinesMarked(m_t->messages.last().text, &english), qPrintable(m_t->messages.last().text));
        // Without this, a message that left out the engine's words would pass the marking check,
        // having no line to check.
        QVERIFY(english > 0);
        QFile f(dbPath());
        if (content.isEmpty()) {
            QVERIFY(!f.exists());
        } else {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content); // never modified or replaced
        }
    }

    // Settings that point at a server which does not answer: the message
    // says so in Arabic with the engine's words, and the program ends.
    void unreachableServerEndsWithAMessage()
    {
        // Set before start(), so the gate tries the server instead of a local file.
        platform::setServerSettings(m_t->settings, u"127.0.0.1"_s, 9, u"kalvaro"_s, u"reception"_s);
        start();
        click(m_app->splash());
        QCOMPARE(m_ended, QList<int>{1});
        QVERIFY(!m_app->mainWindow());
        QCOMPARE(m_t->messages.count(), 1);
        const Message &m = m_t->messages.last();
        QCOMPARE(m.icon, Message::Icon::Stop);
        QVERIFY2(m.text.contains(u"تعذر الاتصال بخادم قاعدة البيانات"_s), qPrintable(m.text));
        // The engine's wording differs, so either the address or the word connect, in any case, is
        // accepted as its detail.
        QVERIFY2(m.text.contains(u"127.0.0.1"_s) || m.text.contains(u"connect"_s, Qt::CaseInsensitive),
                 qPrintable(m.text)); // the engine's detail
        QVERIFY2(engineLinesMarked(m.text), qPrintable(m.text));
        // No file was made in its place.
        QVERIFY(!QFile::exists(clinic::databaseLocation(m_t->services())));
    }

    // A server database that holds another program's tables is refused and
    // left as it was.
    void foreignServerDatabaseIsRefusedUntouched()
    {
        if (!platform::testing::onServer())
            QSKIP("the server engine's case");
        {
            // Makes the database look like another program's: one table, none of the clinic's. The
            // scope drops this connection before the program starts.
            platform::Database db;
            QVERIFY(db.open(dbPath()));
            QVERIFY(db.exec(u"CREATE TABLE \"invoices\" (\"n\" integer)"_s));
        }
        start();
        click(m_app->splash());
        QCOMPARE(m_ended, QList<int>{1});
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY2(m_t->messages.last().text.contains(u"جداول برنامج آخر"_s), qPrintable(m_t->messages.last().text));
        platform::Database db;
        QVERIFY(db.open(dbPath()));
        // Still one table, so none was added before the refusal. A count that fails becomes -1 and
        // cannot pass for the expected 1.
        QCOMPARE(db.tableCount().value_or(-1), 1);
    }
};

QTEST_MAIN(TestLoginGate)
#include "tst_logingate.moc"
