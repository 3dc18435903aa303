#pragma once

#include "platform/db/database.h"

#include <QStringList>

namespace platform {
struct Services;
}

namespace ruvelle {

// What lives for the whole run and every window shares: the one database
// connection, the four field captions read at login and the file last
// picked in a search.
struct Session {
    explicit Session(platform::Services &s) : services(s) { }

    platform::Services &services;
    platform::Database db;
    QStringList captions = QStringList(4);
    qint64 CurrentFileId = 0;
};

} // namespace ruvelle
