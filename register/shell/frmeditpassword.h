#pragma once

#include "platform/forms/services.h"

#include <QWidget>

class QLineEdit;

namespace ruvelle {

struct Session;

// The password change window, a child of the main window.
class FrmEditPassWord : public QWidget {
    Q_OBJECT
public:
    explicit FrmEditPassWord(Session &session, QWidget *parent = nullptr);

    void confirm();

signals:
    void closeRequested();

private:
    void fail(const QString &text, platform::Message::Icon icon, QLineEdit *focus);

    Session &m_session;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_config;
};

} // namespace ruvelle
