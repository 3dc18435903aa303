#pragma once

#include "clinic/reports/helptexts.h"

#include <QDialog>

class QFrame;
class QTextEdit;

namespace platform {
struct Services;
}

namespace clinic {

// The help window: one text chosen by the asking windows' flags and the
// main window's tab; read-only and right-aligned. It keeps its text while it
// stays open, until help is asked for again.
class FRm_Help : public QDialog {
    Q_OBJECT

public:
    FRm_Help(platform::Services &services, const help::HelpRequest &request, QWidget *owner);

    // Owned by the asking window, modeless; deleted when closed. There is
    // one at a time: an open one is given the new text and raised.
    static FRm_Help *showOwned(platform::Services &services, const help::HelpRequest &request, QWidget *owner);

    help::HelpTopic topic() const { return m_topic; }
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTopic(const help::HelpRequest &request);

    platform::Services &m_services;
    help::HelpTopic m_topic = help::HelpTopic::None;
    QFrame *m_picture1 = nullptr;
    QTextEdit *m_rtb = nullptr;
};

} // namespace clinic
