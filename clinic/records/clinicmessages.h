#pragma once

#include "platform/db/dberror.h"

#include <functional>

class QObject;
class QWidget;

namespace platform {
class RecordSource;
struct Services;
} // namespace platform

namespace clinic {

// What follows a database error, as the message tells the user.
enum class AfterError {
    ProgramEnds, // the program ends after the message
    WindowCloses, // the window that failed closes; the program goes on
    GoesOn, // the window stays open
};

// Tells the user, in Arabic with the engine's own detail, why the clinic's
// database cannot be used, and what happens next.
void showDatabaseError(platform::Services &services, const platform::DbError &error, AfterError after,
                       QWidget *parent = nullptr);

// Tells the user that a change could not be stored and why; what was typed
// stays, so that the user can try again or leave.
void showStoreError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

// Tells the user that records could not be read and why; the program goes on,
// and the next move or search reads again.
void showReadError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

// Hands the reads of a list source that fail (a cell picker's list that
// cannot be opened, which nothing else reports) to the window's message.
// Refused edits are not handed on: the grid editing the list handles them.
void reportFailedReads(platform::RecordSource *source, QObject *context,
                       std::function<void(const platform::DbError &)> report);

} // namespace clinic
