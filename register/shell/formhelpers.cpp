/*
 * Small helpers that give the register's windows the same focus, Enter key and placement
 * behaviour. The focus switch is an event filter attached to the box, and it uses SelectAllText()
 * when the selection is wanted.
 */
#include "register/shell/formhelpers.h"

#include "platform/forms/services.h"

#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ruvelle {

namespace {

class FocusWatcher : public QObject {
public:
    // The box is the parent and deletes the watcher with itself. The keyboard is held by reference
    // and must outlive the box.
    FocusWatcher(QWidget *box, platform::KeyboardLayout &keyboard, OnFocus what)
        : QObject(box), m_keyboard(keyboard), m_what(what)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            m_keyboard.switchTo(u"00000401"_s);
            if (m_what == OnFocus::SwitchAndSelectAll) {
                auto *box = static_cast<QWidget *>(watched);
                // After the focus event, or a mouse click would undo the selection.
                QTimer::singleShot(0, box, [box] { SelectAllText(box); });
            }
        }
        // The event is only observed; returning true would keep it from the box.
        return false;
    }

private:
    platform::KeyboardLayout &m_keyboard;
    OnFocus m_what;
};

} // namespace

void switchToArabicOnFocus(QWidget *box, platform::KeyboardLayout &keyboard, OnFocus what)
{
    new FocusWatcher(box, keyboard, what);
}

void SelectAllText(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(box))
        text->selectAll();
    // When the watcher calls this the box already has the focus, so no new focus event starts the
    // cycle again.
    if (!box->hasFocus())
        box->setFocus(Qt::OtherFocusReason);
}

void enterMovesTo(QLineEdit *from, QWidget *to)
{
    // With the Tab reason a line edit selects its text on arrival, as if the user had pressed Tab.
    QObject::connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(Qt::TabFocusReason); });
}

void placeAtTopCentre(QMdiSubWindow *child, int mainWidth)
{
    // A child 400 wide in a main window of 1000 goes to x = 300. Its width must be final by now,
    // as a later resize does not centre it again.
    child->move((mainWidth - child->width()) / 2, 0);
}

} // namespace ruvelle
