#include "clinic/records/orinbuttonhost.h"

#include "button/orinloader.h"
#include "platform/forms/services.h"

using namespace Qt::StringLiterals;

namespace clinic {

QWidget *createOrinButton(platform::Services &services, const QString &caption, QWidget *parent)
{
    QString why;
    QWidget *button = orin::createControl(services.programFolder, u"Orin_vasko.orinButton"_s, parent, &why);
    if (!button) {
        platform::Message m;
        m.title = u"Kalvaro"_s;
        m.text = u"تعذر تحميل مكتبة الأزرار Orin_vasko من مجلد البرنامج.\n\n"_s + why;
        m.icon = platform::Message::Icon::Exclamation;
        services.messages.show(m, parent);
        return nullptr;
    }
    if (OrinControl *control = orin::controlOf(button))
        control->initNew();
    button->setProperty("Caption", caption);
    return button;
}

} // namespace clinic
