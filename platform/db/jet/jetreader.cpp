#include "platform/db/jet/jetreader.h"

// mdbtools.h includes glib inside its extern "C" block, which fails unless
// glib has been seen first.
#include <glib.h>
#include <mdbtools.h>

#include <QBitArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

constexpr qsizetype kHeaderSize = 32;
// Short text holds at most 255 characters; even four UTF-8 bytes each fit.
// libmdb's default bind size (16 KiB) would cut long memos short: they get
// Options::maxValueBytes.
constexpr size_t kShortBuffer = 2048;
// The old engine's own limits: 255 columns and 32 indexes per table (the
// hidden halves of relationships counted too, hence the margin).
constexpr unsigned kMaxColumns = 255;
constexpr unsigned kMaxIndexes = 256;

QString typeName(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return u"Yes/No"_s;
    case MDB_BYTE: return u"Byte"_s;
    case MDB_INT: return u"Integer"_s;
    case MDB_LONGINT: return u"Long Integer"_s;
    case MDB_MONEY: return u"Currency"_s;
    case MDB_FLOAT: return u"Single"_s;
    case MDB_DOUBLE: return u"Double"_s;
    case MDB_DATETIME: return u"Date/Time"_s;
    case MDB_BINARY: return u"Binary"_s;
    case MDB_TEXT: return u"Text"_s;
    case MDB_OLE: return u"OLE Object"_s;
    case MDB_MEMO: return u"Memo"_s;
    case MDB_REPID: return u"Replication ID"_s;
    case MDB_NUMERIC: return u"Decimal"_s;
    case MDB_COMPLEX: return u"Attachment"_s;
    default: return u"type %1"_s.arg(mdbType);
    }
}

ColumnType columnType(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return ColumnType::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX: return ColumnType::Integer;
    case MDB_MONEY: return ColumnType::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return ColumnType::Real;
    case MDB_DATETIME: return ColumnType::DateTime;
    case MDB_BINARY:
    case MDB_OLE: return ColumnType::Binary;
    case MDB_MEMO: return ColumnType::Memo;
    default: return ColumnType::Text; // text, replication ids, anything newer
    }
}

// How a column's value is taken out of a fetched row.
enum class Fetch {
    Raw, // fixed-size value read from the page as stored
    Bool, // libmdb's "0"/"1"
    Text, // libmdb's UTF-8 text, short
    LongText, // libmdb's UTF-8 text of a memo
    Ole, // long binary, read page by page
};

Fetch fetchKind(int mdbType)
{
    switch (mdbType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY: return Fetch::Raw;
    case MDB_BOOL: return Fetch::Bool;
    case MDB_MEMO: return Fetch::LongText;
    case MDB_OLE: return Fetch::Ole;
    default: return Fetch::Text;
    }
}

template<typename T> T readLe(const unsigned char *p)
{
    return qFromLittleEndian<T>(p);
}

// A float typed into the old program as 0.15 is stored as the nearest single;
// handing on its shortest decimal spelling keeps 0.15 rather than 0.150000006.
double singleToDouble(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = double(value);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, result);
    return result;
}

// libmdb hands names over as UTF-8, Jet 3 ones already decoded.
QString fromMdb(const char *name)
{
    return QString::fromUtf8(name);
}

MdbColumn *columnAt(MdbTableDef *table, unsigned i)
{
    return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
}

// Frees a table definition read for one purpose.
struct TableDefGuard {
    MdbTableDef *table = nullptr;
    ~TableDefGuard()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

} // namespace

bool isJetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kHeaderSize);
    // Bytes 4..18 name the engine; Jet 3 and 4 say "Jet", Access 2007 and later "ACE".
    const QByteArray engine = head.mid(4, 15);
    return engine == "Standard Jet DB" || engine == "Standard ACE DB";
}

