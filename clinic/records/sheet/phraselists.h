#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QWidget;

namespace platform {
class Database;
struct Services;
} // namespace platform

namespace clinic::sheet {

class PhrasePopup;

// The twelve phrase lists of the main window: list n is opened by its
// button Com3(n - 1) and fills its field; lists 11 and 12 (final diagnosis,
// complaint) can end every phrase with a line break (Check3(1), Check3(2)).
class PhraseLists : public QObject {
    Q_OBJECT
public:
    PhraseLists(platform::Services &services, platform::Database &db, QWidget *host, QObject *parent = nullptr);

    // The button that opens list n and the field it fills (a multi-line or
    // one-line text box).
    void addTarget(int list, QAbstractButton *button, QWidget *field);
    // The line-break switch of list 11 or 12; it takes the state read by
    // loadSettings().
    void setLineSwitch(int list, QCheckBox *box);

    // The button of list n was clicked.
    void TogglePhraseList(int list);
    // A phrase of list n was picked.
    void AppendPhrase(int list, const QString &phrase);
    // The text appended to the field of list n for a phrase.
    static QString appendedText(int list, const QString &phrase, bool lineBreak);

    // Hides the open list; nothing is stored or lost.
    void close();
    int LastPhraseList() const { return m_lastPhraseList; }
    PhrasePopup *popup() const { return m_popup; }

    // The switches' states under VL0/VL3 and VL1/VL4. A switch whose tab is
    // not built yet keeps the state read.
    void loadSettings();
    void saveSettings();

private:
    struct Target {
        QPointer<QAbstractButton> button;
        QPointer<QWidget> field;
    };
    QRect placement(int list) const;
    void complaintChanged();

    platform::Services &m_services;
    PhrasePopup *m_popup;
    QWidget *m_host;
    QHash<int, Target> m_targets;
    QHash<int, QPointer<QCheckBox>> m_switches;
    QHash<int, bool> m_switchStates;
    int m_lastPhraseList = 0;
};

inline constexpr int kComplaintList = 12;
inline constexpr int kDiagnosisList = 11;

} // namespace clinic::sheet
