#pragma once

#include "platform/db/schema.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace platform {

class Database;
struct DbError;

// Names are written in several ways at one reception desk: أحمد and احمد,
// فاطمة and فاطمه, مصطفى and مصطفي, with or without vowel marks, with a
// tatweel stretch, with Persian-shaped letters pasted from another program,
// with Arabic-Indic or Latin digits. Matching compares the folded forms of
// both sides; what is stored stays exactly as typed.
//
// The folding, in this order:
//   1. Unicode normal form NFKC: presentation forms and ligatures pasted from
//      documents become the letters themselves, letters followed by a
//      combining hamza or madda become the composed letter;
//   2. each character on its own: the hamza forms of alef and the wasla
//      (أ إ آ ٱ) become ا, ة becomes ه, ى and Persian ی become ي, ؤ becomes و,
//      ئ becomes ي, Persian ک becomes ك, ۀ becomes ه, Arabic-Indic and Persian
//      digits become Latin ones, Latin capitals (A–Z and those of Latin-1)
//      become small; vowel marks, shadda, sukun, the Quranic marks, the
//      tatweel and the invisible direction and joining marks are removed;
// The lone hamza (ء) stays as it is: it has no seat to be written on in
// another way, and it alone tells علاء from علا.
// Folding a folded text changes nothing.
QString foldForMatch(const QString &text);

// The name of the SQL function that folds a text the same way: registered
// on every SQLite connection the platform opens, created on a server by
// foldFunctionPostgres().
inline constexpr char16_t kFoldFunction[] = u"fold_name";

// The server's definition of the SQL function (CREATE OR REPLACE): the same
// folding built from the same character rules.
QString foldFunctionPostgres();

// Makes the SQL function available on an open SQLite connection of Qt's
// QSQLITE driver (its native handle). False when it could not be.
bool registerFoldFunction(QSqlDatabase &db);

// The folded copy of a text column: `column` + "_fold". It is the engine's
// to keep (triggers), never the program's to write, and it is no part of
// what the user entered: a record's history or a copy shown to the user
// skips it.
inline QString foldedColumn(const QString &column)
{
    return column + QStringLiteral("_fold");
}
inline bool isFoldedColumn(const QString &column)
{
    return column.endsWith(QStringLiteral("_fold"));
}

// Gives `table` the folded copy of `column`, kept by triggers on every
// insert and change of the row, filled for the rows already there, with an
// index over the folded copy followed by `indexTail` (by default the column
// itself, so that equal folded texts are ordered as typed). On SQLite the
// copy compares ignoring ASCII letter case, so that LIKE can read the
// index; on a server it is text in byte order (collation "C"), whatever the
// cluster's, for the same reason. A table that has the copy already is
// brought up to date. On a server the SQL function (foldFunctionPostgres)
// must exist.
bool addFoldedCopy(Database &db, const QString &table, const QString &column, const QStringList &indexTail = {},
                   DbError *error = nullptr);

} // namespace platform
