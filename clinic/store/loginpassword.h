#pragma once

#include "platform/db/dberror.h"

#include <QString>

#include <optional>

namespace platform {
class Database;
}

// The login password of usysbas. It is kept as a salted hash of the text
// with its letter case folded, so that the comparison ignores letter case
// and the file never holds the password itself.
namespace clinic::loginpassword {

// The form a password is stored in (empty when it cannot be made).
QString storedForm(const QString &password);

// Whether a password is stored (nullopt: the table could not be read).
std::optional<bool> isSet(platform::Database &db, platform::DbError *error = nullptr);
// True when the typed text matches a stored password. The text is compared
// as a value: quotes and pattern characters are plain characters.
std::optional<bool> matches(platform::Database &db, const QString &typed, platform::DbError *error = nullptr);
// Stores the text as the only password.
bool store(platform::Database &db, const QString &password, platform::DbError *error = nullptr);
// Deletes every stored password.
bool clear(platform::Database &db, platform::DbError *error = nullptr);

} // namespace clinic::loginpassword
