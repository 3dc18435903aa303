/*
 * Makes files encrypted by SQLCipher usable through Qt's SQL classes, and adds two operations on
 * whole files: compacting into a new copy and checking integrity. The driver owns the connection;
 * a result registers with it when constructed and leaves when destroyed, so that closing can
 * finalize statements still held by queries. A query is prepared, bound and stepped once, which
 * fixes its columns, and further rows are read as they are fetched. Opening keeps a strict order:
 * key, cipher settings, first read, then the SQL functions. Compacting and checking rely on the
 * same driver and settings.
 */
#include "platform/db/cipher/ciphersqldriver.h"

#include "platform/db/fileplacement.h"
#include "platform/db/namefold.h"

// SQLCipher's own header, by path: the include directory of the system's
// SQLite must never be mixed with it, and sqlite3_key needs SQLITE_HAS_CODEC.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "platform/db/history.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QUuid>

#include <cstring>
#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

#include "platform/db/historyfunctions.h"

namespace {

// SQLCipher's own calls, linked in.
struct CipherApi {
    // Passed to registerHistoryFunctions as a template argument. Being constants taken from the
    // header included above, these calls are fixed at compile time to SQLCipher's.
    static constexpr auto user_data = sqlite3_user_data;
    static constexpr auto result_text = sqlite3_result_text;
    static constexpr auto result_int = sqlite3_result_int;
    static constexpr auto value_int = sqlite3_value_int;
    static constexpr auto create_function_v2 = sqlite3_create_function_v2;
};

} // namespace

namespace platform {

namespace {

// Looks texts up under one fixed context, so that the free functions and both classes share their
// translations.
QString msg(const char *text)
{
    return QCoreApplication::translate("CipherSqlDriver", text);
}

// How every file of ours is encrypted, stated rather than left to the
// library's defaults: these are SQLCipher 3.4.1's, which today's files were
// written with. A later SQLCipher has other defaults and would refuse those
// files; with the settings stated it opens them, and a move to new settings
// becomes a deliberate step of its own. 3.4.1 knows no algorithm pragmas and
// ignores them, as SQLite does any unknown pragma.
const char *const kCipherSettings[] = {
    "cipher_page_size = 1024",
    "kdf_iter = 64000",
    "cipher_hmac_algorithm = HMAC_SHA1",
    "cipher_kdf_algorithm = PBKDF2_HMAC_SHA1",
};

// Applies the settings to the database `schema` ("main" or an attached one)
// after its key and before its first read.
bool applyCipherSettings(sqlite3 *db, const QByteArray &schema)
{
    for (const char *setting : kCipherSettings) {
        const QByteArray sql = "PRAGMA " + schema + '.' + setting;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

// Damage to the file or its access, as opposed to a statement that failed.
bool isConnectionCode(int code)
{
    // The low byte of an extended code is its primary code, so one case covers all its variants:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_NOMEM: return true;
    default: return false;
    }
}

// The native code is the extended result code as text, as QSQLITE gives it,
// so that a unique violation reads "2067" with either driver.
QSqlError sqliteError(sqlite3 *db, const QString &driverText, QSqlError::ErrorType type)
{
    // sqlite3_open_v2 leaves a null handle when it cannot allocate one, and then there is no
    // connection to ask for a message.
    if (!db)
        return QSqlError(driverText, msg("out of memory"), type);
    // Code and message describe the latest call on the connection, so callers must build the error
    // before they reset, finalize or close anything.
    const int code = sqlite3_extended_errcode(db);
    const auto *message = static_cast<const char16_t *>(sqlite3_errmsg16(db));
    if (isConnectionCode(code))
        type = QSqlError::ConnectionError;
    return QSqlError(driverText, QString::fromUtf16(message), type, QString::number(code));
}

// The declared column type to the Qt type, by SQLite's affinity rules.
QMetaType metaTypeOfDeclared(const QString &declared)
{
    // The order of the tests decides when a name matches twice: FLOATING POINT contains INT and so
    // becomes qlonglong, not double. The BOOL test is an addition to SQLite's rules, and what
    // matches nothing, such as DECIMAL(10,2), is given as text.
    const QString t = declared.toUpper();
    if (t.contains(u"INT"_s))
        return QMetaType::fromType<qlonglong>();
    if (t.contains(u"CHAR"_s) || t.contains(u"CLOB"_s) || t.contains(u"TEXT"_s))
        return QMetaType::fromType<QString>();
    if (t.contains(u"BLOB"_s))
        return QMetaType::fromType<QByteArray>();
    if (t.contains(u"REAL"_s) || t.contains(u"FLOA"_s) || t.contains(u"DOUB"_s))
        return QMetaType::fromType<double>();
    if (t.startsWith(u"BOOL"_s))
        return QMetaType::fromType<bool>();
    return QMetaType::fromType<QString>();
}

// Serves result columns without a declared type, such as expressions. The value in the first row
// decides, and a NULL there counts as text.
QMetaType metaTypeOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return QMetaType::fromType<qlonglong>();
    case SQLITE_FLOAT: return QMetaType::fromType<double>();
    case SQLITE_BLOB: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// What Qt's drivers treat as SQL NULL when binding.
bool isNullValue(const QVariant &v)
{
    // In Qt 6 a QVariant holding a null QString is not null itself, so the types with a null state
    // of their own are looked into. An empty string that is not null is still bound as text.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDate: return v.toDate().isNull();
    case QMetaType::QTime: return v.toTime().isNull();
    case QMetaType::QDateTime: return v.toDateTime().isNull();
    case QMetaType::QUuid: return v.toUuid().isNull();
    default: return false;
    }
}

QString fromUtf16(const void *text, int bytes)
{
    // SQL NULL never gets here, as storeRow handles it first, so a missing pointer means empty
    // text. The length is in bytes: 10 bytes make 5 QChars.
    if (!text)
        return QString(u""_s);
    return QString(reinterpret_cast<const QChar *>(text), bytes / int(sizeof(QChar)));
}

// The defaults hold for an empty option string: open for writing, create the file if it is
// missing, and wait up to 5000 ms for a lock.
struct ConnectOptions {
    bool readOnly = false;
    bool existingOnly = false;
    int busyTimeout = 5000;
    // The last option that was not understood; open() refuses to go on unless this is empty.
    QString unknown;
};

// Splits the options at semicolons and ignores blanks around them. "CIPHER_OPEN_READONLY;
// CIPHER_BUSY_TIMEOUT=2000" sets readOnly and a timeout of 2000. A timeout without "=", with a
// negative number or with no number at all keeps the default and lands in unknown.
ConnectOptions parseOptions(const QString &text)
{
    ConnectOptions options;
    const QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        if (part == u"CIPHER_OPEN_READONLY"_s) {
            options.readOnly = true;
        } else if (part == u"CIPHER_OPEN_EXISTING"_s) {
            options.existingOnly = true;
        } else if (part.startsWith(u"CIPHER_BUSY_TIMEOUT"_s)) {
            const qsizetype eq = part.indexOf(u'=');
            bool ok = false;
            const int ms = eq < 0 ? -1 : part.mid(eq + 1).trimmed().toInt(&ok);
            if (ok && ms >= 0)
                options.busyTimeout = ms;
            else
                options.unknown = part;
        } else {
            options.unknown = part;
        }
    }
    return options;
}

} // namespace

