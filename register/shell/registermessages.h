#pragma once

#include "platform/forms/services.h"

class QWidget;

namespace platform {
struct DbError;
}

namespace ruvelle {

// "Are you sure you want to leave the program?" under the given title; true
// for Yes.
bool askExit(platform::Services &services, const QString &title, QWidget *parent = nullptr);

// The database cannot be used: a clear message with the engine's own words.
void showDatabaseError(platform::Services &services, const platform::DbError &error, QWidget *parent = nullptr);

} // namespace ruvelle
