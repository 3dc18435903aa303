#include "platform/db/database.h"
#include "platform/db/namefold.h"

#include "platform/db/history.h"
#include "platform/db/jet/jetreader.h"
#include "platform/db/sqldialect.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QScopeGuard>
#include <QUrl>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/db/historyfunctions.h"

namespace {

// The system SQLite's calls, from the library Qt's driver has loaded.
struct SystemApi {
    static inline decltype(&sqlite3_user_data) user_data = nullptr;
    static inline decltype(&sqlite3_result_text) result_text = nullptr;
    static inline decltype(&sqlite3_result_int) result_int = nullptr;
    static inline decltype(&sqlite3_value_int) value_int = nullptr;
    static inline decltype(&sqlite3_create_function_v2) create_function_v2 = nullptr;

    static bool load()
    {
        static const bool loaded = [] {
            void *lib = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return false;
            const auto find = [lib](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
                return fn != nullptr;
            };
            return find(user_data, "sqlite3_user_data") && find(result_text, "sqlite3_result_text")
                && find(result_int, "sqlite3_result_int") && find(value_int, "sqlite3_value_int")
                && find(create_function_v2, "sqlite3_create_function_v2");
        }();
        return loaded;
    }
};

} // namespace

using namespace Qt::StringLiterals;