// One statement and the rows it produced. Unless the query is forward only,
// every row read is kept, so that QSqlQueryModel and QSqlTableModel can seek
// back and forth: QSqlCachedResult, which Qt's own drivers use, is private.
class CipherSqlResult : public QSqlResult {
public:
    explicit CipherSqlResult(const CipherSqlDriver *driver) : QSqlResult(driver)
    {
        // Qt hands the driver over as const, but registering changes its list of results; close()
        // needs that list to reach this statement.
        const_cast<CipherSqlDriver *>(driver)->attach(this);
    }

    ~CipherSqlResult() override
    {
        // cipherDriver() can give null, so it is tested before use; the statement is finalized
        // either way.
        if (CipherSqlDriver *d = cipherDriver())
            d->detach(this);
        finalizeStatement();
    }

    // Called by the driver before it closes the connection.
    void finalizeStatement()
    {
        // The pointer is cleared, so that when the driver closes first and the query is destroyed
        // later, the statement is finalized only once.
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        clearRows();
    }

protected:
    QVariant data(int column) override
    {
        // A position outside the rows, a row no longer held and a column out of range all give an
        // invalid QVariant rather than an error.
        const QVariantList *row = currentRow();
        if (!row || column < 0 || column >= row->size())
            return QVariant();
        return row->at(column);
    }

    bool isNull(int column) override
    {
        const QVariantList *row = currentRow();
        return !row || column < 0 || column >= row->size() || row->at(column).isNull();
    }

    bool reset(const QString &query) override
    {
        // The path of a query executed straight from its text. Nothing is bound, so a placeholder
        // in such a text has the value NULL.
        if (!prepare(query))
            return false;
        return run(false);
    }

    bool prepare(const QString &query) override
    {
        // The old statement goes first, so a failed prepare leaves none behind and a later exec()
        // reports that no statement is prepared.
        finalizeStatement();
        setActive(false);
        setSelect(false);
        sqlite3 *db = connection();
        if (!db) {
            setLastError(QSqlError(msg("Unable to prepare statement"), msg("The database is not open."),
                                   QSqlError::ConnectionError));
            return false;
        }
        const void *tail = nullptr;
        const int rc = sqlite3_prepare16_v2(db, query.utf16(), int(query.size() * sizeof(QChar)), &m_stmt, &tail);
        if (rc != SQLITE_OK) {
            setLastError(sqliteError(db, msg("Unable to prepare statement"), QSqlError::StatementError));
            finalizeStatement();
            return false;
        }
        // SQLite reports success but gives no statement for a text made up of blanks or comments
        // only.
        if (!m_stmt) {
            setLastError(QSqlError(msg("Unable to prepare statement"), msg("The statement is empty."),
                                   QSqlError::StatementError));
            return false;
        }
        // Anything but blanks and comments after the first statement would be
        // dropped silently: refuse it instead.
        if (tail) {
            const auto *end = reinterpret_cast<const char16_t *>(query.utf16()) + query.size();
            const auto *rest = static_cast<const char16_t *>(tail);
            // The rest of the text is compiled as a statement of its own, without being run. After
            // "SELECT 1; -- done" it yields none and the query is accepted; after "SELECT 1;
            // SELECT 2" it yields one and the query is refused. Finalizing a null statement does
            // nothing.
            if (rest < end) {
                sqlite3_stmt *next = nullptr;
                sqlite3_prepare16_v2(db, rest, int((end - rest) * sizeof(char16_t)), &next, nullptr);
                const bool more = next != nullptr;
                sqlite3_finalize(next);
                if (more) {
                    setLastError(QSqlError(msg("Unable to execute statement"),
                                           msg("Only one statement can be executed at a time."),
                                           QSqlError::StatementError));
                    finalizeStatement();
                    return false;
                }
            }
        }
        return true;
    }

