#pragma once

#include <QWidget>

class QLineEdit;

namespace ruvelle {

struct Session;

// The window that names the four free fields.
class FrmValue : public QWidget {
    Q_OBJECT
public:
    explicit FrmValue(Session &session, QWidget *parent = nullptr);

    void save();

signals:
    void closeRequested();

private:
    Session &m_session;
    QList<QLineEdit *> m_boxes;
};

} // namespace ruvelle
