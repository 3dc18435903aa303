/*
 * Starts Kalvaro, Pelmora and Ruvelle inside the test process on damaged Jet files, and checks
 * that each start is refused with one message while the file and its folder stay as they were.
 * init gives every test a new TestServices, whose folder holds the file and whose message list
 * records what the user would see. The file has to lie under the program's own name before the app
 * object starts. A last test gives Ruvelle a sound Jet file and looks at the first message of the
 * conversion.
 */
#include "clinic/records/frmstart.h"
#include "clinic/records/kalvaroapp.h"
#include "clinic/store/clinicdatabase.h"
#include "dental/pelmora.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/testservices.h"
#include "register/shell/registerstore.h"
#include "register/shell/ruvelleapp.h"
#include "platform/testing/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::fileBytes;

class TestDamagedStart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedWithMessage_data();
    void refusedWithMessage();
    // A slot added ahead of this one that opens a register would take away the condition tested
    // here, since all slots share one process.
    void ruvelleConvertsBeforeAnyRegisterIsOpen();

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    // The programs' end handlers write their exit codes here, so a program that wants to end does
    // not take the test process with it.
    QList<int> m_ended;
};

void TestDamagedStart::init()
{
    m_t = std::make_unique<platform::testing::TestServices>();
    m_ended.clear();
}

void TestDamagedStart::cleanup()
{
    // Runs after a failed check too, so no services or messages reach the next row.
    m_t.reset();
}

void TestDamagedStart::refusedWithMessage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("fixture");
    // Three programs by two files give six rows, named like "Kalvaro/crashes-reader".
    for (const QString &program : {u"Kalvaro"_s, u"Pelmora"_s, u"Ruvelle"_s}) {
        for (const QString &fixture : {u"crashes-reader"_s, u"loses-tables"_s})
            QTest::newRow(qPrintable(program + u'/' + fixture)) << program << fixture;
    }
}

void TestDamagedStart::refusedWithMessage()
{
    QFETCH(QString, program);
    QFETCH(QString, fixture);
    const QString source = platform::testing::fixturePath(u"jet/damaged/"_s + fixture + u".mdb"_s);
    REQUIRE_FIXTURE(source);
    const QString path = program == u"Kalvaro"_s ? clinic::databasePath(m_t->folder())
        : program == u"Ruvelle"_s                ? ruvelle::databasePath(m_t->folder())
                                                 : m_t->file(u"Pelmora.mdb"_s);
    QVERIFY(QFile::copy(source, path));
    const QByteArray before = fileBytes(path);

    bool started = true;
    // Kalvaro goes on only after a click on its splash window, so its result is read from whether
    // a main window came up. The other two report it from start().
    if (program == u"Kalvaro"_s) {
        clinic::KalvaroApp app(m_t->services(), [this](int code) { m_ended << code; });
        app.start();
        QVERIFY(app.splash());
        QTest::mouseClick(app.splash(), Qt::LeftButton, {}, app.splash()->rect().center());
        started = app.mainWindow() != nullptr;
    } else if (program == u"Pelmora"_s) {
        dental::Pelmora app(m_t->services());
        app.setEndHandler([this](int code) { m_ended << code; });
        started = app.start();
    } else {
        ruvelle::RuvelleApp app(m_t->services(), [this](int code) { m_ended << code; });
        started = app.start();
    }
    QVERIFY(!started);
    QCOMPARE(m_t->messages.count(), 1);
    const Message &m = m_t->messages.last();
    QCOMPARE(m.icon, Message::Icon::Stop);
    QVERIFY2(m.text.contains(u"الملف القديم تالف ولا يمكن قراءته"_s), qPrintable(m.text));
    QVERIFY2(m.text.contains(u"بقي الملف كما هو"_s), qPrintable(m.text));
    QCOMPARE(fileBytes(path), before);
    // Hidden and system files are listed too, so a journal or half-made copy left beside the file
    // fails the test.
    QCOMPARE(QDir(m_t->folder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(path).fileName()});
}

void TestDamagedStart::ruvelleConvertsBeforeAnyRegisterIsOpen()
{
    // The encrypting driver must be there for the conversion, which runs
    // before the first register of the process is opened.
    const QString source = platform::testing::fixturePath(u"jet/nwind.mdb"_s);
    REQUIRE_FIXTURE(source);
    QVERIFY(QFile::copy(source, ruvelle::databasePath(m_t->folder())));
    ruvelle::RuvelleApp app(m_t->services(), [this](int code) { m_ended << code; });
    app.start();
    QVERIFY(m_t->messages.count() >= 1);
    // The first message, not the last: the start may go on after the conversion and show more.
    const Message m = m_t->messages.shown().first();
    QVERIFY2(m.text.contains(u"Data (Jet original).mdb"_s), qPrintable(m.text));
    QCOMPARE(m.icon, Message::Icon::Information);
}

QTEST_MAIN(TestDamagedStart)
#include "tst_damagedstart.moc"