    bool exec() override
    {
        if (!m_stmt) {
            setLastError(QSqlError(msg("Unable to execute statement"), msg("No statement is prepared."),
                                   QSqlError::StatementError));
            return false;
        }
        return run(true);
    }

    // Positions the result on a row and steps through the statement only as far as needed. Qt's
    // fetchNext and fetchPrevious call it with the neighbouring index, so all moves but fetchLast
    // pass through here. On failure the position stays as it was.
    bool fetch(int index) override
    {
        if (index < 0 || !isActive() || !isSelect())
            return false;
        if (isForwardOnly()) {
            // The last row read has the index m_stepped - 1 and is the only one held. With three
            // rows read, fetch(2) succeeds at once, fetch(1) fails, and fetch(4) steps twice more.
            if (index < m_stepped - 1)
                return false;
            while (m_stepped - 1 < index) {
                if (!advance())
                    return false;
            }
            setAt(index);
            return true;
        }
        // Reads on until the row is in the cache or the rows end: with three rows held, fetch(5)
        // steps three more times. A row already held costs no step.
        while (m_rows.size() <= index && advance()) { }
        if (index >= m_rows.size())
            return false;
        setAt(index);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }

    bool fetchLast() override
    {
        if (!isActive() || !isSelect())
            return false;
        // The end can be found only by stepping to it. A scrollable query then holds every row in
        // memory, a forward-only one just the last.
        while (advance()) { }
        if (m_stepped == 0)
            return false;
        setAt(m_stepped - 1);
        return true;
    }

    // SQLite knows the number of rows only after reading them all.
    int size() override { return -1; }

    int numRowsAffected() override { return m_changes; }

    QVariant lastInsertId() const override
    {
        // The row id belongs to the connection, not to this statement, so it has to be read before
        // another query inserts a row. Zero means that nothing has been inserted on this
        // connection and becomes an invalid QVariant.
        if (!isActive())
            return QVariant();
        sqlite3 *db = connection();
        const qint64 id = db ? sqlite3_last_insert_rowid(db) : 0;
        return id ? QVariant(id) : QVariant();
    }

    QSqlRecord record() const override { return isActive() && isSelect() ? m_record : QSqlRecord(); }

    QVariant handle() const override { return QVariant::fromValue(static_cast<void *>(m_stmt)); }

    void detachFromResultSet() override
    {
        // Reached through QSqlQuery::finish(). The reset ends the read and lets go of its lock but
        // keeps the statement for another exec(), and m_exhausted keeps advance() from stepping it
        // in the meantime.
        if (m_stmt)
            sqlite3_reset(m_stmt);
        m_exhausted = true;
    }

private:
    CipherSqlDriver *cipherDriver() const
    {
        return const_cast<CipherSqlDriver *>(qobject_cast<const CipherSqlDriver *>(driver()));
    }

    sqlite3 *connection() const
    {
        const CipherSqlDriver *d = cipherDriver();
        return d ? d->connection() : nullptr;
    }

    const QVariantList *currentRow() const
    {
        const int row = at();
        // Qt's positions before the first row and after the last are both negative, so one test
        // covers them.
        if (row < 0)
            return nullptr;
        // A forward-only query holds one row, which is valid only while the position is the row
        // last stepped to.
        if (isForwardOnly())
            return row == m_stepped - 1 ? &m_current : nullptr;
        return row < m_rows.size() ? &m_rows.at(row) : nullptr;
    }

    void clearRows()
    {
        // Clears what a run leaves behind but not the statement, so that run() can start a
        // prepared statement over.
        m_rows.clear();
        m_current.clear();
        m_stepped = 0;
        m_exhausted = false;
        m_changes = -1;
        m_record = QSqlRecord();
    }

