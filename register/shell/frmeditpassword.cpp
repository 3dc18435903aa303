/*
 * Takes an old password, a new one and its repeat, and carries out the change in confirm(). That
 * method reads the three boxes once, tests them in a fixed order and stops at the first problem;
 * rejected input is reported through fail(), while database errors get their own message. The
 * session's database must be open, since both the check and the replacement go through it. The
 * form does not close itself: it emits closeRequested and leaves that to its owner.
 */
#include "register/shell/frmeditpassword.h"

#include "platform/db/dberrortext.h"

#include "register/shell/formhelpers.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

FrmEditPassWord::FrmEditPassWord(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"FrmEditPassWord"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString(53, u' ') + u"تغير كلمة السر"_s);
    auto *grid = new QGridLayout(this);
    auto box = [&](const QString &name, const QString &label, int row) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(u"lineedit-password-character: 42;"_s); // "*"
        edit->setAlignment(Qt::AlignCenter);
        // Wider than the limit confirm() enforces, so a new password that is a little too long is
        // refused with a message instead of being cut unnoticed. 42 characters reach confirm() and
        // are rejected there; a pasted text of 60 is cut to 45.
        edit->setMaxLength(45);
        edit->setMinimumWidth(220);
        auto *caption = new QLabel(label, this);
        // Right to left: column 0 is on the right, so the label sits to the box's right.
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_old = box(u"TxtOld"_s, u"ادخل كلمة السر القديمة"_s, 0);
    m_new = box(u"TxtNew"_s, u"ادخل كلمة السر الجديدة"_s, 1);
    m_config = box(u"TxtConfig"_s, u"ادخل تأكيد كلمـــة الســـر"_s, 2);
    auto *yes = new QPushButton(u"مــــــوافق"_s, this);
    yes->setObjectName(u"ComYes"_s);
    auto *exit = new QPushButton(u" خــروج"_s, this);
    exit->setObjectName(u"ComExit"_s);
    grid->addWidget(yes, 3, 0);
    grid->addWidget(exit, 3, 1);
    enterMovesTo(m_old, m_new);
    enterMovesTo(m_new, m_config);
    // Enter in the last box clicks the button, so keyboard and mouse share one path into
    // confirm().
    connect(m_config, &QLineEdit::returnPressed, yes, &QPushButton::click);
    connect(yes, &QPushButton::clicked, this, &FrmEditPassWord::confirm);
    connect(exit, &QPushButton::clicked, this, &FrmEditPassWord::closeRequested);
    // The context covers this form and its children, so Esc pressed in another child window does
    // not close this one.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, exit, &QPushButton::click);
    for (QLineEdit *e : {m_old, m_new, m_config})
        switchToArabicOnFocus(e, m_session.services.keyboard);
}

// Focus moves after the message has been shown, so the user can type the correction at once. A
// null focus leaves it where it was.
void FrmEditPassWord::fail(const QString &text, Message::Icon icon, QLineEdit *focus)
{
    Message m;
    m.text = text;
    m.title = u"خطأ فى كلمة المرور"_s;
    m.icon = icon;
    m.alignRight = false;
    m_session.services.messages.show(m, this);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void FrmEditPassWord::confirm()
{
    const QString oldText = m_old->text();
    const QString newText = m_new->text();
    const QString config = m_config->text();
    if (oldText.isEmpty())
        return fail(u"من فضلك أدخل كلمة المرورالقديمه "_s, Message::Icon::Stop, m_old);
    if (newText.isEmpty())
        return fail(u"من فضلك أدخل كلمة المرور الجديده "_s, Message::Icon::Stop, m_new);
    if (config.isEmpty())
        return fail(u"من فضلك أدخل تأكيد كلمة المرور الجديده "_s, Message::Icon::Stop, m_config);
    platform::DbError e;
    // Three outcomes: no value when the check itself failed (the reason is in e), false for a
    // wrong password, true for a match. A failed check passes the next test and is reported at the
    // saving step.
    const auto found = CheckPassword(m_session.db, oldText, &e);
    if (found && !*found) {
        m_old->clear();
        return fail(u"كلمة المرور المدخله لا تطابق كلمة المرور القديمه، من فضلك تأكد من كلمة المرور"_s,
                    Message::Icon::Exclamation, m_old);
    }
    if (newText.size() > kLoginMaxLength) {
        // The login box takes 40 characters: a longer password could never be typed again.
        fail(u"كلمة المرور الجديده يجب ألا تزيد عن 40 حرفا"_s, Message::Icon::Exclamation, m_new);
        m_new->clear();
        m_config->clear();
        return;
    }
    if (config != newText) {
        fail(u"كلمة المرور الجديده لا تتطابق مع تأكيد كلمة المرور"_s, Message::Icon::Exclamation, nullptr);
        m_new->clear();
        m_config->clear();
        return;
    }
    // The short circuit keeps ReplacePassword from running after a failed check, so e describes
    // whichever of the two calls failed. The boxes keep their text for another try.
    if (!found || !ReplacePassword(m_session.db, oldText, newText, &e)) {
        // Nothing was changed; say so rather than report success.
        Message m;
        m.text = u"تعذر حفظ كلمة المرور الجديده\n"_s + platform::dbErrorText(e);
        m.title = u"خطأ فى كلمة المرور"_s;
        m.icon = Message::Icon::Stop;
        m.alignRight = false;
        m_session.services.messages.show(m, this);
        return;
    }
    Message m;
    m.text = u"تم حفظ كلمة المرور الجديده بنجاح"_s;
    m.title = u"نجاح الحفظ"_s;
    m.icon = Message::Icon::Information;
    m.alignRight = false;
    m_session.services.messages.show(m, this);
    m_old->clear();
    m_new->clear();
    m_config->clear();
}

} // namespace ruvelle
