/*
 * Checks the jetconvert program and JetReader on two fixture files against the mdbtools programs
 * and libmdb. jetconvert writes a SQLite file into a temporary folder, and the tests compare it
 * with what mdb-count and mdb-export print, and its dates with the raw doubles in the file's
 * pages. Values are compared by position, so the converted table, the CSV and the raw dates must
 * all list rows in the same order. The remaining tests cover the character set, the limit on value
 * length, and the inputs and targets that must be refused.
 */
#include "platform/db/jet/jetreader.h"
#include "platform/testing/fixtures.h"

#include <glib.h>
#include <mdbtools.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Has the same shape as the strftime format passed to mdb-export, so that both texts can be
// compared directly; change the two together.
const QString kDateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

QString fixturePath(const QString &name)
{
    const QString folder = qEnvironmentVariable("SUITE_FIXTURES");
    return folder.isEmpty() ? QString() : QDir(folder).filePath(u"jet/"_s + name);
}

QString jetconvertPath()
{
    return QDir(qEnvironmentVariable("SUITE_BIN")).filePath(u"jetconvert"_s);
}

// exitCode stays -1 when a program could not be started, crashed or ran out of time, a value that
// matches none of the codes the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Output is collected only after a normal exit, so out and err are empty otherwise. A program
// still running after 120 seconds is killed when process is destroyed.
Run run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// quoted tells an empty text, written as "", from a missing value, which has no quotes; text is
// empty for both.
struct Field {
    QString text;
    bool quoted = false;
};

// mdb-export's CSV: fields quoted with '"', quotes doubled, line breaks kept
// inside quoted fields; a missing value is an empty unquoted field.
QList<QList<Field>> parseCsv(const QString &csv)
{
    QList<QList<Field>> rows;
    QList<Field> row;
    Field field;
    bool inQuotes = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one: in "a""b" the second quote is added to the text
                // and the third is skipped, which gives a"b.
                if (i + 1 < csv.size() && csv.at(i + 1) == u'"') {
                    field.text += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.text += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            field.quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row.append(field);
            field = Field();
            // A comma promises another field, even an empty one. Input ending in "a," therefore
            // yields two fields, the second added after the loop.
            fieldStarted = true;
        } else if (c == u'\n') {
            // Reached only outside quotes, so a line break within a quoted field does not end the
            // row.
            row.append(field);
            rows.append(row);
            row.clear();
            field = Field();
            fieldStarted = false;
        } else {
            field.text += c;
            fieldStarted = true;
        }
    }
    // Adds a last row that has no line break after it. When the text ends in a line break,
    // fieldStarted is false and no empty extra row appears.
    if (fieldStarted) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// With -1 the names come one per line, so a name with a space such as "Order Details" stays whole.
// A failed run gives an empty list, which the caller has to refuse.
QStringList mdbTables(const QString &file)
{
    const Run tables = run(u"mdb-tables"_s, {u"-1"_s, file});
    QStringList names = QString::fromUtf8(tables.out).split(u'\n', Qt::SkipEmptyParts);
    return names;
}

// Date values read straight from the file's pages, column by column, so that
// the converter's dates are checked against the stored numbers rather than
// against libmdb's text (which is wrong for years such as 9999 or 1898).
QHash<QString, QList<QVariant>> rawDates(const QString &file, const QString &tableName)
{
    QHash<QString, QList<QVariant>> values;
    MdbHandle *mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        return values;
    // Fills the catalog that the loop walks; num_catalog tells nothing about the file before this
    // call.
    mdb_read_catalog(mdb, MDB_TABLE);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || QString::fromUtf8(entry->object_name) != tableName)
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        // The columns have to be read before rows are fetched, since fetching records the place
        // and length of each value in them.
        mdb_read_columns(table);
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            for (unsigned c = 0; c < table->num_cols; ++c) {
                auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
                if (col->col_type != MDB_DATETIME)
                    continue;
                QVariant value;
                // A missing value is appended as a null QVariant instead of being left out. That
                // keeps one list entry per row, so entry r - 1 belongs to CSV row r.
                if (col->cur_value_len > 0) {
                    double days = 0;
                    // The eight bytes may lie at any offset in the page buffer, so they are copied
                    // rather than read through a double pointer. They must be taken before the
                    // next fetch, which may load another page.
                    std::memcpy(&days, mdb->pg_buf + col->cur_value_start, sizeof days);
                    value = days;
                }
                values[QString::fromUtf8(col->name)].append(value);
            }
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return values;
}