    // Executes the statement up to its first row and describes its columns. The result is set
    // active only at the very end, so a run that fails at any point leaves it inactive and fetch()
    // refuses to read from it.
    bool run(bool bind)
    {
        clearRows();
        setAt(QSql::BeforeFirstRow);
        setActive(false);
        setSelect(false);
        sqlite3 *db = connection();
        if (!db) {
            setLastError(QSqlError(msg("Unable to execute statement"), msg("The database is not open."),
                                   QSqlError::ConnectionError));
            return false;
        }
        // SQLite accepts new values only after a reset, and a reset keeps the old ones, so they
        // are cleared separately.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (bind && !bindAll())
            return false;

        // For a statement without rows, such as an INSERT, this one step does all the work. For a
        // SELECT it brings the first row, or SQLITE_DONE when there is none.
        const int rc = sqlite3_step(m_stmt);
        const int columns = sqlite3_column_count(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            setLastError(sqliteError(db, msg("Unable to execute statement"), QSqlError::StatementError));
            sqlite3_reset(m_stmt);
            return false;
        }
        for (int c = 0; c < columns; ++c) {
            const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(m_stmt, c));
            const void *declared = sqlite3_column_decltype16(m_stmt, c);
            QMetaType type;
            // A column taken straight from a table has a declared type. An expression such as
            // count(*) has none: the first row's value then gives the type, or text when there is
            // no row. This is why the fields are built after the step.
            if (declared)
                type = metaTypeOfDeclared(QString::fromUtf16(static_cast<const char16_t *>(declared)));
            else
                type = rc == SQLITE_ROW ? metaTypeOfStorage(sqlite3_column_type(m_stmt, c))
                                        : QMetaType::fromType<QString>();
            const void *table = sqlite3_column_table_name16(m_stmt, c);
            QSqlField field(QString::fromUtf16(name), type,
                            table ? QString::fromUtf16(static_cast<const char16_t *>(table)) : QString());
            m_record.append(field);
        }
        // The first row is stored now, while at() still stands before it: m_stepped is 1, and the
        // following fetch(0) finds the row without another step.
        if (rc == SQLITE_ROW) {
            storeRow();
        } else {
            m_exhausted = true;
            if (columns == 0)
                m_changes = sqlite3_changes(db);
            sqlite3_reset(m_stmt);
        }
        setSelect(columns > 0);
        setActive(true);
        return true;
    }

    bool bindAll()
    {
        const QVariantList values = boundValues();
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        // SQLite would take a parameter without a value as NULL and raise no error, so a count
        // that differs either way is refused.
        if (expected != values.size()) {
            setLastError(
                QSqlError(msg("Unable to bind parameters"),
                          msg("Parameter count mismatch: %1 expected, %2 given.").arg(expected).arg(values.size()),
                          QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            // SQLite numbers parameters from 1, the list from 0.
            const int index = i + 1;
            int rc = SQLITE_OK;
            if (isNullValue(v)) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else {
                // Whole numbers up to int size, wider ones, fractions and bytes keep their storage
                // class; everything else goes in as text. A time of five past nine is bound as
                // 09:05:00.000, with leading zeros, so that comparing the texts compares the
                // times. A QDate takes the default branch.
                switch (v.typeId()) {
                case QMetaType::QByteArray: {
                    const QByteArray bytes = v.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are destroyed at the end
                    // of this case. An empty array still has a non-null pointer and is stored as
                    // an empty blob, not as NULL.
                    rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar: rc = sqlite3_bind_int(m_stmt, index, v.toInt()); break;
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::ULong:
                case QMetaType::ULongLong: rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong()); break;
                case QMetaType::Double:
                case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, index, v.toDouble()); break;
                case QMetaType::QDateTime: rc = bindText(index, v.toDateTime().toString(Qt::ISODateWithMs)); break;
                case QMetaType::QTime: rc = bindText(index, v.toTime().toString(u"HH:mm:ss.zzz"_s)); break;
                default: rc = bindText(index, v.toString()); break;
                }
            }
            if (rc != SQLITE_OK) {
                setLastError(sqliteError(connection(), msg("Unable to bind parameters"), QSqlError::StatementError));
                return false;
            }
        }
        return true;
    }

    int bindText(int index, const QString &text)
    {
        // The text is often a temporary of the caller, so SQLite must take its own copy. The
        // length is given in bytes, two for each QChar.
        return sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }

    // Steps to the next row; false at the end or on an error.
    bool advance()
    {
        // Stepping a finished statement again would start it over from its first row, so the end
        // is remembered. The statement is null once the driver has closed the connection.
        if (m_exhausted || !m_stmt)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            storeRow();
            return true;
        }
        m_exhausted = true;
        // The caller gets false for an error as for the end of the rows; only lastError() tells
        // them apart, as cipherVerify does after its loop. The error is built before the reset
        // below.
        if (rc != SQLITE_DONE)
            setLastError(sqliteError(connection(), msg("Unable to fetch row"), QSqlError::StatementError));
        // Releases the read lock as soon as the rows are all read.
        sqlite3_reset(m_stmt);
        return false;
    }

    // Turns the row SQLite stands on into values. The type is asked for in every row, because a
    // SQLite column may hold different types from one row to the next, whatever it was declared
    // as.
    void storeRow()
    {
        const int columns = sqlite3_column_count(m_stmt);
        QVariantList row;
        row.reserve(columns);
        const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER: {
                const qint64 value = sqlite3_column_int64(m_stmt, c);
                if (policy == QSql::LowPrecisionInt32)
                    row.append(int(value));
                else
                    row.append(value);
                break;
            }
            case SQLITE_FLOAT: {
                // A value of 3.7 becomes 3 under both integer policies, as the conversion cuts off
                // the fraction, and stays 3.7 under the others. Whole numbers are narrowed by
                // LowPrecisionInt32 alone.
                const double value = sqlite3_column_double(m_stmt, c);
                if (policy == QSql::LowPrecisionInt32)
                    row.append(int(value));
                else if (policy == QSql::LowPrecisionInt64)
                    row.append(qint64(value));
                else
                    row.append(value);
                break;
            }
            // A null variant that still carries a type: isNull() is true for it, and toString()
            // gives an empty string.
            case SQLITE_NULL: row.append(QVariant(QMetaType::fromType<QString>())); break;
            case SQLITE_BLOB: {
                const void *data = sqlite3_column_blob(m_stmt, c);
                const int bytes = sqlite3_column_bytes(m_stmt, c);
                // An empty blob stays an empty, not a null, byte array.
                row.append(data ? QByteArray(static_cast<const char *>(data), bytes) : QByteArray("", 0));
                break;
            }
            default: {
                // The text has to be asked for before its length, since the first call may convert
                // it to UTF-16 and the length is that of the converted text.
                const void *text = sqlite3_column_text16(m_stmt, c);
                const int bytes = sqlite3_column_bytes16(m_stmt, c);
                row.append(fromUtf16(text, bytes));
                break;
            }
            }
        }
        // Counted in both modes, so that fetchLast() and the forward-only checks can work out the
        // index of the last row read as m_stepped - 1.
        ++m_stepped;
        if (isForwardOnly())
            m_current = std::move(row);
        else
            m_rows.append(std::move(row));
    }

    // Owned by this result; null when nothing is prepared and after the driver has closed.
    sqlite3_stmt *m_stmt = nullptr;
    QList<QVariantList> m_rows; // every row read so far (scrollable queries)
    QVariantList m_current; // the last row read (forward-only queries)
    int m_stepped = 0; // rows read from SQLite so far
    // Set at the end of the rows, on an error and by detachFromResultSet(); no step is taken until
    // run() clears it.
    bool m_exhausted = false;
    // Stays -1 for a statement that has columns; otherwise holds the count SQLite gave after the
    // run.
    int m_changes = -1;
    QSqlRecord m_record;
};

