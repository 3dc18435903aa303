#pragma once

#include <QDialog>

class QPushButton;

namespace platform {
struct Services;
class Database;
class RecordSource;
class BoundGrid;
} // namespace platform

namespace clinic {

// A small window with one editable list (one text column, alphabetical).
class ListWindow : public QDialog {
    Q_OBJECT
public:
    platform::BoundGrid *grid() const { return m_grid; }
    platform::RecordSource *Data1 = nullptr;

signals:
    // Sent however the window is closed (the close box ends in done() too).
    void closed();

protected:
    ListWindow(platform::Services &services, platform::Database &db, const QString &table, const QString &column,
               const QString &caption, const QString &buttonName, const QString &buttonText, QWidget *parent);
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void shapeColumn();
    platform::Services &m_services;
    platform::Database &m_db;
    QString m_table;
    QString m_columnName;
    platform::BoundGrid *m_grid = nullptr;
    int m_column = 1;
};

// The occupations offered for a patient's work.
class FrmWork : public ListWindow {
    Q_OBJECT
public:
    FrmWork(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);
};

// The addresses offered for a patient's address.
class Frm_Addr : public ListWindow {
    Q_OBJECT
public:
    Frm_Addr(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);
};

} // namespace clinic
