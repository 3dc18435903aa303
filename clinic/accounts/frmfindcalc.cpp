/*
 * Searches the ledger's entries either by the beginning of a name or between two dates. The two
 * radio buttons choose the mode through chooseByName(), which shows the boxes of that mode and
 * hides the others. confirm() checks the input of the chosen mode and calls the matching search,
 * which has the ledger window fill its grid. A name search that finds something closes the dialog;
 * a search by dates leaves it open.
 */
#include "clinic/accounts/frmfindcalc.h"

#include "clinic/accounts/datepickers.h"
#include "clinic/accounts/frm_calc.h"
#include "clinic/accounts/searchdialog.h"
#include "clinic/store/accounts.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

FrmFindCalc::FrmFindCalc(platform::Services &services, Frm_Calc &ledger, QWidget *parent)
    : QDialog(parent ? parent : &ledger), m_services(services), m_ledger(ledger)
{
    shapeSearchDialog(this, u"FrmFindCalc"_s, u"بحث"_s);

    auto *options = new QGroupBox(u"خيارات البحث"_s, this);
    Option1 = new QRadioButton(u"بحث حسب الاسم"_s, options);
    Option1->setObjectName(u"Option1"_s);
    Option2 = new QRadioButton(u"البحث بين تاريخين"_s, options);
    Option2->setObjectName(u"Option2"_s);
    auto *optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(Option1);
    optionsLayout->addWidget(Option2);

    const QDate today = m_services.clock.today();
    TxtFind = new QLineEdit(this);
    TxtFind->setObjectName(u"TxtFind"_s);
    TxtS = new QLineEdit(platform::dates::shortDateText(today), this);
    TxtS->setObjectName(u"TxtS"_s);
    TxtE = new QLineEdit(platform::dates::shortDateText(today), this);
    TxtE->setObjectName(u"TxtE"_s);
    for (QLineEdit *box : {TxtFind, TxtS, TxtE})
        box->setMinimumWidth(160);
    // The numbers run against the reading order: DTPicker2 sits beside the start box and DTPicker1
    // beside the end box. Swapping them would write a picked day into the wrong end of the period.
    DTPicker2 = makeDatePicker(u"DTPicker2"_s, TxtS, today, this);
    DTPicker1 = makeDatePicker(u"DTPicker1"_s, TxtE, today, this);

    const OkCancel okCancel = makeOkCancel(u"Command1"_s, u"Command2"_s, this);
    Command1 = okCancel.ok;
    Command2 = okCancel.cancel;

    auto *fields = new QGridLayout;
    fields->addWidget(TxtFind, 0, 0, 1, 2);
    fields->addWidget(TxtS, 1, 0);
    fields->addWidget(DTPicker2, 1, 1);
    fields->addWidget(TxtE, 2, 0);
    fields->addWidget(DTPicker1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    // A fixed dialog border: the dialog keeps the size its contents ask.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(options);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // clicked comes from the user's click and not from setChecked(), so the starting state below
    // has to be set by hand.
    connect(Option1, &QRadioButton::clicked, this, [this] { chooseByName(true); });
    connect(Option2, &QRadioButton::clicked, this, [this] { chooseByName(false); });
    connect(Command1, &QPushButton::clicked, this, &FrmFindCalc::confirm);

    Option1->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(TxtS), static_cast<QWidget *>(TxtE), static_cast<QWidget *>(DTPicker1),
                       static_cast<QWidget *>(DTPicker2)})
        w->setVisible(false);
}

void FrmFindCalc::chooseByName(bool byName)
{
    TxtS->setVisible(!byName);
    TxtE->setVisible(!byName);
    DTPicker1->setVisible(!byName);
    DTPicker2->setVisible(!byName);
    TxtFind->setVisible(byName);
    (byName ? TxtFind : TxtS)->setFocus();
}

void FrmFindCalc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // isHidden() tells whether the box itself was hidden by the mode, whatever the state of the
    // window around it; isVisible() would also depend on the dialog being on screen.
    if (!TxtFind->isHidden())
        TxtFind->setFocus();
}

// Coming back to the dialog, for example after a message box, puts the focus on the name box again
// while the name mode is chosen. In the date mode the focus is left where it is.
void FrmFindCalc::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !TxtFind->isHidden())
        TxtFind->setFocus();
}

void FrmFindCalc::tell(const QString &text, const QString &title, bool stop, QLineEdit *focus)
{
    tellAbout(m_services.messages, this, text, title, stop, focus);
}

void FrmFindCalc::confirm()
{
    if (Option1->isChecked()) {
        // An empty name would match no particular entry, so it only moves the focus and starts no
        // search.
        if (TxtFind->text().isEmpty()) {
            TxtFind->setFocus();
            return;
        }
        SearchAccountsByName();
        return;
    }
    using accounts::PeriodCheck;
    // Unlike the payments search, this one refuses an end before the start. Equal dates pass,
    // giving a period of one day.
    switch (accounts::checkPeriod(TxtS->text(), TxtE->text()).check) {
    case PeriodCheck::Ok: SearchAccountsBetween(); return;
    case PeriodCheck::StartEmpty: tell(u"أدخل التاريخ الافتتاحي"_s, u"التاريخ الافتتاحي"_s, false, TxtS); return;
    case PeriodCheck::EndEmpty: tell(u"أدخل التاريخ النهائي"_s, u"التاريخ النهائي"_s, false, TxtE); return;
    case PeriodCheck::StartNotDate:
        tell(u"هناك خطأ في القيمة المدخلة في التاريخ  الابتدائي"_s, u"تنبيه"_s, true, TxtS);
        return;
    case PeriodCheck::EndNotDate:
        tell(u"هناك خطأ في القيمة المدخلة في التاريخ النهائي"_s, u"تنبيه"_s, true, TxtE);
        return;
    case PeriodCheck::EndBeforeStart:
        tell(u"يجب ان يكون التاريخ النهائي أكبر  من أو يساوي التاريخ الافتتاحي"_s, u"تنبيه"_s, true, TxtE);
        return;
    }
}

void FrmFindCalc::SearchAccountsByName()
{
    // The ledger answers whether at least one entry is listed; without one the dialog stays open
    // for another name.
    if (m_ledger.SearchEntriesByName(accounts::namePrefixOf(TxtFind->text()))) {
        accept();
        return;
    }
    tell(u"المطلوب البحث عنه غير موجود"_s, u"نتيجة البحث"_s, false, TxtFind);
}

void FrmFindCalc::SearchAccountsBetween()
{
    // The texts are read again, as confirm() keeps only the outcome of its check. Called from
    // elsewhere, this needs two texts that already form a period.
    const accounts::Period p = accounts::checkPeriod(TxtS->text(), TxtE->text());
    // The dialog stays open, found or not: the grid behind shows the result.
    m_ledger.SearchEntriesBetween(p.from, p.to);
}

} // namespace clinic
