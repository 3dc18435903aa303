/*
 * Lets the user change the four captions held in the session. The constructor puts each caption in
 * a box, and save() checks the boxes, asks for confirmation, writes to the database and only then
 * updates the session. Box order is caption order throughout, so the index in m_boxes, the labels
 * and the ordinals must stay in step.
 */
#include "register/files/frmvalue.h"

#include "platform/forms/services.h"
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

FrmValue::FrmValue(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"FrmValue"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(u"ضبط المتغيرات وهي إختياريه بناء على إحتياجك"_s);
    const QStringList labels{u"الحقــــل الأول"_s, u"الحقــــل الثانى"_s, u"الحقــــل الثالث"_s, u"الحقــــل الرابع"_s};
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        // value(i) gives an empty text when the session holds fewer than four captions, so the box
        // starts blank instead of reading past the end.
        auto *box = new QLineEdit(m_session.captions.value(i), this);
        box->setObjectName(u"Txt%1"_s.arg(i + 1));
        // Also cuts a loaded caption longer than 20 characters, and a later save then stores the
        // shortened text.
        box->setMaxLength(20);
        // In a right-to-left window Qt mirrors AlignRight to the left; AlignAbsolute keeps it on
        // the right.
        box->setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
        box->setMinimumWidth(220);
        switchToArabicOnFocus(box, m_session.services.keyboard, OnFocus::SwitchAndSelectAll);
        grid->addWidget(new QLabel(labels.at(i), this), i, 0);
        grid->addWidget(box, i, 1);
        m_boxes << box;
    }
    auto *save = new QPushButton(u"حفظ التعديل فى المتغيرات"_s, this);
    save->setObjectName(u"CmdSave"_s);
    auto *exit = new QPushButton(u"خــروج"_s, this);
    exit->setObjectName(u"CmdExit"_s);
    grid->addWidget(save, 4, 0);
    grid->addWidget(exit, 4, 1);
    // Enter walks from the first box to the fourth, and there it presses save.
    for (int i = 0; i < 3; ++i)
        enterMovesTo(m_boxes[i], m_boxes[i + 1]);
    connect(m_boxes[3], &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(save, &QPushButton::clicked, this, &FrmValue::save);
    connect(exit, &QPushButton::clicked, this, &FrmValue::closeRequested);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, exit, &QPushButton::click);
}

void FrmValue::save()
{
    static const QStringList ordinals{u"الأول"_s, u"الثانى"_s, u"الثالث"_s, u"الرابع"_s};
    QStringList texts;
    for (QLineEdit *b : std::as_const(m_boxes))
        texts << b->text().trimmed();
    // Stops at the first empty box, names it and puts the focus there: with the second and fourth
    // empty, only the second is reported. The texts are already trimmed, so a box holding just
    // spaces counts as empty.
    for (int i = 0; i < 4; ++i) {
        if (!texts.at(i).isEmpty())
            continue;
        Message m;
        m.text = u"من فضلك أدخل قيمة الحقل %1 لكى تتم عملية الحفظ"_s.arg(ordinals.at(i));
        m.title = u"خطأ فى أكمال البيانات"_s;
        m.icon = Message::Icon::Stop;
        m_session.services.messages.show(m, this);
        m_boxes[i]->setFocus(Qt::OtherFocusReason);
        return;
    }
    Message ask;
    ask.text = u"هل أنت متأكد أنك تريد حفظ التغيرات التى حدثت فى قيم الحقول"_s;
    ask.title = u"تأكيد الحفظ"_s;
    ask.buttons = Message::Buttons::YesNo;
    ask.icon = Message::Icon::Question;
    Message m;
    // Any answer but Yes cancels. Nothing is stored, and the boxes keep what was typed.
    if (m_session.services.messages.show(ask, this) != Message::Answer::Yes) {
        m.text = u"تم إيقاف عملية حفظ التغيرات فى قيم الحقول"_s;
        m.title = u"إقاف عملية الحفظ"_s;
        m.icon = Message::Icon::Exclamation;
        m_session.services.messages.show(m, this);
        return;
    }
    platform::DbError e;
    if (!saveCaptions(m_session.db, texts, &e)) {
        m.text = u"تعذر حفظ قيم الحقول\n"_s + e.message;
        m.title = u"خطأ فى أكمال البيانات"_s;
        m.icon = Message::Icon::Stop;
        m_session.services.messages.show(m, this);
        return;
    }
    // Reached only after the database took the texts, so a failed save leaves the session with the
    // old captions.
    m_session.captions = texts;
    m.text = u"تمت عملية حفظ التغيرات فى قيم الحقول بنجاح"_s;
    m.title = u"نجاح الحفظ"_s;
    m.icon = Message::Icon::Information;
    m_session.services.messages.show(m, this);
}

} // namespace ruvelle
