/*
 * Writes through the settings store into a temporary configuration folder, then reads the
 * permission bits of the resulting file after a first and a second write.
 */
#include "platform/forms/qtservices.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The settings file may hold the register's database key: no other local
// user may read it.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to be set before the first QSettings exists, since Qt takes the user's configuration
        // folder from it. It keeps the test away from real settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
    }
    void readableByItsOwnerOnly()
    {
        platform::QtSettingsStore store(u"Ruvelle"_s);
        store.setValue(u"Database"_s, u"DatabasePassword"_s, u"my own key"_s);
        QCOMPARE(store.value(u"Database"_s, u"DatabasePassword"_s), u"my own key"_s);
        // Built with the store's organisation and application names only to learn the path of its
        // file.
        const QString file
            = QSettings(QSettings::NativeFormat, QSettings::UserScope, u"PracticeSuite"_s, u"Ruvelle"_s).fileName();
        QVERIFY2(file.startsWith(m_home.path()), qPrintable(file));
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // Masks out the owner's bits: owner read and write alone leaves nothing, while any group
        // or other bit fails.
        QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(file).testFlag(QFile::ReadOwner));
        // A later write keeps it so.
        store.setValue(u"Backups"_s, u"Folder"_s, u"/tmp"_s);
        QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
