#pragma once

#include "clinic/search/mainwindowrecords.h"
#include "platform/db/dberror.h"

#include <QDate>
#include <QDialog>

#include <optional>

class QTableView;

namespace platform {
struct Services;
class Database;
class RecordSource;
} // namespace platform

namespace clinic {

// The visits of a period; choosing one moves the main window to its patient
// and to that visit.
class Frm_Find_Date : public QDialog {
    Q_OBJECT
public:
    Frm_Find_Date(platform::Services &services, platform::Database &db, const MainWindowRecords &main,
                  QWidget *parent = nullptr);

    // Reads the visits of the period into the grid; their number, or
    // nullopt when the database failed.
    std::optional<int> load(QDate start, QDate end, platform::DbError *error = nullptr);
    // The grid's column widths: only name, date and complaint are seen.
    void MsFlG();
    platform::RecordSource *Data1 = nullptr;

    // Moves the main window to the patient and visit of the grid's current row.
    void chooseVisit();

private:
    platform::Services &m_services;
    MainWindowRecords m_main;
    QTableView *m_grid = nullptr;
};

} // namespace clinic
