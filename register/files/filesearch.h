#pragma once

#include "platform/db/dberror.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Database;
}

// The two searches of the register and the serial numbers of the totals
// list; no widgets here. Typed text always reaches the database as a value.
namespace ruvelle::filesearch {

// One found file: its ID and the texts of the grid's data columns.
struct Found {
    qint64 id = 0;
    QStringList texts;
};

// Files whose name begins with the text ("%" and "_" stay wildcards, letter
// case ignored), in name order. Grid columns: NameAgent, PriceMarket,
// NamePart, NumberPart, NumberBlock, Tel, PriceAllPart.
std::optional<QList<Found>> byName(platform::Database &db, const QString &text, platform::DbError *error = nullptr);

// Files whose whole file number equals the text, letter case ignored,
// ordered by identity number as text. Grid columns: NamePart, NumberPart,
// NumberBlock, PriceMarket, PriceAllPart.
std::optional<QList<Found>> byNumber(platform::Database &db, const QString &text, platform::DbError *error = nullptr);

// Rewrites No as 1, 2, 3 ... in name order (ties by ID), all or nothing.
// The number of files.
std::optional<int> renumberByName(platform::Database &db, platform::DbError *error = nullptr);

} // namespace ruvelle::filesearch
