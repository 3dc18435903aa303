#pragma once

#include "platform/db/dberror.h"

#include <QString>

#include <optional>

namespace platform {
class Database;
class RecordSource;
} // namespace platform

// The laboratory tests asked for at a visit (tab_P_T) and the catalogue of
// tests they are picked from (tab_P_T_List).
namespace clinic::lab {

// Where Dat_T reads: the visit's rows in the table's own order.
void bindVisitTests(platform::RecordSource &source, qint64 visitKey);
// Where Dat_List reads: the catalogue ordered by test name.
void bindCatalogue(platform::RecordSource &source);

// Deletes every test row of the visit in one statement; the rows of other
// visits stay. The number deleted, nullopt on failure.
std::optional<int> clearVisitTests(platform::Database &db, qint64 visitKey, platform::DbError *error = nullptr);

// The statement and parameter that read the rows DataRep2 prints: the
// visit's tests whose result is neither missing nor empty.
QString resultRowsStatement();

// Moves the catalogue to the first test, in its order, whose name begins
// with the typed text (leading blanks ignored, taken literally). False, and
// the position unchanged, when none does or the text is blank.
bool findCatalogueTest(platform::RecordSource &catalogue, const QString &typed);

// A refused catalogue edit because the name is there already.
bool isDuplicateTest(const platform::DbError &error);

// Whether a result lies outside its normal range, for the grid's colour.
// Only a result that is a plain number and a range written as numbers
// ("3.5-5.0", "3.5 - 5.0", "< 200", "> 40", Arabic-Indic digits allowed)
// are judged; anything else is Unknown.
enum class RangeCheck { Unknown, Normal, Low, High };
RangeCheck checkAgainstRange(const QString &result, const QString &normal);

// The result as printed: a result above its range is followed by " H", one
// below by " L" (letters a black-and-white printer keeps, where the screen
// uses red); any other result is printed as it is.
QString markedResult(const QString &result, const QString &normal);

} // namespace clinic::lab
