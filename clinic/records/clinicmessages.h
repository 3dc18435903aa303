#pragma once

#include "platform/db/dberror.h"

class QWidget;

namespace platform {
struct Services;
}

namespace clinic {

// Tells the user, in Arabic with the engine's own detail, why the clinic's
// database cannot be used.
void showDatabaseError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

// Tells the user that a change could not be stored and why; what was typed
// stays, so that the user can try again or leave.
void showStoreError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

// Tells the user that records could not be read and why; the program goes on,
// and the next move or search reads again.
void showReadError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

} // namespace clinic
