#include "platform/testing/busyfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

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
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (m_holding) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        m_holding = false;
    }
    db.close();
}

} // namespace platform::testing