// Days since 1899-12-30 as the old engine counts them: the whole part may be
// negative, the fraction is always the time since that day's midnight.
QString expectedDateText(double days)
{
    // The whole part is cut towards zero. For -1.25 that gives day -1 and a fraction of 0.25, so
    // -86400 + 21600 = -64800 seconds, which is 1899-12-29 06:00:00. Rounding down to -2 would
    // give a wrong time of day.
    const double whole = days < 0 ? std::ceil(days) : std::floor(days);
    const qint64 seconds = qint64(whole) * 86400 + std::llround(std::fabs(days - whole) * 86400.0);
    // UTC keeps daylight saving and old local offsets out of the sum.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addSecs(seconds).toString(kDateTimeFormat);
}

// Works on the digits so that no rounding through a double comes in: "12.5" becomes 12 * 10000 +
// 5000 = 125000. The sign is taken off first because the whole part of "-0.25" is just 0 and would
// lose it. The text may have at most four decimals, as leftJustified() pads but does not shorten.
qint64 tenThousandths(const QString &decimal)
{
    const bool negative = decimal.startsWith(u'-');
    const QString digits = negative ? decimal.mid(1) : decimal;
    const qsizetype dot = digits.indexOf(u'.');
    const QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : digits.mid(dot + 1).leftJustified(4, u'0');
    const qint64 value = whole.toLongLong() * 10000 + fraction.toLongLong();
    return negative ? -value : value;
}

// Owns one named SQLite connection and removes it at the end. It keeps the name and not a
// QSqlDatabase, because a member would still be alive when the destructor calls removeDatabase().
// Queries on db() must be destroyed first, which holds for locals declared after the Connection.
class Connection {
public:
    explicit Connection(const QString &path)
    {
        // The counter gives every instance its own name; adding a connection under a name in use
        // would replace the earlier one.
        static int serial = 0;
        m_name = u"fixture-%1"_s.arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        // The result is not looked at here; a failed open shows up when the first query fails.
        db.open();
    }
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

private:
    QString m_name;
};

// Quotes a name as an SQL identifier, doubling quotes within it: a"b becomes "a""b". Names with
// spaces such as "Order Details" need this.
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

class TestJetFixtures : public QObject {
    Q_OBJECT

private slots:
    void init();

    void rowCountsMatchMdbCount_data();
    void rowCountsMatchMdbCount();
    void valuesMatchMdbExport_data();
    void valuesMatchMdbExport();
    void jet3CharsetOverride();
    void longValueReportedNotCut();
    void refusesToOverwrite();
    void rejectsWhatIsNotJet();

private:
    void fixtures();
    QString convert(const QString &fixture);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJetFixtures::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Shared by the _data functions. Columns and rows can be added only while such a function runs, so
// a test body must not call it.
void TestJetFixtures::fixtures()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("nwind-jet3") << u"nwind.mdb"_s;
    QTest::newRow("datetest-jet4") << u"DateTestDatabase.mdb"_s;
}

// Returns the converted file's path, or an empty string after logging jetconvert's error text. The
// target takes the fixture's base name: nwind.mdb becomes nwind.db.
QString TestJetFixtures::convert(const QString &fixture)
{
    const QString target = m_dir->filePath(QFileInfo(fixture).completeBaseName() + u".db"_s);
    const Run converted = run(jetconvertPath(), {fixture, target});
    if (converted.exitCode != 0) {
        qWarning("jetconvert failed: %s", converted.err.constData());
        return {};
    }
    return target;
}

#define NEED_FIXTURE(path) REQUIRE_FIXTURE(path)

void TestJetFixtures::rowCountsMatchMdbCount_data()
{
    fixtures();
}

void TestJetFixtures::rowCountsMatchMdbCount()
{
    QFETCH(QString, fixture);
    const QString file = fixturePath(fixture);
    NEED_FIXTURE(file);

    const QString target = m_dir->filePath(u"converted.db"_s);
    const Run converted = run(jetconvertPath(), {file, target});
    QVERIFY2(converted.exitCode == 0, converted.err.constData());

    // The printed table: a heading, a rule, one line per table, a total.
    QHash<QString, qint64> printed;
    const QStringList lines = QString::fromUtf8(converted.out).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype rule = lines.indexOf(QRegularExpression(u"^-+ +-+$"_s));
    // indexOf() gives -1 when no rule is found, and 0 would mean that the heading is missing.
    QVERIFY(rule > 0);
    // Starts after the rule and stops before the last line, which is the total and not a table.
    for (qsizetype i = rule + 1; i + 1 < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // The count follows the last space, so "Order Details 2155" splits into the name "Order
        // Details" and 2155.
        const qsizetype space = line.lastIndexOf(u' ');
        printed.insert(line.left(space).trimmed(), line.mid(space + 1).toLongLong());
    }

    const QStringList tables = mdbTables(file);
    QVERIFY(!tables.isEmpty());
    // Together with the lookup of each name below, equal sizes show that jetconvert printed no
    // table that mdb-tables does not list.
    QCOMPARE(printed.size(), tables.size());
    Connection connection(target);
    for (const QString &table : tables) {
        const Run count = run(u"mdb-count"_s, {file, table});
        QCOMPARE(count.exitCode, 0);
        const qint64 expected = count.out.trimmed().toLongLong();
        QVERIFY2(printed.contains(table), qPrintable(table));
        QCOMPARE(printed.value(table), expected);
        QSqlQuery query(connection.db());
        QVERIFY(query.exec(u"SELECT COUNT(*) FROM "_s + quoted(table)) && query.next());
        QCOMPARE(query.value(0).toLongLong(), expected);
    }
}

