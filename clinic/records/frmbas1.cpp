#include "clinic/records/frmbas1.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/forms/services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace clinic {

namespace {

// "Empty or only spaces": other white space counts as typed.
bool blank(const QString &text)
{
    for (QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

QString withoutOuterSpaces(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

} // namespace

FrmBas1::FrmBas1(platform::Services &services, platform::Database &db, QWidget *parent)
    : QDialog(parent), m_services(services), m_db(db)
{
    setObjectName(u"FrmBas1"_s);
    setWindowTitle(u"تغيير \\ إلغاء كلمة المرور"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *grid = new QGridLayout(this);
    auto box = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        // One "*" per typed character, as the login window shows it.
        e->setStyleSheet(u"lineedit-password-character: 42;"_s);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    m_label1 = label(u"Label1"_s, u"الكلمة القديمة : "_s);
    m_old = box(u"TOld"_s);
    m_new = box(u"TNew"_s);
    m_check = box(u"TCheck"_s);
    grid->addWidget(m_label1, 0, 0);
    grid->addWidget(m_old, 0, 1);
    grid->addWidget(label(u"Label2"_s, u"الكلمة الجديدة : "_s), 1, 0);
    grid->addWidget(m_new, 1, 1);
    grid->addWidget(label(u"Label3"_s, u"التحقق من الكلمة : "_s), 2, 0);
    grid->addWidget(m_check, 2, 1);

    m_ok = new QPushButton(u"Save"_s, this);
    m_ok->setObjectName(u"OKButton"_s);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    m_del = new QPushButton(u"Delete"_s, this);
    m_del->setObjectName(u"DelButton"_s);
    m_del->setEnabled(false);
    auto *cancel = new QPushButton(u"Close"_s, this);
    cancel->setObjectName(u"CancelButton"_s);
    cancel->setAutoDefault(false);
    m_del->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_del);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setFixedSize(sizeHint());

    connect(m_new, &QLineEdit::textChanged, this, [this](const QString &t) { m_ok->setEnabled(!blank(t)); });
    connect(m_ok, &QPushButton::clicked, this, &FrmBas1::save);
    connect(m_del, &QPushButton::clicked, this, &FrmBas1::remove);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    DbError e;
    const auto stored = loginpassword::isSet(m_db, &e);
    if (!stored)
        failed(e);
    showState(stored.value_or(false));
}

void FrmBas1::showState(bool stored)
{
    m_stored = stored;
    m_old->setVisible(stored);
    m_label1->setVisible(stored);
    m_del->setEnabled(stored);
}

void FrmBas1::say(const QString &text, Message::Icon icon)
{
    Message m;
    m.text = text;
    m.title = u"PassWord"_s;
    m.icon = icon;
    m.alignRight = false;
    m.rightToLeftReading = false;
    m_services.messages.show(m, this);
}

void FrmBas1::failed(const DbError &error)
{
    showDatabaseError(m_services, error, AfterError::ProgramEnds, this);
    emit fatalError();
}

void FrmBas1::save()
{
    DbError e;
    if (m_stored) {
        if (blank(m_old->text())) {
            say(u"الرجاء ادخال الكلمة القديمة"_s, Message::Icon::Information);
            m_old->setFocus();
            return;
        }
        // As typed: a trailing space is part of it; letter case is not.
        const auto right = loginpassword::matches(m_db, m_old->text(), &e);
        if (!right) {
            failed(e);
            return;
        }
        if (!*right) {
            say(u"كلمة المرور غير صحيحة"_s, Message::Icon::Stop);
            m_old->setFocus();
            return;
        }
    }
    if (blank(m_new->text())) {
        m_new->setFocus();
        return;
    }
    if (blank(m_check->text())) {
        m_check->setFocus();
        return;
    }
    if (m_check->text() != m_new->text()) {
        say(m_stored ? u"كلمة التحقق غير صحيحة"_s : u"كلمة التحقق خطأ"_s, Message::Icon::Stop);
        m_check->setFocus();
        return;
    }
    if (!loginpassword::store(m_db, m_new->text(), &e)) {
        failed(e);
        return;
    }
    say(m_stored ? u"تم تغيير كلمة المرور بنجاح"_s : u"تم تعيين كلمة المرور بنجاح"_s, Message::Icon::Exclamation);
    m_new->clear();
    m_check->clear();
    showState(true);
}

void FrmBas1::remove()
{
    if (blank(m_old->text())) {
        say(u"الرجاء ادخال كلمة المرور"_s, Message::Icon::Information);
        m_old->setFocus();
        return;
    }
    DbError e;
    // The trimmed text is what the old window compared; the exact text must
    // match too, or a password with outer spaces could never be deleted.
    auto right = loginpassword::matches(m_db, withoutOuterSpaces(m_old->text()), &e);
    if (right && !*right && withoutOuterSpaces(m_old->text()) != m_old->text())
        right = loginpassword::matches(m_db, m_old->text(), &e);
    if (!right) {
        failed(e);
        return;
    }
    if (!*right) {
        say(u"كلمة المرور غير صحيحة"_s, Message::Icon::Stop);
        m_old->setFocus();
        return;
    }
    if (!loginpassword::clear(m_db, &e)) {
        failed(e);
        return;
    }
    say(u"تم حذف كلمة المرور بنجاح"_s, Message::Icon::Exclamation);
    m_new->clear();
    m_check->clear();
    m_old->clear();
    showState(false);
    m_new->setFocus();
}

} // namespace clinic
