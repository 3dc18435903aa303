/*
 * Runs the folder choice against real directories, each row in its own temporary tree with the
 * program in prefix/bin and the user data in home/data. The first test builds the state that a row
 * describes, asks for the folder, then compares the origin, the path and what is on disk
 * afterwards. The second looks only at path strings under a made-up prefix, so it touches no
 * files.
 */
#include "platform/forms/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::DataFolderOrigin;

// Where the data file lives: beside a program run from its build tree or
// from a portable folder, in the user's data folder once installed, in the
// folder of the setting whenever one is set; and nothing is moved.
class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void choosesTheFolder_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("fileBeside");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<DataFolderOrigin>("origin");
        QTest::addColumn<QString>("folder"); // under the scratch root

        QTest::newRow("build tree") << false << false << QString() << DataFolderOrigin::BuildTree << u"prefix/bin"_s;
        QTest::newRow("build tree with its file")
            << false << true << QString() << DataFolderOrigin::BesideProgram << u"prefix/bin"_s;
        // The file beside the program outranks the installation marker: with both present the
        // origin is BesideProgram, not UserData.
        QTest::newRow("portable file in an installation")
            << true << true << QString() << DataFolderOrigin::BesideProgram << u"prefix/bin"_s;
        QTest::newRow("installed") << true << false << QString() << DataFolderOrigin::UserData << u"home/data"_s;
        QTest::newRow("blank setting is no setting")
            << true << false << u"   "_s << DataFolderOrigin::UserData << u"home/data"_s;
        QTest::newRow("setting over an installation")
            << true << false << u"chosen/deep"_s << DataFolderOrigin::Setting << u"chosen/deep"_s;
        QTest::newRow("setting over a portable file")
            << true << true << u"chosen/deep"_s << DataFolderOrigin::Setting << u"chosen/deep"_s;
        QTest::newRow("setting over the build tree")
            << false << false << u"chosen"_s << DataFolderOrigin::Setting << u"chosen"_s;
    }

    void choosesTheFolder()
    {
        QFETCH(bool, installed);
        QFETCH(bool, fileBeside);
        QFETCH(QString, setting);
        QFETCH(DataFolderOrigin, origin);
        QFETCH(QString, folder);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath(u"prefix/bin"_s);
        QVERIFY(QDir().mkpath(program));
        if (installed) {
            const QString marker = platform::installMarkerPath(program);
            // The marker must fall under the scratch prefix before anything is created, or the
            // lines below would write outside the temporary tree.
            QVERIFY(marker.startsWith(root.filePath(u"prefix/"_s)));
            QVERIFY(QDir().mkpath(QFileInfo(marker).path()));
            QFile f(marker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString beside = QDir(program).filePath(u"Kalvaro.mdb"_s);
        if (fileBeside) {
            QFile f(beside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old register");
        }
        QCOMPARE(platform::isInstalled(program), installed);
        // A blank setting is passed on as it stands. Joined to the root it would become a real
        // path, and the row would no longer test blankness.
        const QString settingPath = setting.trimmed().isEmpty() ? setting : root.filePath(setting);

        const platform::DataFolder chosen
            = platform::chooseDataFolder(program, u"Kalvaro.mdb"_s, settingPath, root.filePath(u"home/data"_s));

        QCOMPARE(chosen.origin, origin);
        QCOMPARE(chosen.path, root.filePath(folder));
        // The test never makes home/data or chosen/deep, so the call must have created the folder,
        // missing parents included.
        QVERIFY(QFileInfo(chosen.path).isDir());
        // The user data folder is made only when it is used.
        QCOMPARE(QFileInfo::exists(root.filePath(u"home/data"_s)), origin == DataFolderOrigin::UserData);
        // A file beside the program stays where it is, untouched, and none
        // appears in the chosen folder.
        QCOMPARE(QFileInfo::exists(beside), fileBeside);
        // Comparing the content also catches a file that was emptied or rewritten in place, which
        // the existence check would miss.
        if (fileBeside) {
            QFile f(beside);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("old register"));
        }
        // The program's own folder may hold the data file, so only a folder elsewhere must be
        // empty.
        if (chosen.path != program)
            QVERIFY(QDir(chosen.path).isEmpty());
    }

    void theLibraryFolderLiesInTheInstallation()
    {
        const QString program = u"/opt/suite/bin"_s;
        const QString libraries = platform::suiteLibraryFolder(program);
        // The prefix is the parent of the program folder. The closing slash matters: without it a
        // sibling such as /opt/suite2 would pass too.
        QVERIFY(libraries.startsWith(u"/opt/suite/"_s));
        QVERIFY(libraries.endsWith(u"/practice-suite"_s));
        QVERIFY(platform::installMarkerPath(program).startsWith(u"/opt/suite/"_s));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
