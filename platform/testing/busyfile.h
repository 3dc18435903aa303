#pragma once

#include <QString>

#include <thread>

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

// Another program in the middle of a long write: from another thread, takes
// the file's write lock (as a unit of ours does, readers still welcome) and
// lets it go after the given time, while this thread goes on.
class TimedWriteLock {
public:
    TimedWriteLock(const QString &databasePath, int holdMilliseconds);
    ~TimedWriteLock(); // waits for the lock to be let go
    TimedWriteLock(const TimedWriteLock &) = delete;
    TimedWriteLock &operator=(const TimedWriteLock &) = delete;

    bool isHolding() const { return m_holding; }

private:
    std::thread m_thread;
    bool m_holding = false;
};

} // namespace platform::testing
