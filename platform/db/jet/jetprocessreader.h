#pragma once

#include "platform/db/jet/jetreader.h"
#include "platform/db/jet/legacysource.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Reads a Jet file through libmdb in a helper process (jetconvert's serving
// mode), so that a damaged file that makes the library crash, loop or take
// all memory costs the helper, never the program: the helper runs under
// limits of memory and time, its stderr is kept only in part, and whatever
// becomes of it is answered as a read failure with isDamaged() set.
class JetProcessReader final : public LegacySource {
public:
    struct Options {
        JetReader::Options reader;
        // The helper; empty: jetconvert beside this program (or in the bin
        // folder beside the one this program is in).
        QString helperProgram;
        // The longest the helper may stay silent (opening, or between two
        // rows) before it is taken for hung and ended.
        int stallTimeoutMs = 15000;
        // Address space of the helper; an allocation storm ends there.
        qint64 memoryLimitBytes = qint64(2) << 30;
        // Called about every 50 ms while the helper works; returning false
        // ends it (the user cancelled). Windows pump their events here.
        std::function<bool()> keepGoing;
    };

    JetProcessReader();
    ~JetProcessReader() override;
    JetProcessReader(const JetProcessReader &) = delete;
    JetProcessReader &operator=(const JetProcessReader &) = delete;

    bool open(const QString &path, const Options &options);
    void close();
    bool isOpen() const;
    QString formatName() const;

    QList<LegacyTable> tables() const override;
    bool readRows(const QString &table, const LegacyRowSink &sink) override;
    QString errorString() const override;

    // The last failure came from the file itself (the reader crashed, hung,
    // ran out of memory or refused a damaged structure).
    bool isDamaged() const;
    // The last failure was the keepGoing callback saying stop.
    bool wasCancelled() const;
    // What the helper wrote to stderr, its first few kilobytes.
    QString diagnostics() const;

    static QString defaultHelperProgram();
    // Overrides the default helper for the whole process (tests whose
    // executables live apart from the programs).
    static void setDefaultHelperProgram(const QString &path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The helper's side: opens the file, writes its tables to `out`, then
// answers each table request read from `in` with its rows. Returns the exit
// code for the helper process.
int serveJetFile(const QString &path, const JetReader::Options &options, int inFd, int outFd);

// The argument that puts jetconvert in serving mode.
inline constexpr char kJetServeArgument[] = "--serve";

} // namespace platform
