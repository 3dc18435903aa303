/*
 * Asks for a start and an end date and hands the period to the ledger window, which lists the
 * payments in it. The constructor builds two text boxes, each paired with a calendar picker, and
 * starts them on today. confirm() reads the texts, not the pickers; it either says what is wrong
 * and leaves the dialog open, or passes both dates on and closes with accept().
 */
#include "clinic/accounts/frm_date_calc.h"

#include "clinic/accounts/datepickers.h"
#include "clinic/accounts/frm_calc.h"
#include "clinic/accounts/searchdialog.h"
#include "clinic/store/accounts.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

// The ledger is held by reference and must outlive the dialog. When no parent is given it also
// becomes the parent, so Qt deletes the dialog with it.
Frm_Date_Calc::Frm_Date_Calc(platform::Services &services, Frm_Calc &ledger, QWidget *parent)
    : QDialog(parent ? parent : &ledger), m_services(services), m_ledger(ledger)
{
    shapeSearchDialog(this, u"Frm_Date_Calc"_s, u"بحث من تاريخ إلى تاريخ"_s);

    const QDate today = m_services.clock.today();
    TxtS = new QLineEdit(this);
    TxtS->setObjectName(u"TxtS"_s);
    TxtE = new QLineEdit(this);
    TxtE->setObjectName(u"TxtE"_s);
    for (QLineEdit *box : {TxtS, TxtE})
        box->setMinimumWidth(140);
    setMinimumWidth(320);
    DTPicker1 = makeDatePicker(u"DTPicker1"_s, TxtS, today, this);
    DTPicker2 = makeDatePicker(u"DTPicker2"_s, TxtE, today, this);
    // The boxes are filled here from the pickers, so that OK pressed at once searches a period of
    // one day instead of complaining about an empty box.
    TxtS->setText(platform::dates::shortDateText(DTPicker1->date()));
    TxtE->setText(platform::dates::shortDateText(DTPicker2->date()));

    const OkCancel okCancel = makeOkCancel(u"ComOk"_s, u"ComCancel"_s, this);
    ComOk = okCancel.ok;
    ComCancel = okCancel.cancel;

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(u"مـن تـاريــخ : "_s, this), 0, 0);
    fields->addWidget(TxtS, 1, 0);
    fields->addWidget(DTPicker1, 1, 1);
    fields->addWidget(new QLabel(u"إلــى تـاريــخ : "_s, this), 2, 0);
    fields->addWidget(TxtE, 3, 0);
    fields->addWidget(DTPicker2, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ComOk);
    buttons->addWidget(ComCancel);
    auto *layout = new QVBoxLayout(this);
    // A fixed dialog border: the dialog keeps the size its contents ask.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(ComOk, &QPushButton::clicked, this, &Frm_Date_Calc::confirm);
}

void Frm_Date_Calc::confirm()
{
    const auto tell = [this](const QString &text, const QString &title, bool stop, QLineEdit *focus) {
        tellAbout(m_services.messages, this, text, title, stop, focus);
    };
    using accounts::PeriodCheck;
    const accounts::Period p = accounts::checkPeriod(TxtS->text(), TxtE->text());
    // Each failed check returns before accept(), which keeps the dialog open with the focus on the
    // box to correct.
    switch (p.check) {
    case PeriodCheck::StartEmpty: tell(u"يرجى إدخال التاريخ الافتتاحي"_s, u"تنبيه"_s, false, TxtS); return;
    case PeriodCheck::EndEmpty: tell(u"يرجى إدخال التاريخ النهائي"_s, u"تنبه"_s, false, TxtE); return;
    case PeriodCheck::StartNotDate:
        tell(u"القيمة المدخلة في التاريخ الافتتاحي غير صحيحة"_s, u"تنبيه"_s, true, TxtS);
        return;
    case PeriodCheck::EndNotDate:
        tell(u"القيمة المدخلة في التاريخ الختامي غير صحيحة"_s, u"تنبيه"_s, true, TxtE);
        return;
    case PeriodCheck::Ok:
    case PeriodCheck::EndBeforeStart:
        // No test of the order: a start after the end lists no payment.
        break;
    }
    // Reached only once both texts were read as dates, so from and to hold real days here.
    m_ledger.FindBetweenDates(p.from, p.to);
    accept();
}

} // namespace clinic