namespace platform {

namespace {

QAtomicInt g_connectionSerial;

constexpr qsizetype kStatementLimit = 200;

// CREATE, ALTER, DROP and the like change what a table's columns are.
bool changesSchema(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const QStringView word : {u"CREATE", u"ALTER", u"DROP", u"ROLLBACK"})
        if (s.startsWith(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// What the server's PREPARE takes.
bool preparable(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const QStringView word : {u"SELECT", u"INSERT", u"UPDATE", u"DELETE", u"WITH", u"VALUES"})
        if (s.startsWith(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// A statement that only reads: after a lost link it is simply asked again.
bool onlyReads(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    return s.startsWith(u"SELECT", Qt::CaseInsensitive) && !sql.contains(u"FOR UPDATE"_s, Qt::CaseInsensitive);
}

PGconn *clientHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

bool bindAndExec(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &p : params)
        q.addBindValue(p);
    return q.exec();
}

} // namespace

QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

QString serverLocation(const ServerAddress &address)
{
    if (address.host.contains(u',') || address.ports.contains(u',')) {
        // The client library's form for several hosts: host:port,host:port.
        const QStringList hosts = address.host.split(u',', Qt::SkipEmptyParts);
        const QStringList ports = address.ports.split(u',', Qt::SkipEmptyParts);
        QStringList authority;
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            QString one = hosts.at(i).trimmed();
            const QString port = i < ports.size() ? ports.at(i).trimmed()
                : address.port > 0                ? QString::number(address.port)
                                                  : QString();
            if (!port.isEmpty())
                one += u':' + port;
            authority << one;
        }
        QString location = u"postgresql://"_s;
        if (!address.user.isEmpty())
            location += QString::fromLatin1(QUrl::toPercentEncoding(address.user)) + u'@';
        return location + authority.join(u',') + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(address.name));
    }
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setHost(address.host.isEmpty() ? u"localhost"_s : address.host);
    if (address.port > 0)
        url.setPort(address.port);
    if (!address.user.isEmpty())
        url.setUserName(address.user);
    url.setPath(u'/' + address.name);
    return url.toString();
}

std::optional<ServerAddress> serverAddress(const QString &location)
{
    if (!location.startsWith(u"postgresql://"_s, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = location.mid(13);
    const qsizetype slash = rest.indexOf(u'/');
    const qsizetype at = rest.lastIndexOf(u'@', slash < 0 ? -1 : slash);
    const QString authority = rest.mid(at + 1, slash < 0 ? -1 : slash - at - 1);
    if (authority.contains(u',')) {
        ServerAddress a;
        if (at >= 0)
            a.user = QUrl::fromPercentEncoding(rest.left(at).section(u':', 0, 0).toUtf8());
        a.name = slash < 0 ? QString() : QUrl::fromPercentEncoding(rest.mid(slash + 1).section(u'?', 0, 0).toUtf8());
        QStringList hosts;
        QStringList ports;
        for (const QString &one : authority.split(u',', Qt::SkipEmptyParts)) {
            hosts << one.section(u':', 0, 0);
            ports << one.section(u':', 1, 1);
        }
        a.host = hosts.join(u',');
        if (ports.removeAll(QString()) == 0)
            a.ports = ports.join(u',');
        else if (!ports.isEmpty())
            return std::nullopt; // some hosts with a port, some without
        return a;
    }
    const QUrl url(location);
    if (!url.isValid())
        return std::nullopt;
    ServerAddress a;
    a.host = url.host();
    a.port = url.port(0);
    a.user = url.userName();
    a.name = url.path().mid(1);
    return a;
}

// A statement on a server is watched from a thread of its own: when the
// server has not answered long after its own statement limit, the link is
// taken for dead and its socket shut, which ends the wait in the client
// library with a failure instead of a window frozen for minutes. Keepalives
// and the TCP user time-out cannot see a link whose far end still
// acknowledges bytes but passes nothing on (a stalled router or relay).
class Database::Watch {
public:
    Watch() : m_thread([this] { loop(); }) { }
    ~Watch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(int socket, std::chrono::milliseconds limit)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_socket = socket;
            m_deadline = std::chrono::steady_clock::now() + limit;
            m_armed = true;
            m_fired = false;
        }
        m_wake.notify_all();
    }
    // True when the watch cut the link during the statement.
    bool disarm()
    {
        const std::lock_guard lock(m_mutex);
        m_armed = false;
        return m_fired;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() >= m_deadline) {
                ::shutdown(m_socket, SHUT_RDWR);
                m_fired = true;
                m_armed = false;
                continue;
            }
            m_wake.wait_until(lock, m_deadline);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    bool m_fired = false;
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// Arms the watch for the outermost statement of a call on a server.
class WatchedStatement {
public:
    explicit WatchedStatement(const Database &db) : m_db(const_cast<Database &>(db))
    {
        if (!m_db.m_watch || m_db.m_watchDepth++ > 0)
            return;
        PGconn *conn = clientHandle(m_db.connection());
        const int socket = conn ? PQsocket(conn) : -1;
        if (socket < 0)
            return;
        m_armed = true;
        m_db.m_watch->arm(socket, std::chrono::milliseconds(m_db.m_limits.statementMs + m_db.m_limits.answerGraceMs));
    }
    ~WatchedStatement()
    {
        if (!m_db.m_watch)
            return;
        --m_db.m_watchDepth;
        if (m_armed)
            std::ignore = m_db.m_watch->disarm();
    }
    // Ends the watch; true when it cut the link.
    bool cut()
    {
        if (!m_armed)
            return false;
        m_armed = false;
        return m_db.m_watch->disarm();
    }
    // A failure of the statement, as the user should hear of it: a link the
    // watch cut is a server that did not answer in time.
    DbError failure(const DbError &e)
    {
        if (!cut())
            return e;
        return DbError::make(DbError::Kind::TimedOut,
                             u"The server did not answer within %1 s; the connection was given up."_s.arg(
                                 (m_db.m_limits.statementMs + m_db.m_limits.answerGraceMs) / 1000.0, 0, 'f', 1));
    }

private:
    Database &m_db;
    bool m_armed = false;
};

Database::Database() : m_dialect(&SqlDialect::sqlite())
{
}

Database::~Database()
{
    close();
}

void Database::setTimeLimits(const ServerTimeLimits &limits)
{
    m_limits = limits;
    if (m_server && !m_linkLost && isOpen())
        (void)exec(u"SET statement_timeout = %1"_s.arg(m_limits.statementMs));
}

bool Database::linkLooksAlive() const
{
    PGconn *conn = clientHandle(connection());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    // A server that went away while the link was quiet has sent its last
    // words and closed the socket: reading what waits tells, without a
    // round trip. (The first read takes the words, the next one the end.)
    for (int i = 0; i < 4; ++i) {
        pollfd p{};
        p.fd = PQsocket(conn);
        p.events = POLLIN;
        if (p.fd < 0)
            return false;
        if (::poll(&p, 1, 0) <= 0)
            return true;
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
            return false;
    }
    return PQstatus(conn) == CONNECTION_OK;
}

bool Database::ready(DbError *error)
{
    if (m_connectionName.isEmpty())
        return fail(DbError::make(DbError::Kind::Other, u"The database is not open."_s), error);
    if (!m_server || m_startingSession)
        return true;
    if (m_transactionDepth > 0) {
        // A unit of work never goes on over a new link: what it wrote before
        // died with the old one, and the server has rolled it back. Its
        // COMMIT on a new link would store nothing and answer success.
        if (m_linkLost)
            return fail(DbError::make(DbError::Kind::ServerUnreachable,
                                      u"The connection to the server was lost during this unit of work; "
                                      "nothing of it was stored."_s),
                        error);
        return true;
    }
    if (!m_linkLost && linkLooksAlive())
        return true;
    return reconnect(error);
}

bool Database::reconnect(DbError *error)
{
    forgetStatements();
    m_linkLost = true;
    QSqlDatabase db = connection();
    db.close();
    // A server that restarts answers within a second or two; one that stays
    // away is said so after a few seconds, not after minutes.
    constexpr int kPauses[] = {0, 200, 500, 1000, 1500};
    const qint64 budget = std::max<qint64>(3500, m_limits.connectSeconds * 1000);
    QElapsedTimer spent;
    spent.start();
    DbError last = DbError::make(DbError::Kind::ServerUnreachable, u"The server could not be reached."_s);
    for (const int pause : kPauses) {
        if (pause > 0) {
            if (spent.elapsed() + pause > budget)
                break;
            QThread::msleep(pause);
        }
        if (db.open()) {
            m_linkLost = false;
            if (startSession(&last))
                return true;
            m_linkLost = true;
            forgetStatements();
            db.close();
        } else {
            last = DbError::fromSql(db.lastError(), true);
            if (last.kind == DbError::Kind::Other)
                last.kind = DbError::Kind::ServerUnreachable;
        }
        // A refusal that waiting does not mend.
        if (last.kind == DbError::Kind::AccessDenied || last.kind == DbError::Kind::MissingDatabase)
            break;
        if (spent.elapsed() >= budget)
            break;
    }
    return fail(last, error);
}

bool Database::startSession(DbError *error)
{
    // The server's notices ("already exists, skipping") are no news to
    // anyone; the statement limit holds for every statement of the session.
    m_startingSession = true;
    const auto done = qScopeGuard([this] { m_startingSession = false; });
    return exec(u"SET client_min_messages TO warning"_s, {}, error)
        && exec(u"SET statement_timeout = %1"_s.arg(m_limits.statementMs), {}, error)
        && exec(u"SELECT set_config('application_name', ?, false)"_s, {workstationName()}, error)
        // The role is the server's own; the workstation is told, for the history.
        && scalar(u"SELECT set_config('suite.workstation', ?, false)"_s, {historyWorkstation()}, error).isValid();
}

void Database::noteFailure(const DbError &e)
{
    if (!m_server)
        return;
    PGconn *conn = clientHandle(connection());
    if (e.kind == DbError::Kind::ServerUnreachable || !conn || PQstatus(conn) != CONNECTION_OK)
        m_linkLost = true;
}

QString Database::workstationName()
{
    // Every connection of one running program alike: the server tells the
    // program's own connections from other workstations' by it.
    const QString program
        = QCoreApplication::applicationName().isEmpty() ? u"program"_s : QCoreApplication::applicationName();
    const QString name
        = program + u' ' + QSysInfo::machineHostName() + u' ' + QString::number(QCoreApplication::applicationPid());
    return name.left(63);
}

std::optional<int> Database::otherWorkstations(DbError *error)
{
    if (!m_server)
        return 0;
    const QVariant n = scalar(u"SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = current_database() "
                              "AND application_name <> '' AND application_name <> ?"_s,
                              {workstationName()}, error);
    if (!n.isValid())
        return std::nullopt;
    return n.toInt();
}

bool Database::runUnit(const std::function<bool(DbError *)> &work, DbError *error)
{
    for (int attempt = 0;; ++attempt) {
        DbError e;
        bool stored = false;
        bool began = false;
        m_commitUncertain = false;
        {
            Transaction tx(*this);
            began = tx.isActive();
            stored = began ? work(&e) && tx.commit(&e) : tx.commit(&e);
        }
        if (stored)
            return true;
        // Only a link lost inside the unit: a server away from the start is
        // said at once, not waited for twice.
        const bool again = attempt == 0 && began && m_server && m_transactionDepth == 0 && m_linkLost
            && e.kind == DbError::Kind::ServerUnreachable && !m_commitUncertain;
        if (!again)
            return fail(e, error);
    }
}

bool Database::fail(const DbError &e, DbError *out)
{
    m_lastError = e;
    if (out)
        *out = e;
    return false;
}

bool Database::refusedInFailedUnit(DbError *out)
{
    if (m_failedUnits == 0)
        return false;
    fail(m_unitFailure, out);
    return true;
}

bool Database::isJetFile(const QString &path)
{
    return platform::isJetFile(path);
}

bool Database::open(const QString &path, const Options &options, DbError *error)
{
    if (const auto server = serverAddress(path))
        return open(*server, error);
    close();
    m_lastError = {};
    const QFileInfo info(path);
    if (!info.exists() && !options.createIfMissing)
        return fail(DbError::make(DbError::Kind::MissingFile, u"Could not find file '%1'."_s.arg(path)), error);
    if (info.exists()) {
        if (!info.isFile() || !info.isReadable())
            return fail(DbError::make(DbError::Kind::ReadOnly, u"The file '%1' cannot be read."_s.arg(path)), error);
        if (!info.isWritable())
            return fail(
                DbError::make(DbError::Kind::ReadOnly, u"The file '%1' is read-only; it must be writable."_s.arg(path)),
                error);
        // The engine writes its journal beside the file: a folder that takes
        // no new file fails every write, however writable the file itself.
        if (::faccessat(AT_FDCWD, QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return fail(
                DbError::make(
                    DbError::Kind::ReadOnly,
                    u"The folder of '%1' is read-only; the database needs to write beside the file."_s.arg(path)),
                error);
        if (isJetFile(path))
            return fail(DbError::make(DbError::Kind::LegacyFormat,
                                      u"'%1' is a Microsoft Jet database, not a database of this engine."_s.arg(path)),
                        error);
    }

    if (!connect(
            options.driver,
            [&](QSqlDatabase &db) {
                db.setDatabaseName(path);
                if (!options.password.isEmpty())
                    db.setPassword(options.password);
            },
            error))
        return false;
    m_path = path;
    return true;
}

bool Database::useWriteAheadJournalWhereSafe(DbError *error)
{
    if (!isOpen() || isServer())
        return true;
    const bool network = isOnNetworkFileSystem(QFileInfo(m_path).absolutePath());
    // Changing the mode needs the file to itself: while another connection
    // is busy in it, the file keeps the journal it has (as safe as before).
    DbError ignored;
    (void)scalar(u"PRAGMA journal_mode = "_s + (network ? u"delete"_s : u"wal"_s), {}, &ignored);
    // A commit is on the disk before it is reported done.
    DbError e;
    if (!exec(u"PRAGMA synchronous = FULL"_s, {}, &e))
        return fail(e, error);
    return true;
}

void Database::checkpoint()
{
    if (!isOpen() || isServer() || m_transactionDepth > 0)
        return;
    DbError ignored;
    (void)query(u"PRAGMA wal_checkpoint(TRUNCATE)"_s, {}, &ignored);
}

namespace {

// A server snapshot as text, "xmin:xmax:running,running".
struct Snapshot {
    quint64 xmin = 0;
    quint64 xmax = 0;
    QList<quint64> running;
};

std::optional<Snapshot> parseSnapshot(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    Snapshot s;
    bool a = false, b = false;
    s.xmin = parts.at(0).toULongLong(&a);
    s.xmax = parts.at(1).toULongLong(&b);
    if (!a || !b)
        return std::nullopt;
    for (const QString &x : parts.at(2).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        s.running << x.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return s;
}

} // namespace

bool Database::onlyOwnCommitsBetween(const QVariant &before, const QVariant &after) const
{
    if (before == after)
        return true;
    if (!isServer() || m_ownCommits.isEmpty())
        return false;
    const auto s0 = parseSnapshot(before.toString());
    const auto s1 = parseSnapshot(after.toString());
    if (!s0 || !s1 || s1->xmax < s0->xmax)
        return false;
    // Ended in between: what ran then or began since, and runs no more.
    // Every one must be ours; one of another workstation is a change.
    const auto endedOwn = [&](quint64 x) { return s1->running.contains(x) || m_ownCommits.contains(x); };
    for (quint64 x : s0->running)
        if (!endedOwn(x))
            return false;
    if (s1->xmax - s0->xmax > quint64(m_ownCommits.size() + s1->running.size()))
        return false;
    for (quint64 x = s0->xmax; x < s1->xmax; ++x)
        if (!endedOwn(x))
            return false;
    return true;
}

bool Database::isOnNetworkFileSystem(const QString &folder)
{
    struct statfs fs { };
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL: // NFS
    case 0x517BUL: // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x73757245UL: // Coda
    case 0x564CUL: // NCP
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x65735546UL: // FUSE (sshfs and the like)
    case 0x0BD00BD0UL: // Lustre
    case 0x01161970UL: // GFS2
    case 0x7461636FUL: // OCFS2
        return true;
    default: return false;
    }
}

QString Database::journalMode()
{
    if (!isOpen() || isServer())
        return {};
    return scalar(u"PRAGMA journal_mode"_s).toString().toLower();
}

bool Database::open(const ServerAddress &server, DbError *error)
{
    close();
    m_lastError = {};
    if (server.name.trimmed().isEmpty())
        return fail(DbError::make(DbError::Kind::MissingDatabase, u"No database name is given for the server."_s),
                    error);
    // The password is left to the client library: its password file or
    // environment, never a setting of ours.
    const ServerTimeLimits &t = m_limits;
    QStringList options = {
        u"connect_timeout=%1"_s.arg(std::max(2, t.connectSeconds)),
        u"keepalives=1"_s,
        u"keepalives_idle=%1"_s.arg(t.keepaliveIdleSeconds),
        u"keepalives_interval=%1"_s.arg(t.keepaliveIntervalSeconds),
        u"keepalives_count=%1"_s.arg(t.keepaliveCount),
        u"tcp_user_timeout=%1"_s.arg(t.tcpUserTimeoutMs),
        // Of a primary and its standby, the one that takes writes (after a
        // failover, the promoted standby).
        u"target_session_attrs=read-write"_s,
    };
    if (!server.ports.isEmpty())
        options << u"port="_s + QString(server.ports).remove(u' ');
    m_server = server;
    if (!connect(
            u"QPSQL"_s,
            [&](QSqlDatabase &db) {
                if (!server.host.isEmpty())
                    db.setHostName(QString(server.host).remove(u' '));
                if (server.port > 0 && server.ports.isEmpty())
                    db.setPort(server.port);
                db.setDatabaseName(server.name);
                if (!server.user.isEmpty())
                    db.setUserName(server.user);
                db.setConnectOptions(options.join(u';'));
            },
            error)) {
        m_server.reset();
        return false;
    }
    m_path = serverLocation(server);
    m_watch = std::make_unique<Watch>();
    DbError e;
    if (!startSession(&e)) {
        close();
        return fail(e, error);
    }
    return true;
}

bool Database::connect(const QString &driver, const std::function<void(QSqlDatabase &)> &setUp, DbError *error)
{
    m_connectionName = u"platform-db-%1"_s.arg(g_connectionSerial.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            return fail(DbError::make(DbError::Kind::Other, u"The database driver %1 is not available."_s.arg(driver)),
                        error);
        }
        const QString connectOptions = SqlDialect::forDriver(driver).connectOptions(driver);
        if (!connectOptions.isEmpty())
            db.setConnectOptions(connectOptions);
        setUp(db);
        if (!db.open()) {
            const DbError e = DbError::fromSql(db.lastError(), SqlDialect::forDriver(driver).isServer());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_connectionName.clear();
            return fail(e, error);
        }
    }
    if (driver == u"QSQLITE"_s) {
        // The triggers that keep the folded names call it on every write.
        bool registered = false;
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            registered = registerFoldFunction(db);
        }
        if (!registered) {
            close();
            return fail(DbError::make(DbError::Kind::Other,
                                      u"The name folding function could not be given to the database engine."_s),
                        error);
        }
    }
    m_driver = driver;
    m_dialect = &SqlDialect::forDriver(driver);
    // The first read tells a database from any other file; nothing is written
    // before it succeeds.
    DbError probe;
    if (!query(m_dialect->probeStatement(), {}, &probe).count()) {
        if (probe.kind == DbError::Kind::Other)
            probe.kind = DbError::Kind::NotADatabase;
        close();
        return fail(probe, error);
    }
    // The history's triggers ask the connection who writes (the encrypted
    // driver registers the same functions itself).
    if (driver == u"QSQLITE"_s) {
        const QVariant handle = connection().driver()->handle();
        sqlite3 *native = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
            ? *static_cast<sqlite3 *const *>(handle.constData())
            : nullptr;
        if (!native || !SystemApi::load()
            || !registerHistoryFunctions<SystemApi>(native, historyUser().toUtf8(), historyWorkstation().toUtf8())) {
            close();
            return fail(DbError::make(DbError::Kind::Other, u"The database engine refused the history's functions."_s),
                        error);
        }
    }
    return true;
}

QVariant Database::bindable(const QVariant &value) const
{
    if (!m_dialect->isServer() || value.isNull())
        return value;
    // The server's columns of both kinds hold what the file's hold: a yes/no
    // as 0/1, dates and times as the text SQLite's driver writes.
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return value.toTime().toString(u"hh:mm:ss.zzz"_s);
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODateWithMs);
    default: return value;
    }
}

QString Database::withReturnedIdentity(const QString &sql, bool *returns)
{
    *returns = false;
    const QString returning = m_dialect->returningIdentity();
    if (returning.isEmpty())
        return sql;
    QStringView s = QStringView(sql).trimmed();
    if (!s.startsWith(u"INSERT"_s, Qt::CaseInsensitive) || sql.contains(u"RETURNING"_s, Qt::CaseInsensitive))
        return sql;
    s = s.mid(6).trimmed();
    if (!s.startsWith(u"INTO"_s, Qt::CaseInsensitive))
        return sql;
    s = s.mid(4).trimmed();
    QString table;
    if (s.startsWith(u'"')) {
        for (qsizetype i = 1; i < s.size(); ++i) {
            if (s.at(i) == u'"') {
                if (i + 1 < s.size() && s.at(i + 1) == u'"') {
                    table += u'"';
                    ++i;
                    continue;
                }
                break;
            }
            table += s.at(i);
        }
    } else {
        qsizetype i = 0;
        while (i < s.size() && !s.at(i).isSpace() && s.at(i) != u'(')
            ++i;
        table = s.left(i).toString();
    }
    if (table.isEmpty() || !columnsOf(table).contains(kRowIdColumn, Qt::CaseInsensitive))
        return sql;
    *returns = true;
    return sql + returning;
}

QSqlQuery *Database::prepared(const QString &sql, qsizetype paramCount, DbError *failed)
{
    // The count is part of the key: a call with the wrong count fails as a
    // fresh statement would, and never runs with another call's values.
    const QString key = QString::number(paramCount) + u':' + sql;
    auto it = m_statements.constFind(key);
    if (it != m_statements.constEnd())
        return it.value().get();
    auto q = std::make_shared<QSqlQuery>(connection());
    q->setForwardOnly(true);
    if (m_dialect->isServer() && paramCount == 0 && !preparable(sql)) {
        // The server prepares only queries and row changes; the rest (the
        // schema's statements, transactions, settings) runs as sent.
        if (m_statements.size() >= kStatementLimit) {
            m_statements.clear();
            m_direct.clear();
        }
        m_statements.insert(key, q);
        m_direct.insert(q.get(), sql);
        return q.get();
    }
    if (!q->prepare(sql)) {
        *failed = DbError::fromSql(q->lastError(), m_dialect->isServer());
        return nullptr;
    }
    if (m_statements.size() >= kStatementLimit) {
        m_statements.clear();
        m_direct.clear();
    }
    m_statements.insert(key, q);
    return q.get();
}

bool Database::run(QSqlQuery *q)
{
    const auto direct = m_direct.constFind(q);
    return direct == m_direct.constEnd() ? q->exec() : q->exec(direct.value());
}

void Database::schemaMayChange(const QString &sql)
{
    if (!changesSchema(sql))
        return;
    m_columnTypes.clear();
    // The server keeps prepared plans whose result shape a schema change
    // invalidates ("cached plan must not change result type"); SQLite
    // prepares such statements again by itself.
    if (m_dialect->isServer()) {
        m_statements.clear();
        m_direct.clear();
    }
}

void Database::forgetStatements()
{
    m_statements.clear();
    m_direct.clear();
    m_columnTypes.clear();
}

void Database::close()
{
    forgetStatements();
    m_watch.reset();
    m_server.reset();
    m_linkLost = false;
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_transactionDepth = 0;
}

bool Database::isServer() const
{
    return m_dialect->isServer();
}

bool Database::isOpen() const
{
    return !m_connectionName.isEmpty() && (m_server || connection().isOpen());
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::askAgain(const QString &sql, const DbError &e) const
{
    return m_server && m_linkLost && m_transactionDepth == 0 && e.kind == DbError::Kind::ServerUnreachable
        && onlyReads(sql);
}

std::optional<int> Database::exec(const QString &sql, const QVariantList &params, DbError *error)
{
    DbError e;
    std::optional<int> changed = execOnce(sql, params, &e);
    if (!changed && askAgain(sql, e))
        changed = execOnce(sql, params, &e);
    if (!changed)
        fail(e, error);
    return changed;
}

RowSet Database::query(const QString &sql, const QVariantList &params, DbError *error)
{
    DbError e;
    RowSet rows = queryOnce(sql, params, &e);
    if (e && askAgain(sql, e))
        rows = queryOnce(sql, params, &e);
    if (e)
        fail(e, error);
    return rows;
}

std::optional<QList<qint64>> Database::integers(const QString &sql, const QVariantList &params, DbError *error)
{
    DbError e;
    std::optional<QList<qint64>> out = integersOnce(sql, params, &e);
    if (!out && askAgain(sql, e))
        out = integersOnce(sql, params, &e);
    if (!out)
        fail(e, error);
    return out;
}

std::optional<int> Database::execOnce(const QString &sql, const QVariantList &params, DbError *error)
{
    if (refusedInFailedUnit(error) || !ready(error))
        return std::nullopt;
    WatchedStatement watch(*this);
    schemaMayChange(sql);
    bool returnsIdentity = false;
    const QString sent = withReturnedIdentity(sql, &returnsIdentity);
    DbError failed;
    QSqlQuery *q = prepared(sent, params.size(), &failed);
    if (!q) {
        failed = watch.failure(failed);
        noteFailure(failed);
        fail(failed, error);
        return std::nullopt;
    }
    for (qsizetype i = 0; i < params.size(); ++i)
        q->bindValue(int(i), bindable(params.at(i)));
    const bool ok = run(q);
    if (!ok) {
        const DbError e = watch.failure(DbError::fromSql(q->lastError(), m_dialect->isServer()));
        q->finish();
        noteFailure(e);
        fail(e, error);
        return std::nullopt;
    }
    if (returnsIdentity) {
        while (q->next())
            m_lastInsertId = q->value(0).toLongLong();
    } else if (!m_dialect->isServer()) {
        // (The server's driver would ask lastval(), whose failure ends the
        // transaction: the identity comes with the INSERT there.)
        m_lastInsertId = q->lastInsertId().toLongLong();
    }
    const int changed = q->numRowsAffected();
    q->finish();
    return changed;
}

RowSet Database::queryOnce(const QString &sql, const QVariantList &params, DbError *error)
{
    if (refusedInFailedUnit(error) || !ready(error))
        return {};
    WatchedStatement watch(*this);
    schemaMayChange(sql);
    DbError failed;
    QSqlQuery *q = prepared(sql, params.size(), &failed);
    if (!q) {
        failed = watch.failure(failed);
        noteFailure(failed);
        fail(failed, error);
        return {};
    }
    for (qsizetype i = 0; i < params.size(); ++i)
        q->bindValue(int(i), bindable(params.at(i)));
    if (!run(q)) {
        const DbError e = watch.failure(DbError::fromSql(q->lastError(), m_dialect->isServer()));
        q->finish();
        noteFailure(e);
        fail(e, error);
        return {};
    }
    const QSqlRecord rec = q->record();
    QStringList columns;
    columns.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    QList<QVariantList> rows;
    while (q->next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << q->value(i);
        rows << std::move(row);
    }
    m_rowsRead += rows.size();
    const QSqlError last = q->lastError();
    q->finish();
    if (last.isValid()) {
        const DbError e = watch.failure(DbError::fromSql(last, m_dialect->isServer()));
        noteFailure(e);
        fail(e, error);
        return {};
    }
    return RowSet(std::move(columns), std::move(rows));
}

std::optional<QList<qint64>> Database::integersOnce(const QString &sql, const QVariantList &params, DbError *error)
{
    if (refusedInFailedUnit(error) || !ready(error))
        return std::nullopt;
    WatchedStatement watch(*this);
    DbError failed;
    QSqlQuery *q = prepared(sql, params.size(), &failed);
    if (!q) {
        failed = watch.failure(failed);
        noteFailure(failed);
        fail(failed, error);
        return std::nullopt;
    }
    for (qsizetype i = 0; i < params.size(); ++i)
        q->bindValue(int(i), bindable(params.at(i)));
    if (!run(q)) {
        const DbError e = watch.failure(DbError::fromSql(q->lastError(), m_dialect->isServer()));
        q->finish();
        noteFailure(e);
        fail(e, error);
        return std::nullopt;
    }
    QList<qint64> out;
    while (q->next())
        out << q->value(0).toLongLong();
    m_rowsRead += out.size();
    const QSqlError last = q->lastError();
    q->finish();
    if (last.isValid()) {
        const DbError e = watch.failure(DbError::fromSql(last, m_dialect->isServer()));
        noteFailure(e);
        fail(e, error);
        return std::nullopt;
    }
    return out;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params, DbError *error)
{
    RowSet rs = query(sql, params, error);
    return rs.atRow() ? rs.value(0) : QVariant();
}

std::optional<int> Database::tableCount(DbError *error)
{
    DbError e;
    const QVariant n = scalar(m_dialect->tableCountStatement(), {}, &e);
    if (e || !n.isValid()) {
        fail(e ? e : DbError::make(DbError::Kind::Other, u"The catalogue cannot be read."_s), error);
        return std::nullopt;
    }
    return n.toInt();
}

bool Database::hasTable(const QString &name) const
{
    if (!const_cast<Database *>(this)->ready(nullptr))
        return false;
    WatchedStatement watch(*this);
    QSqlQuery q(connection());
    q.prepare(m_dialect->tableExistsQuery());
    q.addBindValue(name);
    return q.exec() && q.next();
}

QList<std::pair<QString, QString>> Database::columnTypes(const QString &table) const
{
    const QString key = table.toLower();
    auto known = m_columnTypes.constFind(key);
    if (known != m_columnTypes.constEnd())
        return known.value();
    QList<std::pair<QString, QString>> out;
    if (!const_cast<Database *>(this)->ready(nullptr))
        return out;
    WatchedStatement watch(*this);
    const SqlDialect::ColumnListing listing = m_dialect->columnListing(table);
    QSqlQuery q(connection());
    if (!bindAndExec(q, listing.sql, listing.params)) {
        const_cast<Database *>(this)->noteFailure(DbError::fromSql(q.lastError(), m_dialect->isServer()));
        return out;
    }
    while (q.next())
        out.append({q.value(listing.nameField).toString(), q.value(listing.typeField).toString().toLower()});
    // A missing table is asked again: it may be made later.
    if (!out.isEmpty())
        m_columnTypes.insert(key, out);
    return out;
}

QStringList Database::columnsOf(const QString &table) const
{
    QStringList names;
    for (const auto &[name, type] : columnTypes(table))
        names << name;
    return names;
}

std::optional<qint64> Database::nextNumber(const QString &table, const QString &column, const QString &condition,
                                           const QVariantList &params, DbError *error)
{
    QString sql = u"SELECT MAX("_s + quoted(column) + u") FROM "_s + quoted(table);
    if (!condition.isEmpty())
        sql += u" WHERE "_s + condition;
    DbError e;
    RowSet rs = query(sql, params, &e);
    if (e) {
        fail(e, error);
        return std::nullopt;
    }
    const QVariant max = rs.value(0);
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

bool Database::compactInto(const QString &target, DbError *error)
{
    if (QFileInfo::exists(target))
        return fail(DbError::make(DbError::Kind::Other, u"The file '%1' already exists."_s.arg(target)), error);
    const QString statement = m_dialect->compactIntoStatement();
    if (statement.isEmpty())
        return fail(DbError::make(DbError::Kind::Other, u"A server's database is not compacted into a file."_s), error);
    return exec(statement, {target}, error).has_value();
}

bool Database::checkIntegrity(DbError *error)
{
    DbError e;
    RowSet rs = query(m_dialect->integrityCheckStatement(), {}, &e);
    if (e)
        return fail(e, error);
    const QString answer = rs.value(0).toString();
    if (answer != u"ok"_s)
        return fail(DbError::make(DbError::Kind::NotADatabase, answer), error);
    return true;
}

// The outermost unit is a real transaction: a rolled-back one leaves the file
// byte for byte as it was (releasing a savepoint that was rolled back would
// still commit, and count a change in the file's header).
Transaction::Transaction(Database &db) : m_db(db)
{
    if (m_db.m_failedUnits > 0) {
        // Part of a unit that could not begin: it fails with it.
        m_failure = m_db.m_unitFailure;
        ++m_db.m_failedUnits;
        return;
    }
    if (m_db.m_transactionDepth > 0)
        m_savepoint = u"sp%1"_s.arg(++m_db.m_savepointSerial);
    DbError e;
    if (m_savepoint.isEmpty()) {
        // On SQLite the unit takes the write lock at once: a read-then-write
        // unit that asked for it only at its first write would deadlock with
        // another writer, which SQLite answers with "database is locked" at
        // once instead of waiting out the busy timeout.
        m_active = m_db.exec(m_db.dialect().beginStatement(), {}, &e).has_value();
        // Someone began the engine's transaction without us (a model's own
        // submit): this unit nests in it.
        if (!m_active && e.message.contains(u"within a transaction"_s)) {
            m_savepoint = u"sp%1"_s.arg(++m_db.m_savepointSerial);
            e = {};
            m_active = m_db.exec(u"SAVEPOINT "_s + m_savepoint, {}, &e).has_value();
        }
    } else {
        m_active = m_db.exec(u"SAVEPOINT "_s + m_savepoint, {}, &e).has_value();
    }
    if (m_active) {
        ++m_db.m_transactionDepth;
        return;
    }
    m_failure = e ? e : DbError::make(DbError::Kind::Other, u"The unit of work could not begin."_s);
    m_db.m_unitFailure = m_failure;
    ++m_db.m_failedUnits;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
    if (m_failure && --m_db.m_failedUnits == 0)
        m_db.m_unitFailure = {};
}

bool Transaction::commit(DbError *error)
{
    if (m_failure)
        return m_db.fail(m_failure, error);
    if (!m_active)
        return m_db.fail(DbError::make(DbError::Kind::Other, u"No transaction is active."_s), error);
    m_active = false;
    if (m_savepoint.isEmpty()) {
        // On a server the transaction's number, when it wrote, tells its
        // commit from other workstations' in the snapshot (onlyOwnCommitsBetween).
        QVariant xid;
        if (m_db.isServer() && !m_db.m_linkLost) {
            DbError ignored;
            xid = m_db.scalar(u"SELECT pg_current_xact_id_if_assigned()::text"_s, {}, &ignored);
        }
        // The link died inside the unit (or since its last statement): the
        // server has rolled it back, and a COMMIT on a new link would store
        // nothing and answer success. The unit counts as open until its
        // COMMIT is sent, so that no statement connects again meanwhile.
        if (m_db.m_server && !m_db.m_linkLost && !m_db.linkLooksAlive())
            m_db.m_linkLost = true;
        if (m_db.m_linkLost) {
            --m_db.m_transactionDepth;
            return m_db.fail(DbError::make(DbError::Kind::ServerUnreachable,
                                           u"The connection to the server was lost during this unit of work; "
                                           "nothing of it was stored."_s),
                             error);
        }
        const bool committed = m_db.exec(u"COMMIT"_s, {}, error).has_value();
        --m_db.m_transactionDepth;
        if (!committed) {
            // Lost on the way: the server may have stored the unit.
            if (m_db.m_linkLost)
                m_db.m_commitUncertain = true;
            else // Best effort: the failed commit is the error the caller hears of.
                (void)m_db.exec(u"ROLLBACK"_s);
            return false;
        }
        bool known = false;
        const quint64 number = xid.toString().toULongLong(&known);
        if (known) {
            m_db.m_ownCommits.append(number);
            if (m_db.m_ownCommits.size() > 64)
                m_db.m_ownCommits.removeFirst();
        }
        return true;
    }
    --m_db.m_transactionDepth;
    if (!m_db.exec(u"RELEASE "_s + m_savepoint, {}, error)) {
        (void)m_db.exec(u"ROLLBACK TO "_s + m_savepoint);
        (void)m_db.exec(u"RELEASE "_s + m_savepoint);
        return false;
    }
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // A rollback has no one to tell of its failure; SQLite ends the
    // transaction when the connection closes in any case.
    if (m_savepoint.isEmpty()) {
        // A lost link has rolled the unit back on the server already; the
        // unit counts as open until then, so that nothing connects again.
        if (!m_db.m_linkLost)
            (void)m_db.exec(u"ROLLBACK"_s);
        --m_db.m_transactionDepth;
        return;
    }
    --m_db.m_transactionDepth;
    (void)m_db.exec(u"ROLLBACK TO "_s + m_savepoint);
    (void)m_db.exec(u"RELEASE "_s + m_savepoint);
}

} // namespace platform
