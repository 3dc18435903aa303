#pragma once

#include "platform/report/rowfeed.h"

#include <QString>
#include <QVariantList>

namespace clinic {

// A report's data source on the clinic's file: each print opens its own
// connection, reads the rows of the statement and closes it again before
// the first page is laid out. A file that cannot be opened or a statement
// that fails gives a feed whose error says why.
platform::report::FeedFactory clinicFeed(const QString &databasePath, const QString &sql,
                                         const QVariantList &params = {});

// DataRep2's rows for one visit: the tests of tab_P_T that have a result.
platform::report::FeedFactory labResultsFeed(const QString &databasePath, qint64 visitKey);

} // namespace clinic