QDateTime jetDateTimeFromDays(double days)
{
    // The old engine accepts years 100 to 9999; beyond that a value is damaged.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return {};
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    if (seconds >= 86400) {
        // A fraction a hair below one day rounds to the next midnight.
        date = date.addDays(1);
        seconds -= 86400;
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

struct JetReader::Private {
    MdbHandle *mdb = nullptr;
    Options options;
    QString path;
    QList<LegacyTable> tables;
    QString error;

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    MdbCatalogEntry *findEntry(const QString &name) const
    {
        MdbCatalogEntry *caseless = nullptr;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            const QString entryName = fromMdb(entry->object_name);
            if (entryName == name)
                return entry;
            if (!caseless && entryName.compare(name, Qt::CaseInsensitive) == 0)
                caseless = entry;
        }
        return caseless;
    }

    bool checkCounts(MdbTableDef *def, const QString &tableName);
    bool readCatalog();
    qint64 rowsHeldBy(quint32 definitionPage);

    // Live rows on the data pages of each table, by the page of its
    // definition; read from the file once, when first asked.
    QHash<quint32, qint64> heldRows;
    bool pagesCounted = false;
};

namespace {

constexpr quint8 kDataPage = 0x01;
constexpr quint16 kDeletedRow = 0x4000;
constexpr quint16 kRowOffset = 0x1fff;

// Which pages the file's map of free pages (the first row of page 1) marks
// free. A table's page freed as a whole keeps its owner and its rows, so
// only pages in use count. False when the map is not of a known form.
bool readFreePages(QFile &file, qsizetype pageSize, qsizetype countAt, QBitArray &free)
{
    const qint64 pageCount = file.size() / pageSize;
    free = QBitArray(qsizetype(pageCount));
    QByteArray page(pageSize, Qt::Uninitialized);
    if (!file.seek(pageSize) || file.read(page.data(), pageSize) != pageSize)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(page.constData());
    if (p[0] != kDataPage || readLe<quint16>(p + countAt) == 0)
        return false;
    const qsizetype rowStart = readLe<quint16>(p + countAt + 2) & kRowOffset;
    if (rowStart < countAt + 4 || rowStart + 5 > pageSize)
        return false;
    const unsigned char *row = p + rowStart;
    const qsizetype rowSize = pageSize - rowStart;
    const auto mark = [&](qint64 first, const unsigned char *bits, qsizetype bytes) {
        for (qsizetype i = 0; i < bytes * 8; ++i) {
            if ((bits[i / 8] >> (i % 8) & 1) && first + i < pageCount)
                free.setBit(qsizetype(first + i));
        }
    };
    if (row[0] == 0) { // the bits themselves, from a first page on
        mark(readLe<quint32>(row + 1), row + 5, rowSize - 5);
        return true;
    }
    if (row[0] != 1) // the pages that hold the bits
        return false;
    QByteArray mapPage(pageSize, Qt::Uninitialized);
    const qint64 perPage = qint64(pageSize - 4) * 8;
    for (qsizetype k = 0; 1 + 4 * (k + 1) <= rowSize; ++k) {
        const quint32 at = readLe<quint32>(row + 1 + 4 * k);
        if (at == 0)
            continue;
        if (at >= pageCount || !file.seek(qint64(at) * pageSize) || file.read(mapPage.data(), pageSize) != pageSize)
            return false;
        mark(k * perPage, reinterpret_cast<const unsigned char *>(mapPage.constData()) + 4, pageSize - 4);
    }
    return true;
}

} // namespace

qint64 JetReader::Private::rowsHeldBy(quint32 definitionPage)
{
    // Every data page names the table it belongs to (its definition's page)
    // and lists its rows; a deleted row keeps its slot, flagged. libmdb finds
    // a table's rows through its definition only, so a damaged or replaced
    // definition reads short without an error: the pages in use tell.
    if (!pagesCounted) {
        pagesCounted = true;
        const qsizetype pageSize = qsizetype(mdb->fmt->pg_size);
        const qsizetype countAt = mdb->fmt->row_count_offset;
        QFile file(path);
        QBitArray free;
        if (pageSize < 64 || !file.open(QIODevice::ReadOnly) || !readFreePages(file, pageSize, countAt, free)
            || !file.seek(0))
            return -1;
        QByteArray page(pageSize, Qt::Uninitialized);
        for (qsizetype number = 0; file.read(page.data(), pageSize) == pageSize; ++number) {
            const auto *p = reinterpret_cast<const unsigned char *>(page.constData());
            if (p[0] != kDataPage || free.testBit(number))
                continue;
            const quint32 owner = readLe<quint32>(p + 4);
            const qsizetype rowSlots = readLe<quint16>(p + countAt);
            if (countAt + 2 + 2 * rowSlots > pageSize)
                continue;
            qint64 live = 0;
            for (qsizetype i = 0; i < rowSlots; ++i)
                live += (readLe<quint16>(p + countAt + 2 + 2 * i) & kDeletedRow) ? 0 : 1;
            heldRows[owner] += live;
        }
    }
    return pagesCounted && heldRows.isEmpty() ? -1 : heldRows.value(definitionPage, 0);
}

bool JetReader::Private::checkCounts(MdbTableDef *def, const QString &tableName)
{
    // libmdb allocates and reads by these counts without bounds; a damaged
    // definition would have it loop or take all memory.
    if (!def)
        return fail(u"The definition of table \"%1\" cannot be read."_s.arg(tableName));
    if (def->num_cols == 0 || def->num_cols > kMaxColumns || def->num_var_cols > def->num_cols)
        return fail(
            u"The definition of table \"%1\" is damaged: it declares %2 columns."_s.arg(tableName).arg(def->num_cols));
    if (def->num_idxs > kMaxIndexes || def->num_real_idxs > def->num_idxs)
        return fail(
            u"The definition of table \"%1\" is damaged: it declares %2 indexes."_s.arg(tableName).arg(def->num_idxs));
    return true;
}

bool JetReader::Private::readCatalog()
{
    // The catalog is itself a table (MSysObjects, on page 2) whose definition
    // states how many objects it holds; a damaged page loses some of them
    // without any error from libmdb, so the two are compared.
    MdbCatalogEntry catalogTable;
    std::memset(&catalogTable, 0, sizeof catalogTable);
    catalogTable.mdb = mdb;
    catalogTable.table_pg = 2;
    std::strcpy(catalogTable.object_name, "MSysObjects");
    qint64 declaredObjects = -1;
    {
        TableDefGuard guard{mdb_read_table(&catalogTable)};
        if (!checkCounts(guard.table, u"MSysObjects"_s))
            return fail(u"The list of tables in %1 is damaged: %2"_s.arg(path, error));
        declaredObjects = guard.table->num_rows;
    }
    if (!mdb_read_catalog(mdb, MDB_ANY))
        return fail(u"The list of tables in %1 cannot be read."_s.arg(path));
    if (qint64(mdb->num_catalog) != declaredObjects)
        return fail(u"The list of tables in %1 is damaged: it declares %2 objects, but only %3 can be read, "
                    u"so tables would be missing."_s.arg(path)
                        .arg(declaredObjects)
                        .arg(mdb->num_catalog));
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        TableDefGuard guard{mdb_read_table(entry)};
        MdbTableDef *def = guard.table;
        const QString tableName = fromMdb(entry->object_name);
        if (!checkCounts(def, tableName))
            return false;
        if (!mdb_read_columns(def) || def->columns->len != def->num_cols)
            return fail(u"The definition of table \"%1\" cannot be read."_s.arg(tableName));
        mdb_read_indices(def);

        LegacyTable table;
        table.name = tableName;
        table.rowCount = def->num_rows;
        for (unsigned c = 0; c < def->num_cols; ++c) {
            MdbColumn *col = columnAt(def, c);
            LegacyColumn column;
            column.name = fromMdb(col->name);
            column.type = columnType(col->col_type);
            column.nativeType = typeName(col->col_type);
            if (col->col_type == MDB_TEXT)
                column.size = IS_JET3(mdb) ? col->col_size : col->col_size / 2;
            const char *required = mdb_col_get_prop(col, "Required");
            column.required = required && qstrcmp(required, "yes") == 0;
            column.autoNumber = col->is_long_auto != 0;
            table.columns.append(column);
        }
        if (def->indices) {
            for (unsigned x = 0; x < def->num_idxs; ++x) {
                auto *idx = static_cast<MdbIndex *>(g_ptr_array_index(def->indices, x));
                // Type 2 is the hidden half of a relationship, not an index of its own.
                if (idx->index_type == 2)
                    continue;
                LegacyIndex index;
                index.name = fromMdb(idx->name);
                index.primaryKey = idx->index_type == 1;
                index.unique = index.primaryKey || (idx->flags & MDB_IDX_UNIQUE);
                for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                    const int colNum = idx->key_col_num[k] - 1;
                    if (colNum >= 0 && unsigned(colNum) < def->num_cols)
                        index.columns.append(fromMdb(columnAt(def, unsigned(colNum))->name));
                }
                if (!index.columns.isEmpty())
                    table.indexes.append(index);
            }
        }
        tables.append(table);
    }
    return true;
}

