#pragma once

#include "clinic/reports/helptexts.h"

#include <QDialog>

class QFrame;
class QTextEdit;

namespace platform {
struct Services;
}

namespace clinic {

// The help window: one text chosen, when it opens, by the asking windows'
// flags and the main window's tab; read-only and right-aligned. It keeps
// its text while it stays open.
class FRm_Help : public QDialog {
    Q_OBJECT

public:
    FRm_Help(platform::Services &services, const help::HelpRequest &request, QWidget *owner);

    // Owned by the main window, modeless; deleted when closed.
    static FRm_Help *showOwned(platform::Services &services, const help::HelpRequest &request, QWidget *owner);

    help::HelpTopic topic() const { return m_topic; }
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    help::HelpTopic m_topic;
    QFrame *m_picture1 = nullptr;
    QTextEdit *m_rtb = nullptr;
};

} // namespace clinic
