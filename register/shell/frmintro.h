#pragma once

#include <QWidget>

namespace ruvelle {

// The welcome window: a full screen with an empty, disabled frame. A click
// or a typed character asks for the login window.
class FrmIntro : public QWidget {
    Q_OBJECT
public:
    explicit FrmIntro(QWidget *parent = nullptr);

signals:
    void loginRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ruvelle
