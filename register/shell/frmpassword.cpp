/*
 * Asks for the password and reports the outcome by signal: loggedIn on a match, databaseFailed
 * when the check could not be made. A wrong password brings a message and another try. The dialog
 * does not close itself in any of these cases, so its owner must act on the signals. The session's
 * database has to be open before the constructor runs, because the captions are read there.
 */
#include "register/shell/frmpassword.h"

#include "platform/forms/services.h"
#include "register/shell/formhelpers.h"
#include "register/shell/registermessages.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

FrmPassword::FrmPassword(Session &session, QWidget *parent)
    // A fixed dialog without title bar text and without control box: no title
    // hint, so that the window manager shows neither a caption nor buttons.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), m_session(session)
{
    setObjectName(u"FrmPassword"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString());
    // Stored in the shared session, so windows made after the login find the captions there.
    m_session.captions = readCaptions(m_session.db);

    auto *frame = new QGroupBox(u" من فضلك أدخل كلمة السر "_s, this);
    frame->setObjectName(u"Frame1"_s);
    m_password = new QLineEdit(frame);
    m_password->setObjectName(u"Txtpassword"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(u"lineedit-password-character: 42;"_s); // "*", as the old program showed
    m_password->setAlignment(Qt::AlignCenter);
    // The password change refuses anything longer than this same constant, so a password it
    // accepts can be typed here in full.
    m_password->setMaxLength(kLoginMaxLength);
    m_password->setMinimumWidth(260);
    switchToArabicOnFocus(m_password, m_session.services.keyboard);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_password);

    auto *yes = new QPushButton(u"مــــــوافق"_s, this);
    yes->setObjectName(u"ComYes"_s);
    yes->setDefault(true);
    yes->setAutoDefault(true);
    auto *exit = new QPushButton(u"خـــــــروج"_s, this);
    exit->setObjectName(u"ComExit"_s);
    // An auto-default button becomes the default when it gets the focus. Switching that off keeps
    // Enter tied to the confirm button.
    exit->setAutoDefault(false);
    connect(yes, &QPushButton::clicked, this, &FrmPassword::confirm);
    connect(exit, &QPushButton::clicked, this, &FrmPassword::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(yes);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
}

void FrmPassword::confirm()
{
    platform::DbError e;
    const auto found = CheckPassword(m_session.db, m_password->text(), &e);
    // No value means the check failed, not that the password was wrong. This must be tested before
    // the value is read below.
    if (!found) {
        emit databaseFailed(e);
        return;
    }
    if (*found) {
        emit loggedIn();
        return;
    }
    m_password->clear();
    Message m;
    m.text = u"كلمة المرور المدخله لا تطابق كلمة المرور القديمه، من فضلك تأكد من كلمة المرور"_s;
    m.title = u"خطأ فى كلمة المرور"_s;
    m.icon = Message::Icon::Exclamation;
    m_session.services.messages.show(m, this);
    m_password->setFocus(Qt::OtherFocusReason);
}

// QDialog::reject() is not called, so after No the dialog stays open as it was. Yes just emits the
// signal.
void FrmPassword::reject()
{
    // Esc and ComExit: the program ends only on Yes.
    if (askExit(m_session.services, u"Quenmar للبرمجيات"_s, this))
        emit exitConfirmed();
}

} // namespace ruvelle
