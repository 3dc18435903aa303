#pragma once

#include <optional>

#include "register/backups/registerbackups.h"

#include <QWidget>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace platform {
struct Services;
}

namespace ruvelle {

// Runs `work` on a worker thread while a progress dialog shows how far it has
// come (the larger of what the work reports and `estimate`, when given). The
// caller disables its window first; true when the work succeeded.
bool runWithProgress(QWidget *parent, const QString &label, const std::function<bool(const backups::Progress &)> &work,
                     const std::function<int()> &estimate = {});

// A three-column file grid: name, size, date-time text.
void setupFileGrid(QTableWidget *grid, const QStringList &headings);
void setFileRow(QTableWidget *grid, int row, const backups::FileRow &file);

// Shared by both windows: the main window has closed the shared connection
// before they open; `closed` tells it to open it again.
class BackupWindow : public QWidget {
    Q_OBJECT
public:
    BackupWindow(platform::Services &services, QWidget *parent);

    QString folder() const { return m_folder; }
    bool isBusy() const { return m_busy; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The window and its buttons disabled with the busy pointer, or back.
    void setBusy(bool busy);
    void say(const QString &text, const QString &title, int icon);
    bool ask(const QString &text, const QString &title, int icon);
    void sayError(const QString &what, const QString &detail);

    platform::Services &m_services;
    QString m_folder;
    QList<QPushButton *> m_buttons;
    bool m_busy = false;
    bool m_closed = false;
};

// Numbered backups of Data.mdb, and compaction alone.
class FrmExprotCopy : public BackupWindow {
    Q_OBJECT
public:
    explicit FrmExprotCopy(platform::Services &services, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }

    // The rows of the grid, as listed at the last refresh.
    const QList<backups::FileRow> &rows() const { return m_rows; }

    void Command1(); // backup
    void Command3(); // compaction alone
    void refresh();

private:
    bool compact();

    QTableWidget *m_grid = nullptr;
    QList<backups::FileRow> m_rows;
};

// Puts a backup in place of Data.mdb.
class FrmImportCopy : public BackupWindow {
    Q_OBJECT
public:
    explicit FrmImportCopy(platform::Services &services, QWidget *parent = nullptr);

    QListWidget *files() const { return m_files; }
    QTableWidget *current() const { return m_current; }
    QTableWidget *picked() const { return m_picked; }

    void pick(const QString &name);
    void Command1(); // restore
    void load();

private:
    // The key of a copy that the register's key does not open, typed by
    // the user; nothing when the user cancels.
    std::optional<QString> askBackupKey(const QString &name);

    QListWidget *m_files = nullptr;
    QTableWidget *m_current = nullptr;
    QTableWidget *m_picked = nullptr;
    QPushButton *m_restore = nullptr;
    QString m_pickedName;
};

} // namespace ruvelle
