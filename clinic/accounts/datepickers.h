#pragma once

#include <QDate>

class QDateEdit;
class QLineEdit;
class QString;
class QWidget;

namespace clinic {

// A calendar picker beside a date box: picking a day in its drop-down writes
// the date into the box in the short form.
QDateEdit *makeDatePicker(const QString &name, QLineEdit *box, QDate today, QWidget *parent);

} // namespace clinic
