#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The examination sheet as data: one table per tab, each field with its
// caption, control name, kind, fixed choices, source and column. The sheet
// widget builds its pages from these tables.
namespace clinic::sheet {

enum class FieldKind {
    Choice, // list with an editable text part; the text as shown is stored
    RedChoice, // the same in dark red bold letters (blood groups)
    Text, // one-line text box
    Masked, // one-line text box typed through a mask
    LongText, // multi-line text box with scroll bars
};

// The record source a field belongs to, named by its table.
enum class FieldSource { Visit, VisitDetail, Person };

struct FieldDef {
    QString caption{};
    QString control{};
    FieldKind kind = FieldKind::Text;
    FieldSource source = FieldSource::Visit;
    QString column{};
    QStringList choices{};
    QString group{}; // heading of the group the field stands in; empty for none
    bool limited = false; // typing stops at 254 characters
    bool largeFont = false;
    int phraseList = 0; // the phrase list filling it (its button is Com3(list - 1)); 0 for none
    int lineSwitch = 0; // the Check3 index under its phrase button; 0 for none
};

struct TabDef {
    QString caption{};
    QList<FieldDef> fields{};
    int shortColumns = 2; // caption/field pairs side by side in each group
    int longColumns = 1; // long text boxes side by side
    int helpToolbar = -1; // index of its one-button help toolbar Toolbar3(i); -1 for none
};

inline constexpr int kTypingLimit = 254;
inline constexpr int kTreatmentTab = 9;
inline constexpr int kStartTab = 10;

// The eleven tabs in order, numbered from 0.
const QList<TabDef> &sheetTabs();

// Every field of every tab, in tab order.
QList<FieldDef> allFields();

} // namespace clinic::sheet
