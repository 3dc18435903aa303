#pragma once

#include "platform/db/database.h"

#include <QTest>

namespace platform::testing {

// The engine's message when the statement fails, empty when it ran.
inline QString execFailure(Database &db, const QString &sql, const QVariantList &params = {})
{
    DbError e;
    if (db.exec(sql, params, &e))
        return {};
    return e.message.isEmpty() ? QStringLiteral("statement failed") : e.message;
}

} // namespace platform::testing

// Fails the test with the engine's message when a statement fails.
#define QVERIFY_EXEC(db, ...)                                                                                          \
    do {                                                                                                               \
        const QString qverify_exec_failure = platform::testing::execFailure((db), __VA_ARGS__);                        \
        if (!qverify_exec_failure.isEmpty())                                                                           \
            QFAIL(qPrintable(qverify_exec_failure));                                                                   \
    } while (false)
