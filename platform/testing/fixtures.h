#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

namespace platform::testing {

// A file of the shared fixtures (real Jet files, in shared/fixtures beside
// the checkout; ctest passes the folder as SUITE_FIXTURES). Empty when the
// folder is not known.
inline QString fixturePath(const QString &relative)
{
    const QString folder = qEnvironmentVariable("SUITE_FIXTURES");
    return folder.isEmpty() ? QString() : QDir(folder).filePath(relative);
}

// True under CI, where a test that skips for want of its fixtures would hide
// them missing.
inline bool fixturesRequired()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace platform::testing

// One rule for a missing fixture: run by hand, the test skips; under CI it
// fails.
#define REQUIRE_FIXTURE(path)                                                                                          \
    do {                                                                                                               \
        const QString fixture_ = (path);                                                                               \
        if (fixture_.isEmpty() || !QFile::exists(fixture_)) {                                                          \
            if (platform::testing::fixturesRequired())                                                                 \
                QFAIL(qPrintable(QLatin1String("shared fixture missing: ") + fixture_));                               \
            QSKIP("shared fixtures missing: put shared/fixtures beside the checkout or set SUITE_FIXTURES_DIR");       \
        }                                                                                                              \
    } while (false)
