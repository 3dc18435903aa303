/*
 * Reads a Jet file in a separate helper process, so that a crash, a hang or runaway memory use
 * while parsing ends the helper and becomes an error message in the calling program. The helper
 * half, serveJetFile, announces itself, sends the table list, then answers "read N" lines on its
 * input with row frames on its output. The calling half, JetProcessReader, starts the helper under
 * resource limits and pulls those frames through nextFrame, which also applies cancellation and
 * the stall limit. open has to succeed before readRows; both halves share the frame layout, the
 * tags and the stream operators, so these change together.
 */
#include "platform/db/jet/jetprocessreader.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

// The stream operators below are the wire format between the two processes: each pair must handle
// the same fields in the same order, because QDataStream stores no field names. Enums and plain
// integers travel as fixed-width types so that both ends agree on their size. They sit in this
// namespace, outside the anonymous one, so that argument-dependent lookup finds them when a QList
// of these types is streamed.
QDataStream &operator<<(QDataStream &s, const LegacyColumn &c)
{
    return s << c.name << qint32(c.type) << qint32(c.size) << c.required << c.autoNumber << c.nativeType;
}

QDataStream &operator>>(QDataStream &s, LegacyColumn &c)
{
    qint32 type = 0;
    qint32 size = 0;
    s >> c.name >> type >> size >> c.required >> c.autoNumber >> c.nativeType;
    c.type = ColumnType(type);
    c.size = size;
    return s;
}

QDataStream &operator<<(QDataStream &s, const LegacyIndex &i)
{
    return s << i.name << i.columns << i.unique << i.primaryKey;
}

QDataStream &operator>>(QDataStream &s, LegacyIndex &i)
{
    return s >> i.name >> i.columns >> i.unique >> i.primaryKey;
}

QDataStream &operator<<(QDataStream &s, const LegacyTable &t)
{
    return s << t.name << t.columns << t.indexes << qint64(t.rowCount);
}

QDataStream &operator>>(QDataStream &s, LegacyTable &t)
{
    qint64 rows = 0;
    s >> t.name >> t.columns >> t.indexes >> rows;
    t.rowCount = rows;
    return s;
}

namespace {

// Frames: a 32-bit length, then a QDataStream payload starting with a tag.
enum Tag : qint8 {
    Started = 'S', // the helper runs, before it touches the file
    Opened = 'O', // format name, tables
    Failed = 'E', // message
    Row = 'R', // values
    Done = 'D', // end of the table's rows
};

// Both ends set this version explicitly, so a helper and a program running with different Qt
// releases still encode a QVariant alike.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;
constexpr qsizetype kKeptDiagnostics = 4096;
// 512 MiB. A length above it is taken as garbage before anything waits for that many bytes, and
// the cap keeps size + 4 in nextFrame from wrapping around 32 bits.
constexpr quint32 kMaxFrame = quint32(512) << 20;
// Serves both as the longest single wait for output and as the shortest pause between two
// keepGoing calls.
constexpr int kSliceMs = 50;

QString g_helperOverride;

// The helper's buffered frame writer on a raw descriptor.
class FrameWriter {
public:
    explicit FrameWriter(int fd) : m_fd(fd) { }

    // Appends one frame and sends it at once, except for rows, which gather until 64 KiB are
    // buffered. Done and Failed therefore push out the rows before them, and order is kept. While
    // a batch fills, the other side sees no output, so its stall limit has to cover that time.
    template<typename... Values> bool write(Tag tag, const Values &...values)
    {
        QByteArray payload;
        {
            QDataStream s(&payload, QIODevice::WriteOnly);
            s.setVersion(kStreamVersion);
            s << qint8(tag);
            ((s << values), ...);
        }
        const quint32 size = quint32(payload.size());
        // Big-endian, as nextFrame reassembles it: a payload of 258 bytes gets the length bytes 0,
        // 0, 1, 2.
        const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        m_buffer.append(length, 4).append(payload);
        return tag == Row && m_buffer.size() < (64 << 10) ? true : flush();
    }

    bool flush()
    {
        const char *p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            // A pipe may take only part of the data, so the loop goes on from where the last write
            // stopped; a signal that interrupts it is no failure.
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        m_buffer.clear();
        return true;
    }

private:
    int m_fd;
    QByteArray m_buffer;
};

} // namespace

