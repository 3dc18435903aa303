#pragma once

#include <QString>

#include <cstdio>
#include <cstring>

// The suite's one version, set by the build from the project's version, for
// every program, its About window and its package.
namespace platform {

inline QString suiteVersion()
{
    return QStringLiteral(SUITE_VERSION);
}

// "--version" among the arguments: prints "<program> <version>" and answers
// true. Looked at before any application object exists, so that it needs
// no display.
inline bool printVersionIfAsked(int argc, char *argv[], const char *program)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, SUITE_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace platform
