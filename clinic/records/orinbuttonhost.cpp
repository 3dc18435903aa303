#include "clinic/records/orinbuttonhost.h"

#include "button/orinloader.h"
#include "platform/forms/services.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace clinic {

QWidget *createOrinButton(platform::Services &services, const QString &caption, QWidget *parent)
{
    // The first of the program's library folders that holds the file; a
    // folder without it would only hide the real error of the next one.
    QString folder = services.libraryFolders.value(0);
    for (const QString &candidate : services.libraryFolders) {
        if (QFileInfo(QDir(candidate).filePath(orin::controlLibraryFileName())).isFile()) {
            folder = candidate;
            break;
        }
    }
    QString why;
    QWidget *button = orin::createControl(folder, u"Orin_vasko.orinButton"_s, parent, &why);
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