// The helper's whole life; the result is its exit code. It is 0 once the other side closes the
// input or has been told that the file cannot be opened, and 1 when the output is broken or a
// request is malformed.
int serveJetFile(const QString &path, const JetReader::Options &options, int inFd, int outFd)
{
    // A parent that went away must end the helper, not kill it mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    FrameWriter out(outFd);
    if (!out.write(Started))
        return 1;
    JetReader reader;
    if (!reader.open(path, options))
        return out.write(Failed, reader.errorString()) ? 0 : 1;
    const QList<LegacyTable> tables = reader.tables();
    if (!out.write(Opened, reader.formatName(), tables))
        return 1;
    FILE *in = ::fdopen(inFd, "r");
    if (!in)
        return 1;
    char line[64];
    while (std::fgets(line, sizeof line, in)) {
        int index = -1;
        // With three tables, "read 2" is the last valid request and "read 3" ends the helper.
        if (std::sscanf(line, "read %d", &index) != 1 || index < 0 || index >= tables.size())
            return 1;
        bool written = true;
        const bool read = reader.readRows(tables.at(index).name, [&](const QVariantList &values) {
            written = out.write(Row, values);
            return written;
        });
        if (!written)
            return 1;
        // A table that fails is reported and the loop goes on, so the tables after it can still be
        // asked for.
        if (!(read ? out.write(Done) : out.write(Failed, reader.errorString())))
            return 1;
    }
    return 0;
}

// A non-null process is what counts as open. Failures after which the frame stream can no longer
// be followed go through end(), which resets it; a Failed answer to a read leaves it running.
struct JetProcessReader::Private {
    Options options;
    std::unique_ptr<QProcess> process;
    QByteArray buffer;
    QByteArray diagnostics;
    QString path;
    QString format;
    QList<LegacyTable> tables;
    QString error;
    bool damaged = false;
    bool cancelled = false;
    bool exited = false; // the last frame never came because the helper ended
    QElapsedTimer asked; // when keepGoing was last called

    // Returns false so that callers can fail and return in one statement. fromFile says whether
    // the file is to blame. A later successful read does not clear either field; open does.
    bool fail(const QString &message, bool fromFile)
    {
        error = message;
        damaged = fromFile;
        return false;
    }

    void keepDiagnostics()
    {
        // Read even when enough is kept, so that a talkative helper does not pile up error output
        // in QProcess's buffer.
        const QByteArray more = process->readAllStandardError();
        if (diagnostics.size() < kKeptDiagnostics)
            diagnostics.append(more.left(kKeptDiagnostics - diagnostics.size()));
    }

