#pragma once

#include "platform/db/dberror.h"
#include "platform/db/rowset.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace platform {

class SqlDialect;

// Double-quotes a table or column name for a statement text. Names come
// from the program, never from what the user typed.
QString quoted(const QString &identifier);

// The hidden row identity every table of ours carries, so that rows without
// a key of their own can be told apart in grids.
inline const QString kRowIdColumn = QStringLiteral("_rid");

// Where a database lives on a PostgreSQL server. No password: it comes from
// the client library's own password file (~/.pgpass, PGPASSFILE) or its
// environment (PGPASSWORD), never from the program's settings.
struct ServerAddress {
    QString host; // empty: the client library's default (PGHOST or the local socket)
    int port = 0; // 0: the default (PGPORT or 5432)
    QString name; // the database
    QString user; // empty: the client library's default (PGUSER or the login name)
};

// A server's database as a location that opens like a file's path
// ("postgresql://user@host:port/name"), so that code that hands a path on
// reaches the server unchanged.
QString serverLocation(const ServerAddress &address);
// The address of a server location; nullopt for a file's path.
std::optional<ServerAddress> serverAddress(const QString &location);
inline bool isServerLocation(const QString &location)
{
    return serverAddress(location).has_value();
}

// One open database file. Statements take bound parameters only; every
// failure is answered with a DbError and kept as lastError().
class Database {
public:
    struct Options {
        bool createIfMissing = false;
        QString driver = QStringLiteral("QSQLITE");
        QString password; // for drivers that encrypt the file

        // The default options, creating the file when it does not exist.
        static Options creating()
        {
            Options o;
            o.createIfMissing = true;
            return o;
        }
    };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file shared and writable. A missing file, a file that is not
    // a database of this engine, or an old Jet file fails with the reason.
    // A server location (serverLocation) connects to that database instead,
    // with the QPSQL driver; it must exist already.
    [[nodiscard]] bool open(const QString &path, const Options &options, DbError *error = nullptr);
    [[nodiscard]] bool open(const ServerAddress &server, DbError *error = nullptr);
    [[nodiscard]] bool open(const QString &path, DbError *error = nullptr) { return open(path, Options{}, error); }
    // Gives the open file the write-ahead journal (one disk sync a commit)
    // on a local disk, and the rollback journal on a network file system,
    // where the write-ahead journal's shared memory does not reach the other
    // workstations. A file keeps the journal it was given. While another
    // connection is inside a transaction the file keeps the one it has.
    [[nodiscard]] bool useWriteAheadJournalWhereSafe(DbError *error = nullptr);
    // Copies what the write-ahead journal holds into the file and empties
    // it, as far as no reader still needs it: the file alone is then whole.
    void checkpoint();
    // Whether the folder is on a network file system (NFS, SMB/CIFS, AFS,
    // 9P, Ceph, FUSE mounts such as sshfs), by its file system type.
    static bool isOnNetworkFileSystem(const QString &folder);
    // The engine's journal mode in use ("wal", "delete", ...), lower case;
    // empty on a server.
    QString journalMode();
    void close();
    bool isOpen() const;
    bool isServer() const;
    QString path() const { return m_path; }
    QSqlDatabase connection() const;
    const DbError &lastError() const { return m_lastError; }
    // What this connection's engine says differently (SQLite's until opened).
    const SqlDialect &dialect() const { return *m_dialect; }
    // True inside a unit of work that began (see Transaction).
    bool inTransaction() const { return m_transactionDepth > 0; }
    // Why the unit of work being run could not begin; no error otherwise.
    DbError unitFailure() const { return m_failedUnits > 0 ? m_unitFailure : DbError(); }

    // A statement that returns no rows; the number of rows it changed, or
    // nullopt on failure.
    [[nodiscard]] std::optional<int> exec(const QString &sql, const QVariantList &params = {},
                                          DbError *error = nullptr);
    // A statement whose rows are read into a row set (failure: an empty set
    // and the error).
    RowSet query(const QString &sql, const QVariantList &params = {}, DbError *error = nullptr);
    // The first column of every row as whole numbers (row identities): no
    // row set is built. nullopt on failure.
    std::optional<QList<qint64>> integers(const QString &sql, const QVariantList &params = {},
                                          DbError *error = nullptr);
    // The first column of the first row; an invalid QVariant when no row.
    [[nodiscard]] QVariant scalar(const QString &sql, const QVariantList &params = {}, DbError *error = nullptr);
    // The row identity given to the last inserted row (on a server, of a
    // table with the hidden identity).
    qint64 lastInsertId() const { return m_lastInsertId; }
    // Rows handed back by query() and integers() on this connection so far:
    // what a check that a window reads only what it shows counts.
    qint64 rowsRead() const { return m_rowsRead; }

