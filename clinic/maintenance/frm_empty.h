#pragma once

#include "clinic/store/maintenance.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace platform {
struct Services;
class Database;
} // namespace platform

namespace clinic {

// "تفريغ الجداول": empties the ticked groups of tables and phrase lists
// after a question, in one transaction, and stays open.
class Frm_Empty : public QDialog {
    Q_OBJECT
public:
    Frm_Empty(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

    // The check box of a group.
    QCheckBox *box(maintenance::EmptyGroup group) const;
    // OK: asks, then empties what is ticked; false when nothing was run.
    bool emptyTicked();

signals:
    // After every run that was confirmed, whether it emptied or failed:
    // the main window reads its sources again and counts.
    void emptied(bool patients);

private:
    platform::Services &m_services;
    platform::Database &m_db;
    QList<std::pair<maintenance::EmptyGroup, QCheckBox *>> m_boxes;
};

} // namespace clinic
