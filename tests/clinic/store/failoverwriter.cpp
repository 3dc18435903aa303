// The workstation of the failover test (tst_failover): adds patients to the
// register it is given, one after another, as fast as the server takes
// them, and says on stdout what it was told:
//   stored N      the server acknowledged patient N (with its visit and sheet row)
//   failed TEXT   the addition failed; it tries again
// It stops when a line arrives on stdin, or after two minutes.

#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: failoverwriter LOCATION\n";
        return 2;
    }
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, args.at(1), &e)) {
        QTextStream(stderr) << "open: " << e.message << '\n';
        return 1;
    }
    out << "ready\n";
    out.flush();
    QElapsedTimer running;
    running.start();
    const QDate today(2026, 12, 21);
    while (running.elapsed() < 120000) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) > 0)
            break;
        if (const auto person = clinic::addPatient(db, today, &e)) {
            out << "stored " << *person << '\n';
        } else {
            out << "failed " << e.message.simplified() << '\n';
            QThread::msleep(100);
        }
        out.flush();
    }
    return 0;
}
