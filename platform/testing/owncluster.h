#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

namespace platform::testing {

// A loopback port that nothing listens on now.
int freeLoopbackPort();

// A PostgreSQL cluster of a test's own, in a folder of its own on a free
// loopback port, run by an unprivileged user (nobody, when the test runs as
// root): a test stops it, starts it, kills it and promotes it at will, which
// the shared test server must never suffer. Stopped and removed with the
// object.
class OwnCluster {
public:
    // `folder` must exist; the cluster lives in a subfolder named `name`.
    OwnCluster(const QString &folder, const QString &name);
    ~OwnCluster();
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    // Whether this machine has the server's programs.
    static bool available();

    // A new, empty cluster (not started). Trust on 127.0.0.1 only.
    bool create(QString *failure);
    // A streaming standby of a running primary, named for synchronous
    // replication (not started).
    bool createStandbyOf(const OwnCluster &primary, const QString &standbyName, QString *failure);
    bool start(QString *failure);
    // As a power cut or a crash does: no checkpoint, connections cut.
    bool stopImmediately(QString *failure);
    // A standby becomes a primary that takes writes.
    bool promote(QString *failure);
    // A statement on the cluster's postgres database.
    bool run(const QString &sql, QString *failure) const;

    int port() const { return m_port; }
    ServerAddress address(const QString &database) const;

private:
    bool asOwner(const QString &program, const QStringList &args, QString *failure, int timeoutMs = 60000) const;
    bool writeSettings(const QStringList &lines, QString *failure) const;
    QString m_dir;
    QString m_data;
    int m_port = 0;
    bool m_made = false;
};

} // namespace platform::testing
