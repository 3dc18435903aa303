#pragma once

#include "platform/db/dberror.h"

#include <optional>

namespace platform {
class Database;
}

namespace clinic {

// List numbers of tab_Public from this one on mark rows to be purged.
inline constexpr int kJunkList = 21;

// Which rows of tab_Public a purge removes besides the junk rows.
enum class PurgeRule {
    Blank, // phrases that are a single space
    BlankOrEmpty, // those and phrases of empty or missing text
};

// Deletes the blank rows and the junk rows of every phrase list; the number
// deleted.
std::optional<int> purgePhrases(platform::Database &db, PurgeRule rule, platform::DbError *error = nullptr);

} // namespace clinic
