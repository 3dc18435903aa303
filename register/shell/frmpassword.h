#pragma once

#include "platform/db/dberror.h"

#include <QDialog>

class QLineEdit;

namespace ruvelle {

struct Session;

// The login window. It reads the field captions when it is made; ComYes
// checks the typed password, ComExit (and Esc) asks whether to end the
// program.
class FrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit FrmPassword(Session &session, QWidget *parent = nullptr);

    QLineEdit *password() const { return m_password; }

signals:
    void loggedIn();
    void exitConfirmed();
    void databaseFailed(const platform::DbError &error);

public slots:
    void reject() override;

private:
    void confirm();

    Session &m_session;
    QLineEdit *m_password;
};

} // namespace ruvelle
