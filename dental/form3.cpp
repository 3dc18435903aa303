/*
 * Lays out the diagnosis page as two parallel halves, each pairing a name box and an illness box
 * with a navigator of its own. The constructor only builds and wires widgets; the tables are
 * attached in load(), which Page runs the first time the page is shown. After that a save button
 * stores through the illness navigator of its half, while the back and exit buttons just emit
 * Page's signals for the owner to act on. Both halves open the names table, but through separate
 * record sources, so moving one name navigator does not move the other by itself.
 */
#include "dental/form3.h"

#include "dental/pelmoraschema.h"
#include "platform/forms/recordnavigator.h"
#include "platform/forms/services.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dental {

Form3::Form3(platform::Services &services, platform::Database &db, QWidget *parent) : Page(services, db, parent)
{
    setObjectName(u"Form3"_s);
    setWindowTitle(u"Pelmora"_s);

    QLabel *title = caption(u"Label1"_s, u"قسم التشخيص"_s, Qt::red, 28);
    title->setAlignment(Qt::AlignCenter);

    m_text1 = lineBox(u"Text1"_s);
    m_text2 = textBox(u"Text2"_s);
    m_text3 = lineBox(u"Text3"_s);
    m_text4 = textBox(u"Text4"_s);
    // Creation order counts: Page keeps its navigators in this order, saves them in it and falls
    // back on the first one with a table for the history, which makes Data3 that fallback. Slot 0
    // stays null because the index is the control's number.
    m_data[3] = navigator(u"Data3"_s, u"عداد الاسماء"_s);
    m_data[1] = navigator(u"Data1"_s, u"عداد السجلات"_s);
    m_data[4] = navigator(u"Data4"_s, u"عداد الاسماء"_s);
    m_data[2] = navigator(u"Data2"_s, u"عداد السجلات"_s);

    // The two halves work alike: a name, an illness box and their buttons.
    struct Half {
        QLineEdit *name;
        platform::RecordNavigator *names;
        QString illnessCaption;
        QPlainTextEdit *illness;
        platform::RecordNavigator *illnesses;
        QString save, back, exit, search;
    };
    const Half halves[2] = {
        {m_text1, m_data[3], names::kPreviousIllnesses, m_text2, m_data[1], u"Command1"_s, u"Command7"_s, u"Command3"_s,
         u"Command2"_s},
        {m_text3, m_data[4], names::kRecentIllnesses, m_text4, m_data[2], u"Command4"_s, u"Command8"_s, u"Command6"_s,
         u"Command5"_s},
    };

    auto *body = new QHBoxLayout;
    body->setSpacing(30);
    // Label1 is the title, so the halves get Label2 and Label3.
    int labelNumber = 2;
    for (int h = 0; h < 2; ++h) {
        const Half &half = halves[h];
        auto *panel = new QWidget(this);
        auto *column = new QVBoxLayout(panel);
        column->setSpacing(8);
        column->addWidget(half.name);
        column->addWidget(half.names);
        column->addSpacing(16);
        column->addWidget(caption(u"Label%1"_s.arg(labelNumber++), half.illnessCaption, Qt::yellow, 14));
        column->addWidget(half.illness, 1);
        column->addWidget(half.illnesses);
        column->addSpacing(16);

        QPushButton *save = button(half.save, u"حفظ"_s);
        QPushButton *back = button(half.back, u"عودة"_s);
        QPushButton *exit = button(half.exit, u"خروج"_s);
        QPushButton *search = button(half.search, u"بحث"_s);
        search->setEnabled(false);
        auto *buttons = new QGridLayout;
        buttons->addWidget(save, 0, 0);
        buttons->addWidget(search, 0, 1);
        buttons->addWidget(back, 1, 0);
        buttons->addWidget(exit, 1, 1);
        column->addLayout(buttons);

        // The pointer is copied out because half refers into a local array that is gone by the
        // time the button is clicked.
        platform::RecordNavigator *illnesses = half.illnesses;
        connect(save, &QPushButton::clicked, this, [illnesses] { illnesses->save(); });
        connect(back, &QPushButton::clicked, this, &Page::menuRequested);
        connect(exit, &QPushButton::clicked, this, &Page::endRequested);

        // Added before the second panel, so the line falls between the halves.
        if (h == 1) {
            auto *rule = new QFrame(this);
            rule->setObjectName(u"Line1"_s);
            rule->setFrameShape(QFrame::VLine);
            rule->setFrameShadow(QFrame::Plain);
            rule->setLineWidth(2);
            QPalette pal = rule->palette();
            pal.setColor(QPalette::WindowText, Qt::white);
            rule->setPalette(pal);
            body->addWidget(rule);
        }
        body->addWidget(panel, 1);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->addWidget(title);
    outer->addSpacing(20);
    outer->addLayout(body, 1);
}

void Form3::load()
{
    services().messages.inform(u"يجب عليك أن تحدد إسم المريض ثم إطغط تعديل ثم أدخل المطلوب"_s, u"Pelmora"_s,
                               platform::Message::Icon::None, this);
    // Each list has one box, which is bound to the first column of its table. The results are not
    // needed: a table that fails disables only its own navigator and box, and the next calls still
    // run.
    openTable(m_data[3], names::kNames, {m_text1});
    openTable(m_data[1], names::kPrevious, {m_text2});
    openTable(m_data[4], names::kNames, {m_text3});
    openTable(m_data[2], names::kRecent, {m_text4});
}

} // namespace dental
