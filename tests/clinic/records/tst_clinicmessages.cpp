// What the clinic's database messages say: on a server, the server by name
// and never the file; the engine's own (English) text only as a detail line.
#include "clinic/records/clinicmessages.h"
#include "platform/db/dberror.h"
#include "platform/db/serversettings.h"
#include "platform/testing/testservices.h"

#include <QTest>

using namespace Qt::StringLiterals;
using platform::DbError;

// Each test builds its own TestServices, shows one error through clinic::showStoreError or
// clinic::showReadError, and reads the text back from the recorded messages. The settings alone
// decide which wording is expected: with server settings both host names must appear, with the
// settings emptied the file name must.
class TestClinicMessages : public QObject {
    Q_OBJECT

private slots:
    void serverMessagesNameTheServer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("storing");
        QTest::addColumn<QString>("says");
        // The kind travels as an int and is cast back when the error is made. A lost link expects
        // the same words for storing and reading, while Other expects words that depend on the
        // action.
        QTest::newRow("store-link-lost") << int(DbError::Kind::ServerUnreachable) << true << u"انقطع الاتصال"_s;
        QTest::newRow("store-timed-out") << int(DbError::Kind::TimedOut) << true << u"لم يرد"_s;
        QTest::newRow("store-refused") << int(DbError::Kind::Other) << true << u"تعذر حفظ التغيير"_s;
        QTest::newRow("read-link-lost") << int(DbError::Kind::ServerUnreachable) << false << u"انقطع الاتصال"_s;
        QTest::newRow("read-refused") << int(DbError::Kind::Other) << false << u"تعذرت قراءة السجلات"_s;
    }
    void serverMessagesNameTheServer()
    {
        QFETCH(int, kind);
        QFETCH(bool, storing);
        QFETCH(QString, says);
        platform::testing::TestServices t;
        // The host setting is a comma-separated list of two, and the checks below want both names
        // in the text.
        platform::setServerSettings(t.settings, u"clinic-db1,clinic-db2"_s, 5432, u"kalvaro"_s, u"reception"_s);
        const DbError e = DbError::make(DbError::Kind(kind), u"server closed the connection unexpectedly"_s);
        if (storing)
            clinic::showStoreError(t.services(), e);
        else
            clinic::showReadError(t.services(), e);
        QCOMPARE(t.messages.count(), 1);
        const QString text = t.messages.last().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(u"clinic-db1"_s) && text.contains(u"clinic-db2"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"Kalvaro.mdb"_s) && !text.contains(u"الملف"_s), qPrintable(text));
        // The engine's text is a line of its own, after the Arabic, marked left to right.
        const QString engineLine = QChar(0x200E) + e.message + QChar(0x200E);
        QVERIFY2(text.endsWith(u'\n' + engineLine), qPrintable(text));
        // A count of one shows that the engine's words are not also woven into the Arabic sentence
        // above their own line.
        QCOMPARE(text.count(u"server closed"_s), 1);
    }

    void fileMessagesNameTheFile()
    {
        platform::testing::TestServices t;
        // With no settings left there is no server to name, so the same function has to fall back
        // to the file.
        t.settings.values.clear();
        clinic::showStoreError(t.services(), DbError::make(DbError::Kind::Busy, u"database is locked"_s, u"5"_s));
        QVERIFY2(t.messages.last().text.contains(u"Kalvaro.mdb"_s), qPrintable(t.messages.last().text));
    }
};

// QTEST_MAIN makes the application object and runs the private slots. The moc include below is
// needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestClinicMessages)
#include "tst_clinicmessages.moc"
