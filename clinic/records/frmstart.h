#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace clinic {

// The splash window. It runs the login gate on each tick of its timer and
// on a click anywhere or on one of its title captions.
class FrmStart : public QWidget {
    Q_OBJECT
public:
    explicit FrmStart(const QString &dateText, QWidget *parent = nullptr);

    QTimer *timer() const { return m_timer; }

signals:
    void gateRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *m_timer;
};

} // namespace clinic
