#pragma once

#include <QString>

namespace platform::testing {

// Another workstation in the middle of a write: holds the write lock of an
// SQLite file through a connection of its own until released, so that every
// other writer meets a busy file.
class BusyFile {
public:
    explicit BusyFile(const QString &databasePath);
    ~BusyFile();
    BusyFile(const BusyFile &) = delete;
    BusyFile &operator=(const BusyFile &) = delete;

    bool isHolding() const { return m_holding; }
    void release();

private:
    QString m_connection;
    bool m_holding = false;
};

} // namespace platform::testing
