#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>

class QSqlDatabase;
struct sqlite3;

namespace platform {

// The Qt SQL driver for encrypted database files (SQLCipher, linked
// statically so that it never replaces the SQLite under Qt's own QSQLITE).
//
//   registerCipherDriver();
//   QSqlDatabase db = QSqlDatabase::addDatabase(CipherDriverName, u"data"_s);
//   db.setDatabaseName(path);
//   db.setPassword(password);   // required; empty passwords are refused
//   db.open();                  // fails, file untouched, on a wrong password
//
// QSqlQuery::size() is always -1 (SQLite knows the count only after the last
// row): ask COUNT(*) where a count matters. Seeking works both ways unless the
// query is forward only, which keeps no rows and suits long reads.
//
// Connect options (semicolon separated, as with QSQLITE):
//   CIPHER_OPEN_READONLY      open for reading only
//   CIPHER_OPEN_EXISTING      never create the file; refuse an empty one
//   CIPHER_BUSY_TIMEOUT=ms    wait that long for a lock (default 5000)
inline constexpr QLatin1StringView CipherDriverName{"QSQLCIPHER"};

// Makes CipherDriverName known to QSqlDatabase. Safe to call many times.
void registerCipherDriver();

// Writes a compacted copy of the open encrypted database `db` into the new
// file `target`, protected by the same password. Fails when `target` exists
// or `db` is inside a transaction; a failed copy leaves no file behind.
bool cipherCompactInto(QSqlDatabase &db, const QString &target, QString *error = nullptr);

// True when the file at `path` opens with `password` and passes SQLite's
// integrity check. Opens read-only: the file is never modified.
bool cipherVerify(const QString &path, const QString &password, QString *error = nullptr);

class CipherSqlResult;

class CipherSqlDriver : public QSqlDriver {
    Q_OBJECT
public:
    explicit CipherSqlDriver(QObject *parent = nullptr);
    ~CipherSqlDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QSqlIndex primaryIndex(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    // A void* to the SQLCipher connection. Only code built against the
    // statically linked SQLCipher may use it, never the system's SQLite.
    QVariant handle() const override;

    // For the result objects of this driver.
    sqlite3 *connection() const { return m_db; }
    void attach(CipherSqlResult *result) { m_results.append(result); }
    void detach(CipherSqlResult *result) { m_results.removeOne(result); }

private:
    bool execSimple(const char *sql, const QString &what, QSqlError::ErrorType type);
    QString unquotedTable(const QString &tableName) const;

    sqlite3 *m_db = nullptr;
    QList<CipherSqlResult *> m_results;
};

} // namespace platform
