/*
 * Drives PostgreSQL's command-line programs to give a test a private server it may crash or
 * promote. Either create or createStandbyOf comes first: it picks the port, makes the folder and
 * fills the data directory; then start brings the server up, and run or address reach it. The
 * programs go through asOwner, which switches to the nobody user when the test is root and puts a
 * failed program's output in *failure.
 */
#include "platform/testing/owncluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform::testing {

namespace {

const QString kBin = u"/usr/lib/postgresql/15/bin/"_s;

} // namespace

int freeLoopbackPort()
{
    // Binding to port 0 makes the kernel pick an unused port, and getsockname reads back which;
    // the result is 0 when a step fails. The socket is closed before returning so that the server
    // can bind the port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

namespace {

// The owner of the cluster's files: root may not run the server.
bool giveToOwner(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    const passwd *nobody = ::getpwnam("nobody");
    return nobody && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

} // namespace

OwnCluster::OwnCluster(const QString &folder, const QString &name)
    : m_dir(QDir(folder).filePath(name)), m_data(QDir(folder).filePath(name + u"/data"_s))
{
    // The unprivileged owner goes through the test's folder to its own.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

OwnCluster::~OwnCluster()
{
    // A postmaster.pid left in the data directory marks a server not yet shut down, which must
    // stop before its files are deleted.
    if (m_made && QFileInfo::exists(m_data + u"/postmaster.pid"_s)) {
        QString ignored;
        stopImmediately(&ignored);
    }
    if (m_made)
        QDir(m_dir).removeRecursively();
}

bool OwnCluster::available()
{
    return QFileInfo(kBin + u"initdb"_s).isExecutable() && QFileInfo(kBin + u"pg_ctl"_s).isExecutable();
}

bool OwnCluster::asOwner(const QString &program, const QStringList &args, QString *failure, int timeoutMs) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The owner may lack access to the test's current directory, so its programs run in the
    // cluster's folder, which must exist by then.
    p.setWorkingDirectory(m_dir);
    if (::geteuid() == 0)
        p.start(u"runuser"_s, QStringList{u"-u"_s, u"nobody"_s, u"--"_s, kBin + program} + args);
    else
        p.start(kBin + program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The wait also fails when the program cannot start or exits badly; only after a timeout
        // is there still a process to kill.
        if (p.state() != QProcess::NotRunning)
            p.kill();
        *failure = program + u": "_s + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

bool OwnCluster::writeSettings(const QStringList &lines, QString *failure) const
{
    // Appending is enough because PostgreSQL keeps the last of several lines for one setting, so
    // these win over the ones already in the file.
    QFile conf(m_data + u"/postgresql.conf"_s);
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        *failure = u"cannot write "_s + conf.fileName();
        return false;
    }
    conf.write((u"\n"_s + lines.join(u'\n') + u'\n').toUtf8());
    return true;
}

bool OwnCluster::create(QString *failure)
{
    m_port = freeLoopbackPort();
    if (!QDir().mkpath(m_dir) || !giveToOwner(m_dir)) {
        *failure = u"cannot make "_s + m_dir;
        return false;
    }
    // Set before initdb runs, so that the destructor also removes a cluster left half made.
    m_made = true;
    if (!asOwner(u"initdb"_s,
                 {u"-D"_s, m_data, u"-U"_s, u"suite"_s, u"--auth=trust"_s, u"-E"_s, u"UTF8"_s, u"--locale=C"_s},
                 failure))
        return false;
    // initdb's own rules let 127.0.0.1 in for replication too.
    return writeSettings({u"listen_addresses = '127.0.0.1'"_s, u"port = %1"_s.arg(m_port),
                          u"unix_socket_directories = '%1'"_s.arg(m_dir), u"max_connections = 50"_s,
                          u"wal_level = replica"_s, u"max_wal_senders = 5"_s, u"fsync = off"_s},
                         failure);
}

bool OwnCluster::createStandbyOf(const OwnCluster &primary, const QString &standbyName, QString *failure)
{
    m_port = freeLoopbackPort();
    if (!QDir().mkpath(m_dir) || !giveToOwner(m_dir)) {
        *failure = u"cannot make "_s + m_dir;
        return false;
    }
    m_made = true;
    const QString conninfo
        = u"host=127.0.0.1 port=%1 user=suite application_name=%2"_s.arg(primary.port()).arg(standbyName);
    // -X stream fetches the write-ahead log alongside the files, so the copy is complete in
    // itself, and -R marks it as a standby.
    if (!asOwner(u"pg_basebackup"_s, {u"-d"_s, conninfo, u"-D"_s, m_data, u"-R"_s, u"-X"_s, u"stream"_s}, failure))
        return false;
    // The copied postgresql.conf still names the primary's port and socket folder, so both are
    // overridden here.
    return writeSettings({u"port = %1"_s.arg(m_port), u"unix_socket_directories = '%1'"_s.arg(m_dir),
                          u"primary_conninfo = '%1'"_s.arg(conninfo)},
                         failure);
}

bool OwnCluster::start(QString *failure)
{
    // -w waits until the server is ready for connections; -l sends its output to a file instead of
    // the pipe that asOwner reads.
    return asOwner(u"pg_ctl"_s, {u"-D"_s, m_data, u"-l"_s, m_dir + u"/server.log"_s, u"-w"_s, u"start"_s}, failure);
}

bool OwnCluster::stopImmediately(QString *failure)
{
    return asOwner(u"pg_ctl"_s, {u"-D"_s, m_data, u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s}, failure);
}

bool OwnCluster::promote(QString *failure)
{
    return asOwner(u"pg_ctl"_s, {u"-D"_s, m_data, u"-w"_s, u"promote"_s}, failure);
}

bool OwnCluster::run(const QString &sql, QString *failure) const
{
    Database db;
    DbError e;
    if (!db.open(address(u"postgres"_s), &e) || !db.exec(sql, {}, &e)) {
        *failure = e.message;
        return false;
    }
    return true;
}

ServerAddress OwnCluster::address(const QString &database) const
{
    ServerAddress a;
    a.host = u"127.0.0.1"_s;
    a.port = m_port;
    a.user = u"suite"_s;
    a.name = database;
    return a;
}

} // namespace platform::testing