    void end()
    {
        if (!process)
            return;
        if (process->state() != QProcess::NotRunning) {
            // End of input makes the helper's request loop finish by itself; one still busy with a
            // table after 200 ms is killed.
            process->closeWriteChannel();
            if (!process->waitForFinished(200)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
        process.reset();
        // Bytes left from this helper must not be read as the first frame of the next one.
        buffer.clear();
    }

    // Why the helper stopped, in words for a message.
    QString howItEnded()
    {
        process->waitForFinished(1000);
        if (process->exitStatus() == QProcess::CrashExit || process->state() != QProcess::NotRunning)
            return u"the reader of the old file crashed; the file is damaged and cannot be read."_s;
        return u"the reader of the old file ended (exit code %1); the file is damaged and cannot be read."_s.arg(
            process->exitCode());
    }

    // The next frame's payload, waiting for the helper within the limits.
    bool nextFrame(QByteArray &payload)
    {
        // Each call starts a fresh limit and each piece of output renews it, so it bounds silence
        // rather than the length of a table, and time the row sink spends is not counted.
        QDeadlineTimer stall(options.stallTimeoutMs);
        for (;;) {
            if (buffer.size() >= 4) {
                const auto *b = reinterpret_cast<const uchar *>(buffer.constData());
                const quint32 size = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
                if (size > kMaxFrame) {
                    end();
                    return fail(u"The reader of the old file sent a malformed answer."_s, true);
                }
                // With 20 bytes buffered and a size of 10, bytes 4 to 13 become the payload, 14
                // are removed and 6 stay as the start of the next frame.
                if (quint32(buffer.size()) >= size + 4) {
                    payload = buffer.mid(4, size);
                    buffer.remove(0, qsizetype(size) + 4);
                    return true;
                }
            }
            keepDiagnostics();
            // The timer outlives the call, so many short frames do not mean many keepGoing calls.
            // Frames already complete in the buffer are handed out above without asking.
            if (options.keepGoing && (!asked.isValid() || asked.hasExpired(kSliceMs))) {
                asked.start();
                if (!options.keepGoing()) {
                    end();
                    cancelled = true;
                    return fail(u"The conversion was cancelled."_s, false);
                }
            }
            // Output the helper wrote before it ended is still taken first; only when nothing is
            // left to read is the missing frame final.
            if (process->state() == QProcess::NotRunning && process->bytesAvailable() == 0) {
                exited = true;
                const QString why = howItEnded();
                end();
                return fail(why.left(1).toUpper() + why.mid(1), true);
            }
            if (stall.hasExpired()) {
                end();
                return fail(u"The reader of the old file stopped responding; the file is damaged and cannot be read."_s,
                            true);
            }
            process->waitForReadyRead(kSliceMs);
            const QByteArray more = process->readAllStandardOutput();
            if (!more.isEmpty()) {
                buffer.append(more);
                stall.setRemainingTime(options.stallTimeoutMs);
            }
        }
    }

    // Splits a payload into its tag and a stream positioned after it.
    static qint8 tagOf(QDataStream &s)
    {
        // An empty payload leaves 0, which matches no tag and so ends up as a malformed answer.
        qint8 tag = 0;
        s >> tag;
        return tag;
    }
    static qint8 tagOf(const QByteArray &payload)
    {
        QDataStream s(payload);
        s.setVersion(kStreamVersion);
        return tagOf(s);
    }
};

JetProcessReader::JetProcessReader() : d(std::make_unique<Private>())
{
}

JetProcessReader::~JetProcessReader()
{
    close();
}

QString JetProcessReader::defaultHelperProgram()
{
    if (!g_helperOverride.isEmpty())
        return g_helperOverride;
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {here.filePath(u"jetconvert"_s), here.filePath(u"../bin/jetconvert"_s)}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    // Returned although it is not executable, so that the message in open can name the place where
    // the helper was expected.
    return here.filePath(u"jetconvert"_s);
}

void JetProcessReader::setDefaultHelperProgram(const QString &path)
{
    g_helperOverride = path;
}

bool JetProcessReader::open(const QString &path, const Options &options)
{
    close();
    d->options = options;
    d->path = path;
    d->error.clear();
    d->damaged = false;
    d->cancelled = false;
    d->diagnostics.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return d->fail(u"The file %1 does not exist."_s.arg(path), false);
    if (!info.isReadable())
        return d->fail(u"The file %1 cannot be read."_s.arg(path), false);
    if (!isJetFile(path))
        return d->fail(u"The file %1 is not a Jet database."_s.arg(path), false);
    QString helper = options.helperProgram.isEmpty() ? defaultHelperProgram() : options.helperProgram;
#ifdef SUITE_PLAIN_JET_HELPER
    // A sanitizer build: its helper cannot start under the memory limit
    // below, so the uninstrumented one beside it reads instead.
    const QString plain = QFileInfo(helper).dir().filePath(QStringLiteral(SUITE_PLAIN_JET_HELPER));
    if (QFileInfo(plain).isExecutable())
        helper = plain;
#endif
    if (!QFileInfo(helper).isExecutable())
        return d->fail(u"The reader of old files (%1) is missing."_s.arg(QDir::toNativeSeparators(helper)), false);

    QStringList arguments{QString::fromLatin1(kJetServeArgument), path};
    if (!options.reader.jet3Charset.isEmpty())
        arguments << u"--charset"_s << QString::fromLatin1(options.reader.jet3Charset);
    arguments << u"--max-value-bytes"_s << QString::number(options.reader.maxValueBytes);

    d->process = std::make_unique<QProcess>();
    const rlim_t memory = rlim_t(options.memoryLimitBytes);
    // Runs in the child between fork and exec, and the limits carry over into the helper. The file
    // size limit concerns regular files only, so frames still pass through the output pipe.
    d->process->setChildProcessModifier([memory] {
        const rlimit addressSpace{memory, memory};
        ::setrlimit(RLIMIT_AS, &addressSpace);
        // A crash leaves no core file beside the program, and the helper
        // writes no file at all.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    d->process->start(helper, arguments);
    if (!d->process->waitForStarted(10000)) {
        // Copied before the reset destroys the process it comes from.
        const QString why = d->process->errorString();
        d->process.reset();
        return d->fail(u"The reader of old files cannot be started: %1"_s.arg(why), false);
    }

    // A helper that ends before it says it runs never read the file: it
    // could not start (too little memory, a library missing), and the file
    // is not to blame.
    QByteArray payload;
    d->exited = false;
    if (!d->nextFrame(payload)) {
        // A stall, a cancel or a malformed frame has already set its own error; only a helper that
        // ended early gets the message below, which replaces the one blaming the file.
        if (!d->exited)
            return false;
        const QString why = d->diagnostics.isEmpty()
            ? QString()
            : u" (%1)"_s.arg(QString::fromLocal8Bit(d->diagnostics).trimmed().left(300));
        return d->fail(u"The reader of old files (%1) could not start%2; it is allowed %3 MB of memory."_s
                           .arg(QDir::toNativeSeparators(helper), why)
                           .arg(options.memoryLimitBytes >> 20),
                       false);
    }
    if (Private::tagOf(payload) != Started) {
        d->end();
        return d->fail(u"The reader of the old file sent a malformed answer."_s, true);
    }
    if (!d->nextFrame(payload))
        return false;
    QDataStream s(payload);
    s.setVersion(kStreamVersion);
    const qint8 tag = Private::tagOf(s);
    if (tag == Failed) {
        QString message;
        s >> message;
        d->end();
        return d->fail(message, true);
    }
    if (tag != Opened) {
        d->end();
        return d->fail(u"The reader of the old file sent a malformed answer."_s, true);
    }
    s >> d->format >> d->tables;
    if (s.status() != QDataStream::Ok) {
        d->end();
        // A decode that broke off may have filled part of the list.
        d->tables.clear();
        return d->fail(u"The reader of the old file sent a malformed answer."_s, true);
    }
    return true;
}

void JetProcessReader::close()
{
    // The error, damaged and cancelled states stay readable after closing.
    d->end();
    d->tables.clear();
    d->format.clear();
}

bool JetProcessReader::isOpen() const
{
    return d->process != nullptr;
}

QString JetProcessReader::formatName() const
{
    return d->format;
}

QList<LegacyTable> JetProcessReader::tables() const
{
    return d->tables;
}

QString JetProcessReader::errorString() const
{
    return d->error;
}

bool JetProcessReader::isDamaged() const
{
    return d->damaged;
}

bool JetProcessReader::wasCancelled() const
{
    return d->cancelled;
}

QString JetProcessReader::diagnostics() const
{
    return QString::fromLocal8Bit(d->diagnostics);
}

// Asks for one table and hands its rows to the sink until Done. All its frames are consumed even
// when the sink stops early, since leftovers would pass for the answer to the next request. The
// sink must not close this reader or start another read on it, because the loop goes on using the
// same process and buffer.
bool JetProcessReader::readRows(const QString &table, const LegacyRowSink &sink)
{
    if (!d->process)
        return d->fail(u"No Jet database is open."_s, false);
    // An exact name wins over one that differs only in letter case. The request carries the
    // position in the list both sides hold, so table names need no quoting.
    int index = -1;
    for (int i = 0; i < d->tables.size() && index < 0; ++i) {
        if (d->tables.at(i).name == table)
            index = i;
    }
    for (int i = 0; i < d->tables.size() && index < 0; ++i) {
        if (d->tables.at(i).name.compare(table, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0)
        return d->fail(u"The table \"%1\" is not in %2."_s.arg(table, d->path), false);
    // QProcess only queues this; the waits in nextFrame send it.
    d->process->write("read " + QByteArray::number(index) + '\n');
    bool wanted = true;
    for (;;) {
        QByteArray payload;
        if (!d->nextFrame(payload))
            return false;
        QDataStream s(payload);
        s.setVersion(kStreamVersion);
        const qint8 tag = Private::tagOf(s);
        if (tag == Done)
            return true;
        if (tag == Failed) {
            QString message;
            s >> message;
            return d->fail(message, true);
        }
        QVariantList values;
        s >> values;
        if (tag != Row || s.status() != QDataStream::Ok) {
            d->end();
            return d->fail(u"The reader of the old file sent a malformed answer."_s, true);
        }
        // Once the sink has had enough, the rest of the table is only drained.
        if (wanted)
            wanted = sink(values);
    }
}

} // namespace platform