void TestJetFixtures::valuesMatchMdbExport_data()
{
    fixtures();
}

void TestJetFixtures::valuesMatchMdbExport()
{
    QFETCH(QString, fixture);
    const QString file = fixturePath(fixture);
    NEED_FIXTURE(file);
    const QString target = convert(file);
    QVERIFY(!target.isEmpty());

    // Used only for the names, types and row counts of the tables; the values under test come from
    // the converted file.
    platform::JetReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    Connection connection(target);
    int checkedDates = 0;
    int datesLibmdbMisprints = 0;
    for (const platform::LegacyTable &table : reader.tables()) {
        const Run exported
            = run(u"mdb-export"_s, {u"-b"_s, u"hex"_s, u"-T"_s, u"%Y-%m-%d %H:%M:%S"_s, file, table.name});
        QCOMPARE(exported.exitCode, 0);
        const QList<QList<Field>> csv = parseCsv(QString::fromUtf8(exported.out));
        // One more than the rows, because the first CSV row holds the column names.
        QCOMPARE(csv.size(), table.rowCount + 1);
        const QHash<QString, QList<QVariant>> dates = rawDates(file, table.name);

        QStringList columns;
        for (const platform::LegacyColumn &column : table.columns)
            columns.append(quoted(column.name));
        QSqlQuery query(connection.db());
        // The columns are named in the reader's order, so that c means the same column here and in
        // the CSV. ORDER BY rowid fixes the row order, which SQLite otherwise leaves open.
        QVERIFY2(query.exec(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(columns.join(u", "_s), quoted(table.name))),
                 qPrintable(query.lastError().text()));
        for (qsizetype r = 1; r < csv.size(); ++r) {
            QVERIFY(query.next());
            const QList<Field> &row = csv.at(r);
            QCOMPARE(row.size(), table.columns.size());
            for (int c = 0; c < table.columns.size(); ++c) {
                const platform::LegacyColumn &column = table.columns.at(c);
                const QVariant stored = query.value(c);
                const Field &expected = row.at(c);
                const QByteArray where = (table.name + u'.' + column.name + u" row "_s + QString::number(r)).toUtf8();
                // A stored NULL must match a missing value, not an empty text: the CSV field has
                // to be empty and without quotes.
                if (stored.isNull()) {
                    QVERIFY2(expected.text.isEmpty() && !expected.quoted, where.constData());
                    // value() gives a null QVariant for an unknown column or a row past the end
                    // too, so this check is weaker than the one for dates that are present.
                    if (column.type == platform::ColumnType::DateTime)
                        QVERIFY2(dates.value(column.name).value(r - 1).isNull(), where.constData());
                    continue;
                }
                switch (column.type) {
                case platform::ColumnType::Integer:
                case platform::ColumnType::Bool: QVERIFY2(stored.toString() == expected.text, where.constData()); break;
                case platform::ColumnType::Currency:
                    // Currency is stored as a whole number of ten-thousandths, so 12.5 is stored
                    // as 125000 and can be compared exactly.
                    QVERIFY2(stored.toLongLong() == tenThousandths(expected.text), where.constData());
                    break;
                case platform::ColumnType::Real:
                    // A Single widened to double keeps its rounding: 0.15 turns into about
                    // 0.150000006 and would not equal the text's 0.15 as a double. Both sides are
                    // therefore brought down to float.
                    if (column.nativeType == u"Single"_s)
                        QVERIFY2(float(stored.toDouble()) == expected.text.toFloat(), where.constData());
                    else
                        QVERIFY2(qFuzzyCompare(stored.toDouble(), expected.text.toDouble()), where.constData());
                    break;
                case platform::ColumnType::Text:
                case platform::ColumnType::Memo: QVERIFY2(stored.toString() == expected.text, where.constData()); break;
                case platform::ColumnType::Binary:
                    // Both sides are hex digits; upper case removes a difference that has no
                    // meaning.
                    QVERIFY2(stored.toByteArray().toHex().toUpper() == expected.text.toLatin1().toUpper(),
                             where.constData());
                    break;
                case platform::ColumnType::DateTime:
                case platform::ColumnType::Date:
                case platform::ColumnType::Time: {
                    const QVariant days = dates.value(column.name).value(r - 1);
                    QVERIFY2(!days.isNull(), where.constData());
                    // The stored number decides. The text from mdb-export is a second witness, and
                    // only where it can be read as a date.
                    QVERIFY2(stored.toString() == expectedDateText(days.toDouble()), where.constData());
                    // Where libmdb's own text is a real date it must agree as well;
                    // for some years it prints day 0 of January 1900.
                    if (QDateTime::fromString(expected.text, kDateTimeFormat).isValid())
                        QVERIFY2(stored.toString() == expected.text, where.constData());
                    else
                        ++datesLibmdbMisprints;
                    ++checkedDates;
                    break;
                }
                }
            }
        }
        // The loop ends with the CSV, so this catches rows that the converted table has in excess.
        QVERIFY(!query.next());
    }
    // Without a single stored date the comparisons above would pass without having tested any.
    QVERIFY(checkedDates > 0);
    qInfo("%d dates checked, %d of them misprinted by libmdb", checkedDates, datesLibmdbMisprints);
}

