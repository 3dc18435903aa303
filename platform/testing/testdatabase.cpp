#include "platform/testing/testdatabase.h"

#include "platform/db/database.h"
#include "platform/forms/databaselocation.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

namespace platform::testing {

namespace {

QAtomicInt g_serial;

ServerAddress serverOf(const QString &name)
{
    ServerAddress a;
    a.host = qEnvironmentVariable("SUITE_PG_HOST");
    a.port = qEnvironmentVariableIntValue("SUITE_PG_PORT");
    a.user = qEnvironmentVariable("SUITE_PG_USER");
    a.name = name;
    return a;
}

// The server's own database, for creating and dropping the tests' ones.
bool runOnServer(const QString &sql, QString *failure)
{
    Database admin;
    DbError e;
    if (!admin.open(serverOf(u"postgres"_s), &e) || !admin.exec(sql, {}, &e)) {
        *failure = u"The test server: "_s + e.message;
        return false;
    }
    return true;
}

} // namespace

Engine testEngine()
{
    return qEnvironmentVariable("SUITE_DB_ENGINE").compare(u"postgres"_s, Qt::CaseInsensitive) == 0 ? Engine::Postgres
                                                                                                    : Engine::Sqlite;
}

FreshDatabase::FreshDatabase(const QString &folder, const QString &fileName)
{
    if (!onServer()) {
        m_location = QDir(folder).filePath(fileName);
        return;
    }
    // Unique over the processes that ctest runs at once.
    m_serverName = u"suite_%1_%2_%3"_s.arg(QCoreApplication::applicationPid())
                       .arg(g_serial.fetchAndAddRelaxed(1))
                       .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    if (runOnServer(u"CREATE DATABASE "_s + quoted(m_serverName), &m_failure))
        m_location = serverLocation(serverOf(m_serverName));
    else
        m_serverName.clear();
}

FreshDatabase::~FreshDatabase()
{
    if (m_serverName.isEmpty())
        return;
    QString failure;
    // FORCE: a connection the test left open does not keep the database.
    if (!runOnServer(u"DROP DATABASE IF EXISTS "_s + quoted(m_serverName) + u" WITH (FORCE)"_s, &failure))
        qWarning("%s", qUtf8Printable(failure));
}

void FreshDatabase::pointSettings(SettingsStore &settings) const
{
    if (m_serverName.isEmpty())
        return;
    const ServerAddress a = serverOf(m_serverName);
    setServerSettings(settings, a.host, a.port, a.name, a.user);
}

} // namespace platform::testing
