#pragma once

#include "platform/db/dberror.h"

#include <QDate>

#include <optional>

namespace platform {
class Database;
}

// The rules by which a patient's visits are added and replaced.
namespace clinic::visits {

// Adds a further visit of the patient dated today, numbered after the
// patient's largest visit number, with a key above every key in use, and
// its examination row. Answers the new key. All or nothing.
std::optional<qint64> addVisit(platform::Database &db, qint64 personId, QDate today,
                               platform::DbError *error = nullptr);

// Replaces every visit of the patient by one empty visit numbered 1 dated
// today. Its key is read before the old visits go, so it is above every key
// used so far, the deleted ones included. Answers the new key. All or nothing.
std::optional<qint64> replaceVisits(platform::Database &db, qint64 personId, QDate today,
                                    platform::DbError *error = nullptr);

} // namespace clinic::visits
