#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// A writable file in a folder that takes no new file: the engine cannot
// write its journal, so every write would fail; opening says so instead.
class TestReadOnlyFolder : public QObject {
    Q_OBJECT

private slots:
    void refusedAtOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(u"ro"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(u"Kalvaro.mdb"_s);
        {
            platform::Database db;
            QVERIFY(db.open(path, platform::Database::Options::creating()));
            QVERIFY(db.exec(u"CREATE TABLE t (x INTEGER)"_s));
        }
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
            | QFile::WriteOther;
        const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(path, all));
        QVERIFY(QFile::setPermissions(folder, readAndEnter));
        QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
        // Root writes anywhere; the check is made as an ordinary user.
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::seteuid(65534), 0);
        platform::Database db;
        platform::DbError e;
        const bool opened = db.open(path, &e);
        db.close();
        if (root)
            QCOMPARE(::seteuid(0), 0);
        QFile::setPermissions(folder, readAndEnter | QFile::WriteOwner);
        QVERIFY(!opened);
        QCOMPARE(e.kind, platform::DbError::Kind::ReadOnly);
        QVERIFY2(e.message.contains(u"folder"_s), qPrintable(e.message));
    }
};

QTEST_GUILESS_MAIN(TestReadOnlyFolder)
#include "tst_readonlyfolder.moc"
