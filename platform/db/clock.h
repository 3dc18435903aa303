#pragma once

#include <QDate>
#include <QDateTime>

namespace platform {

// Today and now, from the system or, in tests, from a fixed clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QDateTime now() const = 0;
};

} // namespace platform