CipherSqlDriver::CipherSqlDriver(QObject *parent) : QSqlDriver(parent)
{
}

CipherSqlDriver::~CipherSqlDriver()
{
    close();
}

bool CipherSqlDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case LowPrecisionNumbers:
    case SimpleLocking:
    case FinishQuery: return true;
    // Named placeholders are rewritten to positional ones by QSqlResult.
    case NamedPlaceholders:
    // size() gives -1, so this has to be denied; QSqlQueryModel then fetches its rows in portions
    // instead of asking for their number.
    case QuerySize:
    case BatchOperations:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery: return false;
    }
    return false;
}

namespace {

// platform::foldForMatch as an SQL function of this engine.
void foldSqlFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // NULL stays NULL, so a missing name does not turn into an empty folded one. The function is
    // registered with exactly one argument, so argv[0] is there.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text first, length second, as the length is that of the UTF-16 form. It counts bytes: 12 of
    // them are 6 code units.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString folded = platform::foldForMatch(QString::fromUtf16(text, bytes / 2));
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

// Opens and unlocks the file, then makes the connection ready for its triggers. The user name,
// host and port that Qt passes are ignored. Each failure goes through the lambda below, which
// leaves the driver closed with its error set.
bool CipherSqlDriver::open(const QString &db, const QString &, const QString &password, const QString &, int,
                           const QString &connOpts)
{
    if (isOpen())
        close();

    // A failed sqlite3_open_v2 usually leaves a handle that must be closed as well. The error
    // passed in was built before the call, while the handle still held its message.
    const auto fail = [this](const QSqlError &error) {
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        setLastError(error);
        setOpenError(true);
        return false;
    };

    // Refused before the file is touched: without a key the library works as plain SQLite and
    // would create an unencrypted file where none exists.
    if (password.isEmpty())
        return fail(QSqlError(msg("Unable to open database"),
                              msg("The database is protected by a password, and none was given."),
                              QSqlError::ConnectionError));
    const ConnectOptions options = parseOptions(connOpts);
    // A misspelt option must not be passed over: with a mistyped CIPHER_OPEN_READONLY the file
    // would be opened for writing.
    if (!options.unknown.isEmpty())
        return fail(QSqlError(msg("Unable to open database"), msg("Unknown connect option: %1").arg(options.unknown),
                              QSqlError::ConnectionError));

    // SQLite takes an empty file for an empty database: for one that must
    // exist already, that is a file which is not a database.
    const QFileInfo info(db);
    // The code is given by hand, since there is no connection yet to ask. It is the one the first
    // read gives for a file that cannot be decrypted, so callers can treat both alike.
    if (options.existingOnly && info.isFile() && info.size() == 0)
        return fail(QSqlError(msg("Unable to open database"),
                              msg("The file is empty: it is not an encrypted database."), QSqlError::ConnectionError,
                              QString::number(SQLITE_NOTADB)));

    int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // With CIPHER_OPEN_EXISTING a missing file is therefore an error, not a new database.
    if (!options.readOnly && !options.existingOnly)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray path = QFile::encodeName(db);
    if (sqlite3_open_v2(path.constData(), &m_db, flags, nullptr) != SQLITE_OK)
        return fail(sqliteError(m_db, msg("Unable to open database"), QSqlError::ConnectionError));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, options.busyTimeout);

