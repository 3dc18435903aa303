#pragma once

#include "platform/db/jet/legacysource.h"

#include <QByteArray>
#include <QDateTime>

#include <memory>

namespace platform {

// True when the file starts like a Microsoft Jet or ACE database
// ("Standard Jet DB" / "Standard ACE DB" in its header).
bool isJetFile(const QString &path);

// The old engine's date value: days since 1899-12-30, the fraction being the
// time of day; before that day the whole part counts back while the fraction
// still counts forward from midnight (-1.25 is 1899-12-29 06:00). Rounded to
// whole seconds, in UTC so that no local clock change can skip a value.
QDateTime jetDateTimeFromDays(double days);

// Reads a Jet 3, Jet 4 or ACE file through mdbtools' libmdb. Text arrives as
// UTF-8; Jet 3 text is decoded with the code page the file names, unless a
// character set is given (or MDB_JET3_CHARSET is set in the environment).
class JetReader final : public LegacySource {
public:
    JetReader();
    ~JetReader() override;
    JetReader(const JetReader &) = delete;
    JetReader &operator=(const JetReader &) = delete;

    struct Options {
        // iconv name used for Jet 3 text, e.g. "CP1256"; empty: the file's code page.
        QByteArray jet3Charset;
        // Longest memo or OLE value read whole; a longer one fails the read
        // rather than arriving cut short.
        // (A memo typed in the old program holds at most 65,535 characters.)
        qsizetype maxValueBytes = 8 * 1024 * 1024;
    };

    bool open(const QString &path);
    bool open(const QString &path, const Options &options);
    void close();
    bool isOpen() const;

    // "Jet 3", "Jet 4" or "ACE"; empty when closed.
    QString formatName() const;

    QList<LegacyTable> tables() const override;
    bool readRows(const QString &table, const LegacyRowSink &sink) override;
    QString errorString() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
