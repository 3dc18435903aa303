// The main window on a server that goes away and comes back: a restart
// goes unnoticed, a server that stays away is said once, and closing always
// works, with what was typed kept on this workstation and offered back at
// the next start. The server is a cluster of the test's own.
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/recovery.h"
#include "platform/db/database.h"
#include "platform/db/serversettings.h"
#include "platform/testing/owncluster.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::OwnCluster;

// One cluster serves all the tests, while init() gives each test a database of its own in it. The
// tests stop and start the server under an open window and look at three things: the messages
// shown, the fields on screen, and the stored name as nameOf() reads it.
class TestServerAway : public QObject {
    Q_OBJECT

private:
    // Declared before the cluster, so it is destroyed after it; the cluster's files lie in this
    // directory.
    QTemporaryDir m_dir;
    std::unique_ptr<OwnCluster> m_cluster;
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::FrmPerson> m_w;
    // Raised for each test to give the names clinic1, clinic2 and so on, so no test meets
    // another's patients.
    int m_serial = 0;
    QString m_name;

    void openWindow()
    {
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    QLineEdit *field(const QString &name) const { return platform::testing::findControl<QLineEdit>(m_w.get(), name); }
    void click(const QString &name) { platform::testing::clickControl(m_w.get(), name); }
    static void typeInto(QWidget *w, const QString &text)
    {
        platform::testing::typeInto(w, text, platform::testing::BeforeTyping::TakeFocus);
    }
    QString nameOf(int id)
    {
        platform::Database db;
        // Reports a failed connection as a text of its own. An empty result would look the same as
        // a patient without a name, which one test expects.
        if (!db.open(m_cluster->address(m_name)))
            return u"(no connection)"_s;
        return db.scalar(u"SELECT \"names\" FROM \"tab_person\" WHERE \"id\" = ?"_s, {id}).toString();
    }
    void stopServer()
    {
        QString failure;
        QVERIFY2(m_cluster->stopImmediately(&failure), qPrintable(failure));
    }
    void startServer()
    {
        QString failure;
        QVERIFY2(m_cluster->start(&failure), qPrintable(failure));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so they need no check of their
        // own.
        if (!platform::testing::onServer())
            QSKIP("a server test (SUITE_DB_ENGINE=postgres)");
        if (!OwnCluster::available())
            QSKIP("no PostgreSQL server programs on this machine");
        m_cluster = std::make_unique<OwnCluster>(m_dir.path(), u"away"_s);
        QString failure;
        QVERIFY2(m_cluster->create(&failure), qPrintable(failure));
        QVERIFY2(m_cluster->start(&failure), qPrintable(failure));
    }
    void init()
    {
        m_name = u"clinic%1"_s.arg(++m_serial);
        QString failure;
        QVERIFY2(m_cluster->run(u"CREATE DATABASE "_s + m_name, &failure), qPrintable(failure));
        m_t = std::make_unique<platform::testing::TestServices>();
        platform::setServerSettings(m_t->settings, u"127.0.0.1"_s, m_cluster->port(), m_name, u"suite"_s);
        platform::Database db;
        // Creates the tables and patients before the window exists. Seeding gives patient 1 and
        // the two additions give 2 and 3, enough for two moves to the next patient.
        QVERIFY(clinic::openClinicDatabase(db, platform::serverLocation(m_cluster->address(m_name))));
        QVERIFY(clinic::ensureRegisterSeeded(db, m_t->clock.today()));
        QVERIFY(clinic::addPatient(db, m_t->clock.today()));
        QVERIFY(clinic::addPatient(db, m_t->clock.today()));
    }
    void cleanup()
    {
        // Null when a test stopped before opening its window or had already let go of it.
        if (m_w)
            m_w->close();
        m_w.reset();
        m_t.reset();
        // For the next test, whatever this one left (a running server refuses).
        QString ignored;
        m_cluster->start(&ignored);
    }

    void restartGoesUnnoticed()
    {
        openWindow();
        // The name is only typed, not stored, when the server goes down; the move to the next
        // patient has to store it over a new connection.
        typeInto(field(u"txtname"_s), u"سعاد"_s);
        stopServer();
        startServer();
        // Cleared so that the comparison after the click sees only what the click itself caused.
        m_t->messages.clear();
        click(u"CmdTol(2)"_s); // next patient
        QCOMPARE(m_t->messages.texts(), QStringList());
        QCOMPARE(field(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(nameOf(1), u"سعاد"_s);
        // And an idle window's next move.
        stopServer();
        startServer();
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.texts(), QStringList());
        QCOMPARE(field(u"TxtNum"_s)->text(), u"3"_s);
    }

    void serverAwaySaysSoOnceAndKeepsTheTyping()
    {
        openWindow();
        typeInto(field(u"txtname"_s), u"سعاد"_s);
        stopServer();
        m_t->messages.clear();
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        const QString text = m_t->messages.last().text;
        // The message must name the server in use and not the local database file, which plays no
        // part here.
        QVERIFY2(text.contains(u"127.0.0.1"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"Kalvaro.mdb"_s), qPrintable(text));
        // The move is refused as a whole: the window stays on patient 1 with the typed name, so
        // the same click can store it later.
        QCOMPARE(field(u"TxtNum"_s)->text(), u"1"_s);
        QCOMPARE(field(u"txtname"_s)->text(), u"سعاد"_s);
        startServer();
        m_t->messages.clear();
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.texts(), QStringList());
        QCOMPARE(nameOf(1), u"سعاد"_s);
    }

    void closingWithTheServerAwayKeepsTheTypingForTheNextStart()
    {
        openWindow();
        // Moves on first, so that the kept typing belongs to patient 2 and would be noticed if it
        // came back to the first record.
        click(u"CmdTol(2)"_s);
        QCOMPARE(field(u"TxtNum"_s)->text(), u"2"_s);
        typeInto(field(u"txtname"_s), u"ليلى"_s);
        stopServer();
        m_t->messages.clear();
        // close() must return true although nothing could be stored; the single message does not
        // hold the window open.
        QVERIFY(m_w->close());
        QCOMPARE(m_t->messages.count(), 1);
        const QString kept = clinic::recoveryFilePath(m_t->folder());
        QVERIFY(QFile::exists(kept));
        // The file holds patient data, so the read permissions of group and others must both be
        // off.
        QCOMPARE(QFile::permissions(kept) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        m_w.reset();

        startServer();
        // The server is back but knows nothing of the name yet; until the next start it exists
        // only in the kept file.
        QCOMPARE(nameOf(2), QString());
        m_t->messages.clear();
        // Queued before the window opens, because the question comes while the register is being
        // opened.
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        openWindow();
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().buttons, Message::Buttons::YesNo);
        QVERIFY2(m_t->messages.last().text.contains(u"2"_s), qPrintable(m_t->messages.last().text));
        QCOMPARE(nameOf(2), u"ليلى"_s);
        // Once the name is stored the file is removed, so the same typing is not offered again.
        QVERIFY(!QFile::exists(kept));
    }
};

QTEST_MAIN(TestServerAway)
#include "tst_serveraway.moc"