JetReader::JetReader() : d(std::make_unique<Private>())
{
}

JetReader::~JetReader()
{
    close();
}

bool JetReader::open(const QString &path)
{
    return open(path, Options{});
}

bool JetReader::open(const QString &path, const Options &options)
{
    close();
    d->path = path;
    d->options = options;
    d->error.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return d->fail(u"The file %1 does not exist."_s.arg(path));
    if (!info.isReadable())
        return d->fail(u"The file %1 cannot be read."_s.arg(path));
    if (!isJetFile(path))
        return d->fail(u"The file %1 is not a Jet database."_s.arg(path));

    // libmdb takes the Jet 3 character set from the environment when opening.
    static constexpr char kCharsetVariable[] = "MDB_JET3_CHARSET";
    const bool override = !options.jet3Charset.isEmpty();
    const bool hadVariable = qEnvironmentVariableIsSet(kCharsetVariable);
    const QByteArray previous = qgetenv(kCharsetVariable);
    if (override)
        qputenv(kCharsetVariable, options.jet3Charset);
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (override) {
        if (hadVariable)
            qputenv(kCharsetVariable, previous);
        else
            qunsetenv(kCharsetVariable);
    }
    if (!d->mdb)
        return d->fail(u"The file %1 cannot be opened as a Jet database."_s.arg(path));
    if (!d->readCatalog()) {
        const QString why = d->error;
        close();
        d->error = why;
        return false;
    }
    return true;
}

