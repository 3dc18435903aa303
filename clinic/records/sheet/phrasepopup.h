#pragma once

#include <QObject>
#include "clinic/store/phraselist.h"
#include "platform/db/dberror.h"
#include "platform/db/likeliteral.h"
#include "platform/forms/boundgrid.h"

#include <QPointer>
#include <QRect>

class QWidget;

namespace platform {
class Database;
class RecordSource;
} // namespace platform

namespace clinic::sheet {

using clinic::kJunkList;
using clinic::PurgeRule;

// The pop-up phrase grid DBG3 on its source Dat_Dbg3: one list of
// tab_Public at a time, opened and closed by the list's button, editable
// in place. A phrase typed into it joins the open list; a row the store
// refuses is moved to the junk range without a message and goes with the
// next purge. What a picked phrase does is the owner's (phrasePicked).
class PhrasePopup : public QObject {
    Q_OBJECT
public:
    PhrasePopup(platform::Database &db, PurgeRule rule, QWidget *host, QObject *parent = nullptr);
    ~PhrasePopup() override;

    // A click on the button of a list: purges, loads the list and hides the
    // grid when it was showing (false). True when the grid was hidden and
    // the caller should place and show it now (showAt).
    bool toggle(int list);
    // Shows the grid over the window at a rectangle in the window's
    // coordinates, the phrase column widthTwips wide.
    void showAt(const QRect &rect, int columnWidthTwips);
    // Hides the grid; nothing is stored or lost.
    void hide();
    bool isShowing() const;
    int openList() const { return m_list; }

    // Moves to the first phrase of the loaded list that contains the text,
    // taken literally. False, and the row unchanged, when none does.
    bool findContaining(const QString &text);
    // Stores a phrase still being edited.
    void storePending();

    platform::BoundGrid *grid() const { return m_grid; }
    platform::RecordSource *source() const { return m_source; }

signals:
    // A double-click on a phrase of the open list.
    void phrasePicked(int list, const QString &phrase);
    // The list could not be read; it is not shown.
    void readFailed(const platform::DbError &error);

private:
    void tagRow();
    void markRefusedRow();

    platform::Database &m_db;
    PurgeRule m_rule;
    QWidget *m_host;
    platform::RecordSource *m_source;
    QPointer<platform::BoundGrid> m_grid;
    int m_list = 0;
};

using platform::likeLiteral;

} // namespace clinic::sheet