    // Whether every transaction that ended between two readings of the
    // dialect's data version was one of this connection's own (which its
    // sources already know of). On a file the version counts only the other
    // connections' commits; on a server it is the server's snapshot, which
    // every commit moves: the connection remembers its latest ones.
    bool onlyOwnCommitsBetween(const QVariant &before, const QVariant &after) const;

    bool hasTable(const QString &name) const; // tables and views, letter case ignored
    // How many tables and views the database holds (0: a new, empty one);
    // nullopt when the catalogue cannot be read.
    std::optional<int> tableCount(DbError *error = nullptr);
    QStringList columnsOf(const QString &table) const;
    // Declared column types, lower case, by column name as stored.
    QList<std::pair<QString, QString>> columnTypes(const QString &table) const;

    // The largest value of the column over the rows that satisfy the
    // condition (all rows when empty), plus one; 1 when no row qualifies.
    [[nodiscard]] std::optional<qint64> nextNumber(const QString &table, const QString &column,
                                                   const QString &condition = {}, const QVariantList &params = {},
                                                   DbError *error = nullptr);

    // Writes a compacted copy into a new file; fails when the target exists.
    [[nodiscard]] bool compactInto(const QString &target, DbError *error = nullptr);
    // "ok" from the engine's integrity check.
    [[nodiscard]] bool checkIntegrity(DbError *error = nullptr);

    // True when the file starts like a Microsoft Jet or ACE database.
    static bool isJetFile(const QString &path);

private:
    friend class Transaction;
    bool fail(const DbError &e, DbError *out);
    // Inside a unit of work that could not begin, every statement fails with
    // the reason it could not: run one by one without the unit's lock, they
    // would store half of it, or give a key another writer gives too.
    bool refusedInFailedUnit(DbError *out);
    bool connect(const QString &driver, const std::function<void(QSqlDatabase &)> &setUp, DbError *error);
    // The statement as sent: an INSERT into a table with the hidden identity
    // asks for the new row's identity where the driver does not report it.
    QString withReturnedIdentity(const QString &sql, bool *returns);
    // A prepared statement for the text, kept for the next call; nullptr when
    // it cannot be prepared (the error is in `failed`).
    QSqlQuery *prepared(const QString &sql, qsizetype paramCount, DbError *failed);
    void forgetStatements();
    bool run(QSqlQuery *q);
    void schemaMayChange(const QString &sql);
    // A bound value as the engine's columns take it.
    QVariant bindable(const QVariant &value) const;

    // Statements are prepared once per connection and reused: a form steps
    // through the same few statements again and again.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    // Those of them that the server runs as sent, with their text.
    QHash<const QSqlQuery *, QString> m_direct;
    // Column lists by table (lower case), read once per connection and
    // forgotten when a statement changes the schema.
    mutable QHash<QString, QList<std::pair<QString, QString>>> m_columnTypes;

    QString m_connectionName;
    QString m_path;
    QString m_driver;
    const SqlDialect *m_dialect;
    DbError m_lastError;
    qint64 m_lastInsertId = 0;
    qint64 m_rowsRead = 0;
    int m_transactionDepth = 0;
    int m_savepointSerial = 0;
    int m_failedUnits = 0; // units alive that could not begin
    QList<quint64> m_ownCommits; // on a server, the latest transactions committed here
    DbError m_unitFailure; // why the outermost of them could not
};

// A unit of work: rolled back on destruction unless committed. Nested
// transactions become savepoints, so an operation that calls another keeps
// one all-or-nothing write.
//
// A unit that cannot begin (another writer holds the file past the busy
// wait) runs nothing: until it is destroyed every statement on its database
// fails with error(), and commit() too, so that nothing of it is written.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    // Why the unit could not begin; no error when it began.
    const DbError &error() const { return m_failure; }
    [[nodiscard]] bool commit(DbError *error = nullptr);
    void rollback();

private:
    Database &m_db;
    QString m_savepoint; // empty for the outermost unit, a real transaction
    bool m_active = false;
    DbError m_failure;
};

} // namespace platform