    // A buffer of its own, overwritten as soon as sqlite3_key has taken the key. explicit_bzero is
    // used because a compiler may drop a plain memset of memory that is not read again. The result
    // is tested only afterwards, so the buffer is cleared on failure too.
    QByteArray key = password.toUtf8();
    const int keyed = sqlite3_key(m_db, key.constData(), int(key.size()));
    explicit_bzero(key.data(), size_t(key.size()));
    if (keyed != SQLITE_OK)
        return fail(sqliteError(m_db, msg("Unable to open database"), QSqlError::ConnectionError));

    // A plain SQLite engine would accept the key and ignore it: make sure the
    // file really is encrypted by this library.
    bool cipherActive = false;
    sqlite3_exec(
        m_db, "PRAGMA cipher_version",
        [](void *active, int columns, char **values, char **) {
            *static_cast<bool *>(active) = columns > 0 && values[0] && values[0][0];
            return 0;
        },
        &cipherActive, nullptr);
    if (!cipherActive)
        return fail(QSqlError(msg("Unable to open database"), msg("The encryption library is not available."),
                              QSqlError::ConnectionError));
    // The page size and the number of key iterations decide how the first page is decrypted, so
    // they must be in place before the read below.
    if (!applyCipherSettings(m_db, "main"))
        return fail(sqliteError(m_db, msg("Unable to open database"), QSqlError::ConnectionError));

