#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace clinic {

// The login window: the typed password is checked by whoever owns the
// window (accepted() with the text); Esc and Cancel end the program, and so
// does closing it before a successful login.
class FrmBas : public QDialog {
    Q_OBJECT
public:
    explicit FrmBas(QWidget *owner = nullptr);

    bool LoggedIn = false;
    QLineEdit *TxtBas() const { return m_txtBas; }
    void focusPassword();

signals:
    void confirmRequested(const QString &typed);
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void reject() override;

private:
    QLineEdit *m_txtBas;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace clinic
