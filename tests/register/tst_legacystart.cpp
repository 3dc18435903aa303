#include "platform/db/database.h"
#include "platform/testing/testservices.h"
#include "register/shell/frmpassword.h"
#include "register/shell/registerstore.h"
#include "register/shell/ruvelleapp.h"
#include "platform/testing/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// An old register found at start is converted by the program's own start-up.
// This executable runs nothing before it: the encrypted driver must be made
// available by the start-up itself, not by the test.
class TestLegacyStart : public QObject {
    Q_OBJECT
private slots:
    void jetDataMdbIsConvertedAtStart()
    {
        const QString jet = platform::testing::fixturePath(u"jet/DateTestDatabase.mdb"_s);
        REQUIRE_FIXTURE(jet);
        platform::testing::TestServices t;
        const QString data = ruvelle::databasePath(t.folder());
        QVERIFY(QFile::copy(jet, data));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner);

        QList<int> ended;
        ruvelle::RuvelleApp app(t.services(), [&ended](int code) { ended << code; });
        const bool started = app.start();
        QVERIFY2(started, qPrintable(t.messages.texts().join(u'\n')));
        QVERIFY(ended.isEmpty());
        QVERIFY(app.login() && app.login()->isVisible());
        QVERIFY(!platform::Database::isJetFile(data));
        QVERIFY(QFile::exists(QDir(t.folder()).filePath(u"Data (Jet original).mdb"_s)));
        for (const QString &text : t.messages.texts())
            QVERIFY2(!text.contains(u"QSQLCIPHER"_s), qPrintable(text));
        app.session().db.close();
        platform::Database db;
        QVERIFY(ruvelle::openRegisterDatabase(db, data, ruvelle::databasePassword(t.settings), false));
    }
};

QTEST_MAIN(TestLegacyStart)
#include "tst_legacystart.moc"
