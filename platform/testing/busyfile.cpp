/*
 * Keeps an SQLite file locked by opening a transaction on a separate, uniquely named connection.
 * BusyFile holds it until release() or destruction; TimedWriteLock does so on its own thread for a
 * set time. In both, m_holding tells whether opening the file and beginning the transaction
 * succeeded.
 */
#include "platform/testing/busyfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSemaphore>
#include <QUuid>

#include <chrono>

using namespace Qt::StringLiterals;

namespace platform::testing {

BusyFile::BusyFile(const QString &databasePath)
    : m_connection(u"busy-file-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(databasePath);
    QSqlQuery begin(db);
    m_holding = db.open() && begin.exec(u"BEGIN EXCLUSIVE"_s);
}

BusyFile::~BusyFile()
{
    release();
    QSqlDatabase::removeDatabase(m_connection);
}

void BusyFile::release()
{
    // Passing false fetches the connection without reopening it, so a second release() finds
    // nothing to roll back and just closes again.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_holding) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        m_holding = false;
    }
    db.close();
}

TimedWriteLock::TimedWriteLock(const QString &databasePath, int holdMilliseconds)
{
    QSemaphore taken;
    m_thread = std::thread([this, databasePath, holdMilliseconds, &taken] {
        const QString name = u"timed-lock-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(databasePath);
            QSqlQuery q(db);
            m_holding = db.open() && q.exec(u"BEGIN IMMEDIATE"_s);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMilliseconds);
            // m_holding is set before this, so the constructor returns with the outcome of the
            // attempt known.
            taken.release();
            if (m_holding) {
                std::this_thread::sleep_until(until);
                q.exec(u"ROLLBACK"_s);
            }
            // The query and the database handle must both be gone before removeDatabase(), hence
            // this reset and the enclosing block.
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    taken.acquire();
}

TimedWriteLock::~TimedWriteLock()
{
    m_thread.join();
}

} // namespace platform::testing
