#pragma once

#include "platform/db/jet/jetprocessreader.h"
#include "platform/db/jet/jetreader.h"
#include "platform/db/jet/legacyimport.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace platform {

struct JetConversionResult {
    bool wasJet = false; // the file was a Jet file (false: nothing to do)
    bool ok = false; // no Jet file, or converted and in place
    QString error; // why it failed; the Jet file is then where it was
    QString keptOriginal; // where the untouched Jet file now lies
    bool damaged = false; // failed because the file cannot be read whole
    bool cancelled = false; // failed because the user stopped it
    LegacyImportResult import;
};

// Run when a program opens its database (at start, after a restore): when
// the file at databasePath is a Jet file, it becomes the program's own
// database, converted by importLegacy with the given options. The Jet file
// is kept, unmodified, beside it as "<name> (Jet original).<ext>" (numbered
// when such a file exists already). At every moment databasePath holds
// either the Jet file or the complete, verified new database. The file is
// read in a helper process (see JetProcessReader).
JetConversionResult convertJetDatabase(const QString &databasePath, const LegacyImportOptions &options,
                                       const JetProcessReader::Options &readerOptions = {});

// Removes what an earlier conversion of databasePath left when it was
// killed: its scratch database and journals, and a second name of the Jet
// file that is still in place. Nothing else is touched.
void removeConversionLeftovers(const QString &databasePath);

// The name the original is kept under, e.g. "Kalvaro (Jet original).mdb";
// the first one not taken.
QString keptOriginalPath(const QString &databasePath);

// A transformValue that replaces the values of the named columns (table and
// column, any letter case) by hash(value); other values pass unchanged. A
// hash that fails returns an empty string and fails the import.
using ColumnRef = QPair<QString, QString>;
std::function<bool(const QString &, const QString &, QVariant &, QString *)> hashingTransform(
    const QList<ColumnRef> &columns, const std::function<QString(const QString &)> &hash);

} // namespace platform
