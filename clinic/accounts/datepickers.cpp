#include "clinic/accounts/datepickers.h"

#include "platform/db/dates.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>

namespace clinic {

QDateEdit *makeDatePicker(const QString &name, QLineEdit *box, QDate today, QWidget *parent)
{
    auto *picker = new QDateEdit(today, parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    // Day, month and year read from the left, as typed in the box beside it.
    picker->setLayoutDirection(Qt::LeftToRight);
    picker->setDisplayFormat(platform::dates::shortDateFormat());
    const auto write = [picker, box] { box->setText(platform::dates::shortDateText(picker->date())); };
    QObject::connect(picker->calendarWidget(), &QCalendarWidget::clicked, box, write);
    QObject::connect(picker->calendarWidget(), &QCalendarWidget::activated, box, write);
    return picker;
}

} // namespace clinic
