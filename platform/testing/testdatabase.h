#pragma once

#include "platform/db/schema.h"

#include <QString>
#include <QTest>

namespace platform {
class Database;
class SettingsStore;
} // namespace platform

namespace platform::testing {

// The engine the database tests run on. SUITE_DB_ENGINE=postgres runs them
// on the PostgreSQL server that SUITE_PG_HOST, SUITE_PG_PORT and SUITE_PG_USER
// name (the client library's defaults for what is unset; the password from
// ~/.pgpass or PGPASSWORD); anything else, on files.
Engine testEngine();
inline bool onServer()
{
    return testEngine() == Engine::Postgres;
}

// A fresh, empty database for one test, gone with the object. On files it
// is the path `fileName` in `folder`, not created yet; on the server a
// database of its own, created now and dropped at the end.
class FreshDatabase {
public:
    explicit FreshDatabase(const QString &folder, const QString &fileName = QStringLiteral("Kalvaro.mdb"));
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase &) = delete;
    FreshDatabase &operator=(const FreshDatabase &) = delete;

    // What Database::open and the programs' open functions take.
    QString location() const { return m_location; }
    // Empty when the database is ready; else why it could not be made.
    QString failure() const { return m_failure; }
    // Points a program's [Database] settings at this database (on files:
    // nothing, the program finds its file in its folder).
    void pointSettings(SettingsStore &settings) const;

private:
    QString m_location;
    QString m_serverName;
    QString m_failure;
};

// A trigger that refuses every insert into the table whose new row meets
// the condition (over NEW."column", "" for every row), in the engine's own
// form: a store that fails, for the tests of what a window does then. The
// engine's message contains `message`. Empty when made; else the engine's text.
QString refuseInserts(Database &db, const QString &table, const QString &condition, const QString &message);

} // namespace platform::testing

// Skips the rest of the test on the server engine, with the reason: for what
// only a file can show (its bytes, its folder, the old Jet engine).
#define SKIP_ON_SERVER(reason)                                                                                         \
    do {                                                                                                               \
        if (platform::testing::onServer())                                                                             \
            QSKIP(reason);                                                                                             \
    } while (false)

// Fails the test when the fresh database could not be made.
#define QVERIFY_FRESH(fresh) QVERIFY2((fresh).failure().isEmpty(), qPrintable((fresh).failure()))
