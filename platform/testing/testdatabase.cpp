/*
 * Gives each test an empty database on the engine that the environment selects. On files,
 * FreshDatabase only works out a path; on the server it creates a uniquely named database through
 * the server's postgres database, adds the helper functions, and drops it in the destructor. A
 * non-empty m_serverName means that a server database exists, and both the destructor and
 * pointSettings go by it.
 */
#include "platform/testing/testdatabase.h"

#include "platform/db/database.h"
#include "platform/db/serversettings.h"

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
    // An unset or non-numeric port reads as 0.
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

namespace {

// The few SQLite functions that the tests' own checking statements use,
// given to a test database on the server (never to a register).
const QStringList kServerShims{
    u"CREATE FUNCTION suite_joined(acc text, v anyelement, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$$ SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v::text ELSE acc || sep || v::text END $$"_s,
    u"CREATE FUNCTION suite_joined(acc text, v anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS "
    "$$ SELECT suite_joined(acc, v, ',') $$"_s,
    u"CREATE AGGREGATE group_concat(anyelement, text) (SFUNC = suite_joined, STYPE = text)"_s,
    u"CREATE AGGREGATE group_concat(anyelement) (SFUNC = suite_joined, STYPE = text)"_s,
};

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
    if (!runOnServer(u"CREATE DATABASE "_s + quoted(m_serverName), &m_failure)) {
        // Nothing was created, so the destructor must find nothing to drop. The later failures
        // keep the name, because by then the database exists.
        m_serverName.clear();
        return;
    }
    m_location = serverLocation(serverOf(m_serverName));
    Database db;
    DbError e;
    if (!db.open(m_location, &e)) {
        m_failure = e.message;
        return;
    }
    // The order matters: the two-argument suite_joined calls the three-argument one, and the
    // aggregates need both. The state starts as NULL and NULL values are passed over, so 'a',
    // NULL, 'b' gives 'a', then 'a', then 'a,b'.
    for (const QString &statement : kServerShims) {
        if (!db.exec(statement, {}, &e)) {
            m_failure = u"The test database's functions: "_s + e.message;
            return;
        }
    }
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

QString refuseInserts(Database &db, const QString &table, const QString &condition, const QString &message)
{
    QString literal = message;
    // Doubling the quotes keeps the message inside its SQL literal: can't becomes can''t.
    literal.replace(u'\'', u"''"_s);
    QStringList statements;
    if (db.isServer()) {
        // A PostgreSQL trigger can only call a function, so that is created first. Function names
        // are shared across the schema while trigger names belong to their table, so only the
        // function's name carries the table's.
        const QString function = quoted(u"refuse_"_s + table);
        statements << u"CREATE FUNCTION "_s + function
                + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "RAISE EXCEPTION '"_s
                + literal + u"'; END $$"_s
                   << u"CREATE TRIGGER refuse BEFORE INSERT ON "_s + quoted(table) + u" FOR EACH ROW "_s
                + (condition.isEmpty() ? QString() : u"WHEN ("_s + condition + u") "_s) + u"EXECUTE FUNCTION "_s
                + function + u"()"_s;
    } else {
        // SQLite takes the body in the trigger itself and needs no parentheses around the
        // condition. RAISE(ABORT) undoes the failing insert and reports the message.
        statements << u"CREATE TRIGGER refuse BEFORE INSERT ON "_s + quoted(table)
                + (condition.isEmpty() ? QString() : u" WHEN "_s + condition) + u" BEGIN SELECT RAISE(ABORT, '"_s
                + literal + u"'); END"_s;
    }
    for (const QString &statement : std::as_const(statements)) {
        DbError e;
        // An empty result means success, so a failure without a text still needs a word of its
        // own.
        if (!db.exec(statement, {}, &e))
            return e.message.isEmpty() ? u"refused"_s : e.message;
    }
    return {};
}

void FreshDatabase::pointSettings(SettingsStore &settings) const
{
    if (m_serverName.isEmpty())
        return;
    const ServerAddress a = serverOf(m_serverName);
    setServerSettings(settings, a.host, a.port, a.name, a.user);
}

} // namespace platform::testing