void TestJetFixtures::jet3CharsetOverride()
{
    const QString file = fixturePath(u"nwind.mdb"_s);
    NEED_FIXTURE(file);
    const auto names = [](const platform::JetReader &reader) {
        QStringList list;
        for (const platform::LegacyTable &table : reader.tables())
            list.append(table.name);
        return list;
    };
    platform::JetReader reader;
    // The file's own code page (1252) gives the German name.
    QVERIFY(reader.open(file));
    // The byte 0xE4 is ä in code page 1252 and д in 1251, so the same stored name reads as
    // "Umsätze" here and "Umsдtze" with the option.
    QVERIFY(names(reader).contains(u"Umsätze"_s));
    platform::JetReader::Options options;
    options.jet3Charset = "CP1251";
    QVERIFY(reader.open(file, options));
    QVERIFY2(names(reader).contains(u"Umsдtze"_s), qPrintable(names(reader).join(u", "_s)));
    // libmdb takes the character set from this environment variable. It must not stay set, or the
    // choice made for one file would carry over to files opened later.
    QVERIFY(!qEnvironmentVariableIsSet("MDB_JET3_CHARSET"));
}

void TestJetFixtures::longValueReportedNotCut()
{
    const QString file = fixturePath(u"nwind.mdb"_s);
    NEED_FIXTURE(file);
    platform::JetReader reader;
    platform::JetReader::Options options;
    options.maxValueBytes = 100; // Employees' notes run to several hundred bytes
    QVERIFY(reader.open(file, options));
    int rows = 0;
    // The callback returns true for every row, so a false result comes from the reader and not
    // from a request to stop.
    QVERIFY(!reader.readRows(u"Employees"_s, [&rows](const QVariantList &) {
        ++rows;
        return true;
    }));
    QVERIFY2(reader.errorString().contains(u"longer than 100 bytes"_s), qPrintable(reader.errorString()));
}

void TestJetFixtures::refusesToOverwrite()
{
    const QString file = fixturePath(u"nwind.mdb"_s);
    NEED_FIXTURE(file);
    const QString target = m_dir->filePath(u"taken.db"_s);
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const Run refused = run(jetconvertPath(), {file, target});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.err.contains("already exists"));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The exit code alone would not show that the file was left alone, so its content is read
    // back.
    QCOMPARE(existing.readAll(), QByteArray("mine"));
}

// A bad or absent input gives exit code 1, while a call without the target argument gives 2. The
// listing at the end covers all three runs and includes hidden files, so neither a target nor a
// scratch file may have been left.
void TestJetFixtures::rejectsWhatIsNotJet()
{
    const QString notJet = m_dir->filePath(u"notes.mdb"_s);
    QFile text(notJet);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some text, long enough to have a header's worth of bytes");
    text.close();
    const QString target = m_dir->filePath(u"out.db"_s);
    const Run rejected = run(jetconvertPath(), {notJet, target});
    QCOMPARE(rejected.exitCode, 1);
    QVERIFY2(rejected.err.contains("not a Jet database"), rejected.err.constData());
    QVERIFY(!QFile::exists(target));

    const Run missing = run(jetconvertPath(), {m_dir->filePath(u"absent.mdb"_s), target});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("does not exist"));
    QCOMPARE(run(jetconvertPath(), {notJet}).exitCode, 2);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"notes.mdb"_s}));
}

// A QCoreApplication is enough here: the tests start programs and read files but open no window.
QTEST_GUILESS_MAIN(TestJetFixtures)
#include "tst_jetfixtures.moc"
