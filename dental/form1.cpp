/*
 * Builds the menu page and binds its one text box to the names table. The constructor only
 * creates, lays out and connects the widgets; load() attaches the table, using the box and
 * navigator the constructor made. The page opens no other page itself: its buttons emit signals,
 * and the receiver decides what to show.
 */
#include "dental/form1.h"

#include "dental/pelmoraschema.h"
#include "platform/forms/recordnavigator.h"
#include "platform/forms/userguide.h"
#include "platform/version.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dental {

Form1::Form1(platform::Services &services, platform::Database &db, QWidget *parent) : Page(services, db, parent)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Pelmora"_s);

    QLabel *title = caption(u"Label1"_s, u"برنامج Pelmora"_s, Qt::yellow, 36);
    title->setAlignment(Qt::AlignCenter);
    QLabel *maker = caption(u"Label2"_s, u"Tarvel للبرمجيات 2003"_s, Qt::red, 14);
    maker->setAlignment(Qt::AlignCenter);
    QLabel *nameLabel = caption(u"Label3"_s, u"إسم المريض الجديد"_s, Qt::yellow, 12);

    // These two are members because load() and the button handlers need them later; the other
    // widgets are used only within this constructor.
    m_text1 = lineBox(u"Text1"_s);
    m_data1 = navigator(u"Data1"_s, u"Data1"_s);

    QPushButton *command1 = button(u"Command1"_s, u"البيانات الشخصية للمريض"_s);
    QPushButton *command2 = button(u"Command2"_s, u"التشخيص"_s);
    QPushButton *command4 = button(u"Command4"_s, u"الرسوم"_s);
    QPushButton *command5 = button(u"Command5"_s, u"إظافة"_s);
    QPushButton *command6 = button(u"Command6"_s, u"تحديث"_s);
    QPushButton *command3 = button(u"Command3"_s, u"خروج من البرنامج"_s);
    // The program has no menu: its guide and version are on its first page.
    QPushButton *guide = button(u"CmdGuide"_s, u"دليل الاستخدام"_s);
    QLabel *version = caption(u"LblVersion"_s, u"الإصدار "_s + platform::suiteVersion(), Qt::yellow, 10);
    version->setAlignment(Qt::AlignCenter);

    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_text1, 0, 1);
    grid->addWidget(m_data1, 1, 1);
    // Created without a parent, this row is taken over by the grid in addLayout() below.
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(command5);
    addRow->addWidget(command6);
    grid->addLayout(addRow, 2, 1);
    // Rows 3 and 7 hold no widget; their minimum height sets the page buttons apart from the name
    // entry above and the exit and guide buttons below.
    grid->setRowMinimumHeight(3, 24);
    grid->addWidget(command1, 4, 0, 1, 2);
    grid->addWidget(command2, 5, 0, 1, 2);
    grid->addWidget(command4, 6, 0, 1, 2);
    grid->setRowMinimumHeight(7, 24);
    grid->addWidget(command3, 8, 0, 1, 2);
    grid->addWidget(guide, 9, 0, 1, 2);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    // The stretches of 1 here and 2 at the end share out the spare height, so the content sits
    // above the middle.
    outer->addStretch(1);
    outer->addWidget(title);
    outer->addWidget(maker);
    outer->addWidget(version);
    outer->addSpacing(30);
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    connect(command1, &QPushButton::clicked, this, [this] { emit pageRequested(Target::PersonalData); });
    connect(command2, &QPushButton::clicked, this, [this] { emit pageRequested(Target::Diagnosis); });
    connect(command4, &QPushButton::clicked, this, [this] { emit pageRequested(Target::Fees); });
    // The cursor moves to the name box only when addNew() reports success; otherwise the focus is
    // left alone.
    connect(command5, &QPushButton::clicked, this, [this] {
        if (m_data1->addNew())
            m_text1->setFocus();
    });
    connect(command6, &QPushButton::clicked, this, [this] { m_data1->save(); });
    connect(command3, &QPushButton::clicked, this, &Page::endRequested);
    connect(guide, &QPushButton::clicked, this, [this] { platform::showUserGuide(this->services(), this); });
}

void Form1::load()
{
    // Form2::load() opens the same table for its own name box, so a change to this binding should
    // be checked there as well.
    openTable(m_data1, names::kNames, {m_text1});
}

} // namespace dental
