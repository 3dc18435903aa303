/*
 * Serves many numbered phrase lists with a single popup. addTarget() ties a list number to a
 * button and a field; a click on the button toggles the popup for that list, and a phrase picked
 * there is appended to the list's field. The diagnosis and complaint lists also have a line-break
 * switch whose state is kept in the settings. loadSettings() has to run before saveSettings(),
 * which writes back the lists that were loaded.
 */
#include "clinic/records/sheet/phraselists.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace clinic::sheet {

namespace {

constexpr int kAllergyList = 1;
constexpr int kListHeightTwips = 1800;
constexpr int kFixedLeftTwips = 5935;
constexpr int kFixedTopDiagnosisTwips = 1780;
constexpr int kFixedTopComplaintTwips = 2151;
constexpr int kFixedWidthTwips = 5500;
constexpr int kFixedHeightTwips = 2600;

struct SettingKey {
    QString section;
    QString key;
};

SettingKey settingOf(int list)
{
    return list == kDiagnosisList ? SettingKey{u"VL0"_s, u"VL3"_s} : SettingKey{u"VL1"_s, u"VL4"_s};
}

int columnWidthTwips(int list)
{
    if (list <= 4)
        return 3520;
    if (list <= 10)
        return 5050;
    return 5000;
}

// Appends as if typed at the end, so the bound column receives it.
void appendTo(QWidget *field, const QString &text)
{
    // The text cursor is a copy: inserting through it changes the document, and setting it back
    // moves the visible caret behind the new text. A line edit has its whole text replaced
    // instead. Other widget types are left alone.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        QTextCursor c = plain->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(text);
        plain->setTextCursor(c);
    } else if (auto *rich = qobject_cast<QTextEdit *>(field)) {
        QTextCursor c = rich->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(text);
        rich->setTextCursor(c);
    } else if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(line->text() + text);
    }
}

} // namespace

PhraseLists::PhraseLists(platform::Services &services, platform::Database &db, QWidget *host, QObject *parent)
    : QObject(parent), m_services(services), m_popup(new PhrasePopup(db, PurgeRule::BlankOrEmpty, host, this)),
      m_host(host)
{
    connect(m_popup, &PhrasePopup::phrasePicked, this, &PhraseLists::AppendPhrase);
    connect(m_popup, &PhrasePopup::readFailed, this,
            [this](const platform::DbError &e) { showReadError(m_services, e, m_host->window()); });
}

void PhraseLists::addTarget(int list, QAbstractButton *button, QWidget *field)
{
    m_targets.insert(list, Target{button, field});
    // The click carries the list number alone; field and button are looked up in m_targets at that
    // moment.
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this, list] { TogglePhraseList(list); });
    // Typing in the complaint field also drives a search in the open list, see complaintChanged().
    if (list == kComplaintList) {
        if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            connect(plain, &QPlainTextEdit::textChanged, this, &PhraseLists::complaintChanged);
    }
}

void PhraseLists::setLineSwitch(int list, QCheckBox *box)
{
    m_switches.insert(list, box);
    box->setToolTip(u"سطر واحد أو اسطر متعددة"_s);
    // Stays disabled until the button of its list is first clicked.
    box->setEnabled(false);
    // The settings may be read before or after the switch is made: here a state already loaded is
    // applied, and loadSettings() sets the switches that exist by then.
    if (m_switchStates.contains(list))
        box->setChecked(m_switchStates.value(list));
}

void PhraseLists::TogglePhraseList(int list)
{
    const bool open = m_popup->toggle(list);
    if (QCheckBox *box = m_switches.value(list))
        box->setEnabled(true);
    if (!open)
        return;
    const Target target = m_targets.value(list);
    // For these two lists the focus goes to the field, so the user can type on while the list
    // shows. The number is remembered counting from 0, and complaintChanged() compares it in the
    // same way.
    if (list == kAllergyList || list == kComplaintList) {
        if (target.field)
            target.field->setFocus();
        m_lastPhraseList = list - 1;
    }
    m_popup->showAt(placement(list), columnWidthTwips(list));
}

