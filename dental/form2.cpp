/*
 * Builds the page for a patient's personal data on two navigators, each with its own table:
 * m_data2 drives the name in box 1, and m_data1 the five details in boxes 2 to 6. The constructor
 * creates and connects everything, and load() then binds the boxes to the tables. Leaving the page
 * is only a signal to its owner, as on the menu page.
 */
#include "dental/form2.h"

#include "dental/pelmoraschema.h"
#include "platform/forms/recordnavigator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dental {

Form2::Form2(platform::Services &services, platform::Database &db, QWidget *parent) : Page(services, db, parent)
{
    setObjectName(u"Form2"_s);
    setWindowTitle(u"Pelmora"_s);

    QLabel *title = caption(u"Label1"_s, u"نموذج بيانات شخصية للمريض "_s, Qt::red, 28);
    title->setAlignment(Qt::AlignCenter);
    QLabel *maker = caption(u"Label2"_s, u"Tarvel للبرمجيات"_s, Qt::red, 12);
    maker->setAlignment(Qt::AlignCenter);

    // The index starts at 1 so that m_text[i] matches the object name Text1 to Text6; this loop
    // does not touch index 0.
    for (int i = 1; i <= 6; ++i) {
        m_text[i] = lineBox(u"Text%1"_s.arg(i));
        m_text[i]->setAlignment(Qt::AlignCenter);
    }
    m_data2 = navigator(u"Data2"_s, u"القاعدة الخاصة ببيانات الاسماء"_s);
    m_data1 = navigator(u"Data1"_s, u"عداد السجلات"_s);

    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The row counter moves on with the last widget of each row, so a label and its box share one:
    // the name is in row 0, its navigator in row 1, a gap in row 2, the details in rows 3 to 7 and
    // their navigator in row 8.
    int row = 0;
    grid->addWidget(caption(u"Label3"_s, u"إسم المريض "_s, Qt::yellow, 12), row, 0);
    grid->addWidget(m_text[1], row++, 1);
    grid->addWidget(m_data2, row++, 1);
    grid->setRowMinimumHeight(row++, 20);
    // Pairs each box with its caption, in the order shown on screen. Reordering this list moves
    // rows only; the data a box holds is decided by the list in load().
    const struct {
        int box;
        QString label;
    } fields[]
        = {{2, names::kSex}, {3, names::kAge}, {4, names::kResidence}, {5, names::kPhone}, {6, names::kMaritalStatus}};
    // Label3 is already the name's caption, so the captions made in the loop become Label4 to
    // Label8.
    int labelNumber = 4;
    for (const auto &f : fields) {
        grid->addWidget(caption(u"Label%1"_s.arg(labelNumber++), f.label, Qt::yellow, 12), row, 0);
        grid->addWidget(m_text[f.box], row++, 1);
    }
    grid->addWidget(m_data1, row++, 1);

    auto *la = caption(u"la"_s, u"شاشة إرشادية"_s, Qt::white, 12);
    la->setFrameShape(QFrame::Box);
    la->setLineWidth(1);
    la->setAlignment(Qt::AlignCenter);
    // The minimum size keeps room for the hint text, and word wrap lets a longer hint run onto
    // further lines instead of widening the page.
    la->setMinimumSize(320, 56);
    la->setWordWrap(true);

    QPushButton *command1 = button(u"Command1"_s, u"إظافة مريض جديد"_s);
    QPushButton *command2 = button(u"Command2"_s, u"تعديل"_s);
    QPushButton *command3 = button(u"Command3"_s, u"بحث في السجلات"_s);
    QPushButton *command4 = button(u"Command4"_s, u"عودة"_s);
    QPushButton *command5 = button(u"Command5"_s, u"عودة"_s);
    command3->setEnabled(false);

    auto *buttons = new QWidget(this);
    auto *column = new QVBoxLayout(buttons);
    column->setSpacing(8);
    column->addWidget(command1);
    column->addWidget(command2);
    column->addWidget(command3);
    column->addSpacing(16);
    column->addWidget(command4);
    column->addWidget(command5);
    column->addStretch(1);

    // Equal stretches at both ends keep the fields and the button column centred together as one
    // group.
    auto *body = new QHBoxLayout;
    body->addStretch(1);
    body->addWidget(panel);
    body->addSpacing(40);
    body->addWidget(buttons);
    body->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->addStretch(1);
    outer->addWidget(title);
    outer->addWidget(maker);
    outer->addSpacing(20);
    outer->addLayout(body);
    outer->addSpacing(20);
    outer->addWidget(la, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    setHintLabel(la, u"برنامج Pelmora / Tarvel للبرمجيات"_s);
    addHint(m_text[1], u"هنا تضع إسم المريض"_s);
    addHint(m_text[2], u"هنا تضع الجنس"_s);
    addHint(m_text[3], u"هنا تضع العمر"_s);
    addHint(m_text[4], u"هنا تضع مكان السكن"_s);
    addHint(m_text[5], u"هنا تضع رقم الهاتف "_s);
    addHint(m_text[6], u"هنا تضع حالة المريض الاجتماعية"_s);

    // Focus moves only if addNew() succeeds, and goes to the first box bound to the same
    // navigator: box 2 for m_data1 here, box 1 for m_data2 in the next handler.
    connect(command1, &QPushButton::clicked, this, [this] {
        if (m_data1->addNew())
            m_text[2]->setFocus();
    });
    connect(command2, &QPushButton::clicked, this, [this] {
        if (m_data2->addNew())
            m_text[1]->setFocus();
    });
    // Both back buttons lead to the menu.
    connect(command4, &QPushButton::clicked, this, &Page::menuRequested);
    connect(command5, &QPushButton::clicked, this, &Page::menuRequested);
}

void Form2::load()
{
    // Each box is listed under one navigator only, so a box added to the page must also be added
    // to one of these two lists.
    openTable(m_data2, names::kNames, {m_text[1]});
    // The boxes in the order of the table's columns.
    openTable(m_data1, names::kPersonal, {m_text[2], m_text[3], m_text[4], m_text[5], m_text[6]});
}

} // namespace dental