void JetReader::close()
{
    if (d->mdb)
        mdb_close(d->mdb);
    d->mdb = nullptr;
    d->tables.clear();
    d->heldRows.clear();
    d->pagesCounted = false;
}

bool JetReader::isOpen() const
{
    return d->mdb != nullptr;
}

QString JetReader::formatName() const
{
    if (!d->mdb)
        return {};
    switch (d->mdb->f->jet_version) {
    case MDB_VER_JET3: return u"Jet 3"_s;
    case MDB_VER_JET4: return u"Jet 4"_s;
    default: return u"ACE"_s;
    }
}

QList<LegacyTable> JetReader::tables() const
{
    return d->tables;
}

QString JetReader::errorString() const
{
    return d->error;
}

bool JetReader::readRows(const QString &tableName, const LegacyRowSink &sink)
{
    if (!d->mdb)
        return d->fail(u"No Jet database is open."_s);
    MdbCatalogEntry *entry = d->findEntry(tableName);
    if (!entry)
        return d->fail(u"The table \"%1\" is not in %2."_s.arg(tableName, d->path));
    TableDefGuard guard{mdb_read_table(entry)};
    MdbTableDef *def = guard.table;
    if (!d->checkCounts(def, tableName))
        return false;
    if (!mdb_read_columns(def) || def->columns->len != def->num_cols)
        return d->fail(u"The definition of table \"%1\" cannot be read."_s.arg(tableName));

    MdbHandle *mdb = d->mdb;
    const unsigned columnCount = def->num_cols;
    std::vector<Fetch> kinds(columnCount);
    bool hasLongValues = false;
    for (unsigned c = 0; c < columnCount; ++c) {
        kinds[c] = fetchKind(columnAt(def, c)->col_type);
        hasLongValues = hasLongValues || kinds[c] == Fetch::LongText || kinds[c] == Fetch::Ole;
    }
    // libmdb allocates the bind size for every text value it converts, so a
    // table without memos is read with a small one.
    const size_t longSize = hasLongValues ? size_t(d->options.maxValueBytes) + 1 : kShortBuffer;
    mdb_set_bind_size(mdb, longSize);
    // Not zero-filled: libmdb writes only as much as each value needs, so the
    // long buffers cost memory only for the longest value met.
    std::vector<std::unique_ptr<char[]>> buffers(columnCount);
    std::vector<int> lengths(columnCount, 0);
    for (unsigned c = 0; c < columnCount; ++c) {
        switch (kinds[c]) {
        case Fetch::Raw: continue; // read from the page, nothing to bind
        case Fetch::Bool:
        case Fetch::Text: buffers[c].reset(new char[kShortBuffer]); break;
        case Fetch::LongText:
        case Fetch::Ole: buffers[c].reset(new char[longSize]); break;
        }
        buffers[c][0] = '\0';
        mdb_bind_column(def, int(c) + 1, buffers[c].get(), &lengths[c]);
    }
    mdb_rewind_table(def);

    const auto valueError = [&](unsigned c, qint64 row, const QString &what) {
        return d->fail(u"Row %1 of table \"%2\", column \"%3\": %4"_s.arg(row).arg(
            tableName, fromMdb(columnAt(def, c)->name), what));
    };

    QVariantList values(columnCount);
    // libmdb reports an empty text like a missing one; the row's null mask
    // tells them apart.
    std::vector<MdbField> fields(std::max<size_t>(columnCount, MDB_MAX_COLS));
    qint64 rowNumber = 0;
    while (mdb_fetch_row(def)) {
        ++rowNumber;
        const unsigned char *page = mdb->pg_buf;
        int rowStart = 0;
        size_t rowSize = 0;
        const bool cracked = mdb_find_row(mdb, int(def->cur_row) - 1, &rowStart, &rowSize) == 0
            && mdb_crack_row(def, rowStart, rowSize, fields.data()) >= int(columnCount);
        // Fixed values first: reading an OLE value pages through the file.
        for (unsigned c = 0; c < columnCount; ++c) {
            MdbColumn *col = columnAt(def, c);
            QVariant &value = values[c];
            value = QVariant();
            const int start = col->cur_value_start;
            const int len = col->cur_value_len;
            switch (kinds[c]) {
            case Fetch::Raw:
                if (len <= 0)
                    break;
                switch (col->col_type) {
                case MDB_BYTE: value = qlonglong(page[start]); break;
                case MDB_INT: value = qlonglong(readLe<qint16>(page + start)); break;
                case MDB_LONGINT: value = qlonglong(readLe<qint32>(page + start)); break;
                case MDB_MONEY: value = qlonglong(readLe<qint64>(page + start)); break;
                case MDB_FLOAT: {
                    const quint32 bits = readLe<quint32>(page + start);
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    value = singleToDouble(f);
                    break;
                }
                case MDB_DOUBLE:
                case MDB_DATETIME: {
                    const quint64 bits = readLe<quint64>(page + start);
                    double v;
                    std::memcpy(&v, &bits, sizeof v);
                    if (col->col_type == MDB_DOUBLE) {
                        value = v;
                    } else {
                        const QDateTime when = jetDateTimeFromDays(v);
                        if (!when.isValid())
                            return valueError(c, rowNumber, u"the date value %1 is out of range."_s.arg(v));
                        value = when;
                    }
                    break;
                }
                case MDB_BINARY: value = QByteArray(reinterpret_cast<const char *>(page + start), len); break;
                }
                break;
            case Fetch::Bool: value = qstrcmp(buffers[c].get(), mdb->boolean_true_value) == 0; break;
            case Fetch::Text:
            case Fetch::LongText:
                if (lengths[c] <= 0) {
                    if (cracked && !fields[c].is_null)
                        value = QString(u""_s);
                    break;
                }
                if (size_t(lengths[c]) >= longSize - 1)
                    return valueError(
                        c, rowNumber,
                        u"the text is longer than %1 bytes and cannot be read whole."_s.arg(longSize - 1));
                value = QString::fromUtf8(buffers[c].get(), lengths[c]);
                break;
            case Fetch::Ole: break;
            }
        }
        for (unsigned c = 0; c < columnCount; ++c) {
            if (kinds[c] != Fetch::Ole)
                continue;
            MdbColumn *col = columnAt(def, c);
            if (col->cur_value_len <= 0)
                continue;
            size_t size = 0;
            void *data = mdb_ole_read_full(mdb, col, &size);
            if (!data)
                return valueError(c, rowNumber, u"the binary value cannot be read."_s);
            values[c] = QByteArray(static_cast<const char *>(data), qsizetype(size));
            std::free(data);
        }
        if (!sink(values))
            return true;
    }
    const qint64 held = d->rowsHeldBy(quint32(entry->table_pg));
    if (rowNumber < held)
        return d->fail(u"The table \"%1\" is damaged: its pages hold %2 rows, but only %3 can be read, "
                       u"so rows would be missing."_s.arg(tableName)
                           .arg(held)
                           .arg(rowNumber));
    return true;
}

} // namespace platform
