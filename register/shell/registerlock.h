#pragma once

#include <QByteArray>
#include <QString>

// Who has the register open. Every running Ruvelle holds a shared lock on
// "Data.mdb.lock" beside Data.mdb for as long as it runs; the key change
// needs it exclusively, so that it never swaps the file under a running
// program. It is an flock(2) lock: the system drops it when the process
// ends, however it ends, so a crash leaves no stale lock behind; the last
// holder to let go removes the file.
namespace ruvelle {

inline const QString kLockFileName = QStringLiteral("Data.mdb.lock");

class RegisterLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result { Held, InUse, Failed };

    RegisterLock() = default;
    ~RegisterLock();
    RegisterLock(const RegisterLock &) = delete;
    RegisterLock &operator=(const RegisterLock &) = delete;

    // Takes the lock without waiting. InUse when another holder's lock
    // conflicts; Failed (with the reason) when the lock file cannot be
    // opened or created.
    Result acquire(const QString &programFolder, Mode mode, QString *error = nullptr);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    static QString lockPath(const QString &programFolder);

private:
    int m_fd = -1;
    QByteArray m_path;
};

} // namespace ruvelle