    // The key is checked on the first read only; a wrong password, a plain
    // SQLite file or any other file fails here without anything written.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Only SQLITE_NOTADB gets the sentence about the password; a locked file, for one, keeps
        // the engine's own words. The native code is passed on in both cases.
        const QSqlError native = sqliteError(m_db, QString(), QSqlError::ConnectionError);
        const int code = native.nativeErrorCode().toInt();
        const QString text = (code & 0xff) == SQLITE_NOTADB
            ? msg("The password is wrong, or the file is not an encrypted database.")
            : native.databaseText();
        return fail(
            QSqlError(msg("Unable to open database"), text, QSqlError::ConnectionError, native.nativeErrorCode()));
    }

    // The triggers that keep folded names call it on every write.
    if (sqlite3_create_function_v2(m_db, "fold_name", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, foldSqlFunction,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return fail(sqliteError(m_db, msg("Unable to open database"), QSqlError::ConnectionError));
    // SQL functions belong to a connection, not to the file, so they are registered at each open.
    // A trigger calling one that is not there would make its write fail.
    if (!registerHistoryFunctions<CipherApi>(m_db, historyUser().toUtf8(), historyWorkstation().toUtf8()))
        return fail(sqliteError(m_db, msg("Unable to open database"), QSqlError::ConnectionError));

    setOpen(true);
    setOpenError(false);
    return true;
}

void CipherSqlDriver::close()
{
    if (!m_db)
        return;
    // Statements still held by queries would keep the file open.
    const QList<CipherSqlResult *> results = m_results;
    // Each result loses its statement but stays registered until it is destroyed. A query that
    // outlives the connection then finds no statement and reads nothing more.
    for (CipherSqlResult *result : results)
        result->finalizeStatement();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult *CipherSqlDriver::createResult() const
{
    // The caller owns the result; a QSqlQuery built from it takes it over, as in tables() and
    // record().
    return new CipherSqlResult(this);
}

// Runs a fixed statement on the handle without a result object. The type is the caller's wish
// only: a COMMIT that fails on a full disk comes out as a ConnectionError, because sqliteError
// replaces it for such codes.
bool CipherSqlDriver::execSimple(const char *sql, const QString &what, QSqlError::ErrorType type)
{
    if (!m_db) {
        setLastError(QSqlError(what, msg("The database is not open."), QSqlError::ConnectionError));
        return false;
    }
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        setLastError(sqliteError(m_db, what, type));
        return false;
    }
    return true;
}

bool CipherSqlDriver::beginTransaction()
{
    // A plain BEGIN takes no lock yet, so a busy database shows up at the first read or write
    // after it, not here.
    return execSimple("BEGIN", msg("Unable to begin transaction"), QSqlError::TransactionError);
}

bool CipherSqlDriver::commitTransaction()
{
    return execSimple("COMMIT", msg("Unable to commit transaction"), QSqlError::TransactionError);
}

bool CipherSqlDriver::rollbackTransaction()
{
    return execSimple("ROLLBACK", msg("Unable to roll back transaction"), QSqlError::TransactionError);
}

QStringList CipherSqlDriver::tables(QSql::TableType type) const
{
    QStringList result;
    if (!isOpen())
        return result;
    QStringList conditions;
    // In LIKE an underscore stands for any character, so it is escaped; otherwise a table named
    // sqliteXnotes would be left out here and counted as a system table below.
    if (type & QSql::Tables)
        conditions << u"(type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\')"_s;
    if (type & QSql::Views)
        conditions << u"type = 'view'"_s;
    if (type & QSql::SystemTables)
        conditions << u"(type = 'table' AND name LIKE 'sqlite\\_%' ESCAPE '\\')"_s;
    if (!conditions.isEmpty()) {
        // A query built on a bare result needs no QSqlDatabase, so the driver can question its own
        // connection from a const method.
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        if (query.exec(u"SELECT name FROM sqlite_master WHERE "_s + conditions.join(u" OR "_s) + u" ORDER BY name"_s)) {
            while (query.next())
                result << query.value(0).toString();
        }
    }
    // The master table does not list itself, so it is added by hand.
    if (type & QSql::SystemTables)
        result << u"sqlite_master"_s;
    return result;
}

QString CipherSqlDriver::unquotedTable(const QString &tableName) const
{
    // Takes off the outer quotes and halves the doubled ones: "a""b" becomes a"b. A name without
    // quotes is returned as it is.
    if (isIdentifierEscaped(tableName, TableName))
        return tableName.mid(1, tableName.size() - 2).replace(u"\"\""_s, u"\""_s);
    return tableName;
}

QSqlRecord CipherSqlDriver::record(const QString &tableName) const
{
    QSqlRecord result;
    if (!isOpen() || tableName.isEmpty())
        return result;
    const QString table = unquotedTable(tableName);
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    if (!query.exec(u"PRAGMA table_info("_s + escapeIdentifier(table, TableName) + u')'))
        return result;
    while (query.next()) {
        // The columns of table_info by index: 1 name, 2 declared type, 3 not null, 4 default, 5
        // place in the primary key.
        const QString declared = query.value(2).toString();
        QSqlField field(query.value(1).toString(), metaTypeOfDeclared(declared), table);
        field.setRequired(query.value(3).toInt() != 0);
        if (!query.isNull(4))
            field.setDefaultValue(query.value(4));
        // An INTEGER PRIMARY KEY is the rowid: SQLite fills it in.
        field.setAutoValue(query.value(5).toInt() > 0 && declared.compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0);
        result.append(field);
    }
    return result;
}

QSqlIndex CipherSqlDriver::primaryIndex(const QString &tableName) const
{
    const QString table = unquotedTable(tableName);
    QSqlIndex index(table);
    if (!isOpen() || table.isEmpty())
        return index;
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    if (!query.exec(u"PRAGMA table_info("_s + escapeIdentifier(table, TableName) + u')'))
        return index;
    // table_info lists columns in table order, but the index must follow the key. For a table (a,
    // b) with PRIMARY KEY (b, a), a has position 2 and b has 1, and the map puts b first. Position
    // 0 means that the column is not in the key.
    std::map<int, QSqlField> keyColumns; // by position in the key
    while (query.next()) {
        const int position = query.value(5).toInt();
        if (position > 0)
            keyColumns.emplace(
                position, QSqlField(query.value(1).toString(), metaTypeOfDeclared(query.value(2).toString()), table));
    }
    for (const auto &[position, field] : keyColumns)
        index.append(field);
    return index;
}

QString CipherSqlDriver::escapeIdentifier(const QString &identifier, IdentifierType type) const
{
    // A name already in quotes comes back unchanged, so quoting twice does no harm. A bare a"b
    // becomes "a""b".
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    QString escaped = identifier;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}

QVariant CipherSqlDriver::handle() const
{
    return QVariant::fromValue(static_cast<void *>(m_db));
}

void registerCipherDriver()
{
    // However many callers or threads come here, the driver is registered once; cipherVerify
    // therefore calls it without asking. QSqlDatabase takes over the creator object.
    static std::once_flag once;
    std::call_once(once,
                   [] { QSqlDatabase::registerSqlDriver(CipherDriverName, new QSqlDriverCreator<CipherSqlDriver>); });
}

namespace {

// Returns false in every case, so that a caller can report and leave in one statement.
bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

void removeWithJournal(const QString &path)
{
    // SQLite keeps its rollback journal beside the database under this name, and an interrupted
    // write can leave it there. Removing a file that does not exist merely returns false.
    QFile::remove(path);
    QFile::remove(path + u"-journal"_s);
}

} // namespace

// Rebuilds the open database into a new file with the same password, through a second database
// attached to the same connection. The source is only read. The target must not exist yet, and on
// any failure after the attach is tried the partial file is removed.
bool cipherCompactInto(QSqlDatabase &db, const QString &target, QString *error)
{
    auto *driver = qobject_cast<CipherSqlDriver *>(db.driver());
    if (!driver || !db.isOpen() || !driver->connection())
        return failWith(error, msg("The database to compact is not an open encrypted database."));
    if (target.isEmpty())
        return failWith(error, msg("No name was given for the compacted copy."));
    const QFileInfo targetInfo(target);
    // exists() follows a link and is false when the link leads nowhere, so links are tested for
    // separately.
    if (targetInfo.exists() || targetInfo.isSymLink())
        return failWith(error, msg("The file %1 exists already.").arg(QDir::toNativeSeparators(target)));
    if (!targetInfo.absoluteDir().exists())
        return failWith(error,
                        msg("The folder %1 does not exist.").arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
    // Autocommit is off inside a transaction. The copy would then contain changes that a rollback
    // could still take back.
    if (!sqlite3_get_autocommit(driver->connection()))
        return failWith(error, msg("The database cannot be compacted while a transaction is open."));

    // Written under a temporary name and renamed when complete, so that an
    // interrupted copy never looks like a finished one.
    const QString partial = targetInfo.absoluteDir().filePath(
        u'.' + targetInfo.fileName() + u".partial-"_s + QString::number(QRandomGenerator::global()->generate64(), 16));

    QSqlQuery query(db);
    query.prepare(u"ATTACH DATABASE ? AS compact_target KEY ?"_s);
    query.addBindValue(partial);
    // The same bytes sqlite3_key received when the database was opened.
    query.addBindValue(db.password().toUtf8());
    if (!query.exec()) {
        const QString text = query.lastError().databaseText();
        removeWithJournal(partial);
        return failWith(error, msg("The compacted copy cannot be created: %1").arg(text));
    }
    // An attached file takes the library's defaults, not the main file's.
    if (!applyCipherSettings(driver->connection(), "compact_target")) {
        // The text is read before the DETACH, which sets a new message on the connection. The file
        // is detached before it is removed, so that it is no longer in use.
        const QString text = QString::fromUtf8(sqlite3_errmsg(driver->connection()));
        query.exec(u"DETACH DATABASE compact_target"_s);
        removeWithJournal(partial);
        return failWith(error, msg("The compacted copy cannot be created: %1").arg(text));
    }
    // From here on exported turns false at the first failure and text keeps its message; the
    // remaining copying is skipped, but the detaching is not.
    bool exported = query.exec(u"SELECT sqlcipher_export('compact_target')"_s);
    QString text = exported ? QString() : query.lastError().databaseText();
    // sqlcipher_export leaves these header numbers at zero; programs keep
    // their schema version in user_version.
    for (const QString &pragma : {u"user_version"_s, u"application_id"_s}) {
        if (!exported)
            break;
        exported = query.exec(u"PRAGMA main."_s + pragma) && query.next();
        const qint64 value = exported ? query.value(0).toLongLong() : 0;
        exported = exported && query.exec(u"PRAGMA compact_target."_s + pragma + u" = "_s + QString::number(value));
        if (!exported)
            text = query.lastError().databaseText();
    }
    // A statement still reading would keep the attached database locked and make the DETACH fail.
    query.finish();
    // The DETACH stands first in the condition so that it runs even after a failed export; its own
    // error counts only when nothing failed before it.
    if (!query.exec(u"DETACH DATABASE compact_target"_s) && exported) {
        exported = false;
        text = query.lastError().databaseText();
    }
    if (!exported) {
        removeWithJournal(partial);
        return failWith(error, msg("The compacted copy cannot be written: %1").arg(text));
    }
    QString why;
    // The target was tested before the copying began, and a file may have appeared there since, so
    // NewOnly is asked for here again.
    if (!placeFile(partial, target, Placement::NewOnly, &why)) {
        removeWithJournal(partial);
        return failWith(error,
                        msg("The compacted copy cannot be saved as %1: %2").arg(QDir::toNativeSeparators(target), why));
    }
    return true;
}

// Opens the file on a connection of its own and has SQLite check it throughout. A wrong password
// fails at open(), damage in the check; error tells which.
bool cipherVerify(const QString &path, const QString &password, QString *error)
{
    if (!QFileInfo(path).isFile())
        return failWith(error, msg("The file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
    registerCipherDriver();
    // addDatabase replaces a connection of the same name, so each call uses a fresh one.
    const QString name = u"cipher-verify-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(CipherDriverName, name);
        db.setDatabaseName(path);
        db.setPassword(password);
        // Read-only alone creates nothing, but the second option also brings the test for an empty
        // file, which would otherwise pass as an empty database.
        db.setConnectOptions(u"CIPHER_OPEN_READONLY;CIPHER_OPEN_EXISTING"_s);
        if (!db.open()) {
            message = db.lastError().databaseText();
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(u"PRAGMA integrity_check"_s)) {
                message = query.lastError().databaseText();
            } else {
                QStringList problems;
                // The check gives the single row "ok" or one row for each problem. The first five
                // go into the message; the others are read and dropped.
                while (query.next()) {
                    const QString line = query.value(0).toString();
                    if (line != u"ok"_s && problems.size() < 5)
                        problems << line;
                }
                // next() also returns false when reading breaks off, and without this a check cut
                // short could pass as complete.
                if (query.lastError().isValid())
                    problems << query.lastError().databaseText();
                ok = problems.isEmpty();
                if (!ok)
                    message = msg("The file is damaged: %1").arg(problems.join(u"; "_s));
            }
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of the connection left when it is removed; the inner
    // block has ended both by now.
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return failWith(error, message);
    return true;
}

} // namespace platform
