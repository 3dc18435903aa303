#include "button/orinvaskoplugin.h"

#include "button/orinbutton.h"

QStringList OrinVaskoPlugin::classIds() const
{
    return {orinButton::ClassId};
}

QWidget *OrinVaskoPlugin::createControl(const QString &classId, QWidget *parent)
{
    // Class identifiers compare as registry keys do, without letter case.
    if (classId.compare(orinButton::ClassId, Qt::CaseInsensitive) == 0)
        return new orinButton(parent);
    return nullptr;
}
