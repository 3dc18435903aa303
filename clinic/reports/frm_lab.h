#pragma once

#include "clinic/reports/reportlayouts.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace platform {
struct Services;
namespace report {
class ReportPreview;
}
} // namespace platform

namespace clinic {

// The print heading: the clinic's own text at the top of every report, and
// whether it stands as Arabic or as English. Opened modeless and owned by
// the main window; deleted when closed, so each opening reads the table and
// the settings again.
class Frm_Lab : public QWidget {
    Q_OBJECT

public:
    Frm_Lab(platform::Services &services, QWidget *owner);
    ~Frm_Lab() override;

    // The menu command: raises the owner's open window, or opens one.
    static Frm_Lab *showFor(platform::Services &services, QWidget *owner);

    // Shows the heading preview; modal unless a test replaces it.
    using PreviewRunner = std::function<void(platform::report::ReportPreview &)>;
    void setPreviewRunner(PreviewRunner runner);

    // Lays the text box out for the chosen language, switches the keyboard
    // and stores every report's heading layout.
    void ApplyHeaderLayout();
    HeadingLayout headingLayout() const { return m_heading; }

    // The toolbar button's message: the contact lines come from the
    // installation's settings.
    static inline const QString kContactSection = QStringLiteral("Designer");
    static inline const QString kTelephoneKey = QStringLiteral("Telephone");
    static inline const QString kEMailKey = QStringLiteral("EMail");

Q_SIGNALS:
    // The main window puts the focus back into txtname.
    void closedForMainWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void chooseArabic();
    void chooseEnglish();
    void save();
    void clearText();
    void preview();
    void showContact();
    void showError(const QString &what, const QString &detail);

    platform::Services &m_services;
    PreviewRunner m_runPreview;
    HeadingLayout m_heading;

    QLabel *m_label1 = nullptr;
    QPlainTextEdit *m_txt1 = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_close = nullptr;
    QAction *m_arabic = nullptr;
    QAction *m_english = nullptr;
    QAction *m_contact = nullptr;
};

} // namespace clinic
