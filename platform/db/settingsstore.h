#pragma once

#include <QString>

namespace platform {

// Per-user settings as section/key/value texts under an application name.
// Data code reads its settings (database location, keys, folders) through
// this alone, so it stays free of the windows' services.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString &section, const QString &key, const QString &fallback = {}) const = 0;
    virtual void setValue(const QString &section, const QString &key, const QString &value) = 0;
};

} // namespace platform
