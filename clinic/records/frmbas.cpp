#include "clinic/records/frmbas.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

FrmBas::FrmBas(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"FrmBas"_s);
    setWindowTitle(u"Insert Password"_s);
    setModal(false);

    m_txtBas = new QLineEdit(this);
    m_txtBas->setObjectName(u"TxtBas"_s);
    m_txtBas->setEchoMode(QLineEdit::Password);
    // One "*" per typed character, as the old window showed.
    m_txtBas->setStyleSheet(u"lineedit-password-character: 42;"_s);
    m_txtBas->setAlignment(Qt::AlignCenter);
    m_txtBas->setLayoutDirection(Qt::RightToLeft);
    QFont f(u"Noto Sans Arabic"_s, 14);
    f.setBold(true);
    m_txtBas->setFont(f);
    m_txtBas->setMinimumWidth(300);

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"OKButton"_s);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"CancelButton"_s);
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_txtBas);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, [this] { emit confirmRequested(m_txtBas->text()); });
    connect(m_cancel, &QPushButton::clicked, this, &FrmBas::cancelRequested);
}

void FrmBas::focusPassword()
{
    m_txtBas->setFocus(Qt::OtherFocusReason);
}

void FrmBas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusPassword();
}

void FrmBas::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusPassword();
}

void FrmBas::reject()
{
    if (LoggedIn) {
        QDialog::reject();
        return;
    }
    // Esc is the cancel button.
    emit cancelRequested();
}

void FrmBas::closeEvent(QCloseEvent *event)
{
    if (!LoggedIn) {
        event->ignore();
        emit cancelRequested();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace clinic
