// Opening cost (key derivation) and bulk speed of the encrypted driver.
#include "platform/db/cipher/ciphersqldriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The driver name must be known to QtSql before addDatabase asks for it below.
    platform::registerCipherDriver();
    QTemporaryDir dir;
    QTextStream out(stdout);
    const QString file = dir.filePath(u"bench.db"_s);
    const int rows = 100000;
    {
        // The block ends the life of the connection handle and its three queries. removeDatabase
        // after it needs that, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(platform::CipherDriverName, u"w"_s);
        db.setDatabaseName(file);
        db.setPassword(u"velquard"_s);
        QElapsedTimer t;
        t.start();
        if (!db.open()) {
            out << db.lastError().text() << Qt::endl;
            return 1;
        }
        out << "open (new file): " << t.elapsed() << " ms" << Qt::endl;
        QSqlQuery q(db);
        q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)"_s);
        t.restart();
        // One transaction around the loop means one commit for 100000 rows instead of one for each
        // insert.
        db.transaction();
        q.prepare(u"INSERT INTO t (name, n) VALUES (?, ?)"_s);
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(u"مريض رقم %1"_s.arg(i));
            q.addBindValue(i);
            q.exec();
        }
        db.commit();
        out << rows << " prepared inserts in one transaction: " << t.elapsed() << " ms" << Qt::endl;
        t.restart();
        QSqlQuery r(db);
        // Forward only lets the driver drop rows once they are passed; it has to be set before
        // exec.
        r.setForwardOnly(true);
        r.exec(u"SELECT id, name, n FROM t"_s);
        int count = 0;
        // Reads the third column of each row. The stored numbers run from 0 to 99999, so each row
        // read adds one to the count.
        while (r.next())
            count += r.value(2).toInt() >= 0;
        out << count << " rows read forward only: " << t.elapsed() << " ms" << Qt::endl;
        t.restart();
        QSqlQuery s(db);
        s.exec(u"SELECT id, name, n FROM t"_s);
        // This query is not forward only, so reaching the last row means fetching the rows before
        // it and keeping them reachable.
        s.last();
        out << "all rows cached for seeking: " << t.elapsed() << " ms" << Qt::endl;
    }
    QSqlDatabase::removeDatabase(u"w"_s);
    // Each round makes and removes its own connection. The time is taken before the handle closes,
    // so closing is not counted.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(platform::CipherDriverName, u"o"_s);
            db.setDatabaseName(file);
            db.setPassword(u"velquard"_s);
            if (!db.open())
                return 1;
            out << "open existing file: " << t.elapsed() << " ms" << Qt::endl;
        }
        QSqlDatabase::removeDatabase(u"o"_s);
    }
    {
        QElapsedTimer t;
        t.start();
        QString error;
        const bool ok = platform::cipherVerify(file, u"velquard"_s, &error);
        out << "verify " << (ok ? "ok" : "failed") << ": " << t.elapsed() << " ms" << Qt::endl;
    }
    return 0;
}
