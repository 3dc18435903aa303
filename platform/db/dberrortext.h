#pragma once

#include "platform/db/dberror.h"

#include <QString>

namespace platform {

// What an engine error means, one Arabic sentence per kind: the one table
// that every program's messages take their words from.
QString dbErrorSentence(DbError::Kind kind);

// Engine or system text (English) as a line of its own inside an Arabic
// message: marked left to right at both ends so that it keeps its order,
// trailing punctuation included. Each line of a several-line text so.
QString leftToRightLines(const QString &text);

// What a write into `folder` that the engine refused for want of room or of
// a working disk means, in Arabic, naming the folder (the disk is full, the
// file is larger than the system allows, the disk cannot be written); empty
// when the error is of another kind.
QString diskFailureText(const DbError &error, const QString &folder);

// The sentence for the error's kind, then the engine's own text on the next
// line, left to right; empty when there is no error.
QString dbErrorDetail(const DbError &error);

// The engine's own words as a line the user can copy, marked left to right;
// empty where the kind's sentence already says all that they say (a missing
// file, a wrong key or a file that is no database, a file that cannot be
// written, a busy file), so that no English repeats an Arabic sentence.
QString engineDetailLine(const DbError &error);

// The sentence for the error's kind, then engineDetailLine() on a line of
// its own when it is not empty; empty when there is no error.
QString dbErrorText(const DbError &error);

} // namespace platform
