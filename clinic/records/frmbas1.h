#pragma once

#include "platform/forms/services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Database;
struct DbError;
} // namespace platform

namespace clinic {

// Sets, changes and removes the login password.
class FrmBas1 : public QDialog {
    Q_OBJECT
public:
    FrmBas1(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

signals:
    void fatalError();

private:
    void showState(bool stored);
    void save();
    void remove();
    void say(const QString &text, platform::Message::Icon icon);
    void failed(const platform::DbError &error);

    platform::Services &m_services;
    platform::Database &m_db;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_check = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_del = nullptr;
    bool m_stored = false;
};

} // namespace clinic