QRect PhraseLists::placement(int list) const
{
    QWidget *window = m_host->window();
    using namespace platform::twips;
    if (list == kDiagnosisList || list == kComplaintList) {
        // A fixed place over the sheet itself, over the box it fills: the
        // sheet sits lower in this window than in the old one, so the same
        // place counted from the window's corner lands on the patient's fields.
        const int top = list == kDiagnosisList ? kFixedTopDiagnosisTwips : kFixedTopComplaintTwips;
        QRect rect(m_host->mapTo(window, QPoint(toPixelsX(kFixedLeftTwips, window), toPixelsY(top, window))),
                   QSize(toPixelsX(kFixedWidthTwips, window), toPixelsY(kFixedHeightTwips, window)));
        if (rect.bottom() > window->height())
            rect.moveBottom(window->height());
        return rect;
    }
    // The area to cover is the rectangle around field and button together; either may be missing.
    const Target target = m_targets.value(list);
    QRect area;
    for (QWidget *w : {static_cast<QWidget *>(target.field.data()), static_cast<QWidget *>(target.button.data())}) {
        if (w)
            area |= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    const int height = toPixelsY(kListHeightTwips, window);
    // Lists up to 6 open below that area, later ones above it. For an area from y = 300 to 349 and
    // a list 120 pixels high (1800 twips at 96 dpi), list 6 starts at 350 and list 7 at 180.
    QRect rect(area.left(), list <= 6 ? area.bottom() + 1 : area.top() - height, area.width(), height);
    // Kept inside the window, where it can be seen whole.
    if (rect.bottom() > window->height())
        rect.moveBottom(window->height());
    // Checked after the bottom edge, so in a window lower than the list the top stays in view.
    if (rect.top() < 0)
        rect.moveTop(0);
    return rect;
}

// For the phrase "cough" the allergy list gives "{cough}" and the others "-{cough}". A line break
// follows for the diagnosis and complaint lists when lineBreak is set.
QString PhraseLists::appendedText(int list, const QString &phrase, bool lineBreak)
{
    QString text = u'{' + phrase + u'}';
    if (list != kAllergyList)
        text.prepend(u'-');
    if (lineBreak && (list == kDiagnosisList || list == kComplaintList))
        text += u'\n';
    return text;
}

void PhraseLists::AppendPhrase(int list, const QString &phrase)
{
    const Target target = m_targets.value(list);
    if (!target.field)
        return;
    QCheckBox *box = m_switches.value(list);
    // A list without a registered switch gets no line break.
    appendTo(target.field, appendedText(list, phrase, box && box->isChecked()));
}

void PhraseLists::close()
{
    m_popup->hide();
}

// Runs on each change of the complaint text, including a phrase appended from the popup. It
// searches when the complaint list was the last of the two remembered ones to open.
void PhraseLists::complaintChanged()
{
    if (m_lastPhraseList != kComplaintList - 1)
        return;
    auto *field = qobject_cast<QPlainTextEdit *>(m_targets.value(kComplaintList).field.data());
    if (field)
        m_popup->findContaining(field->toPlainText());
}

void PhraseLists::loadSettings()
{
    for (int list : {kDiagnosisList, kComplaintList}) {
        const SettingKey k = settingOf(list);
        // A missing key reads as "0", and any stored text other than "1" also counts as off.
        const bool on = m_services.settings.value(k.section, k.key, u"0"_s) == u"1"_s;
        m_switchStates.insert(list, on);
        if (QCheckBox *box = m_switches.value(list))
            box->setChecked(on);
    }
}

void PhraseLists::saveSettings()
{
    for (auto it = m_switchStates.cbegin(); it != m_switchStates.cend(); ++it) {
        const SettingKey k = settingOf(it.key());
        const QCheckBox *box = m_switches.value(it.key());
        // A switch whose tab was never built has no box; the state loaded at the start is then
        // written back, so the user's setting survives.
        const bool on = box ? box->isChecked() : it.value();
        m_services.settings.setValue(k.section, k.key, on ? u"1"_s : u"0"_s);
    }
}

} // namespace clinic::sheet
