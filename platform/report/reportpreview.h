#pragma once

#include "platform/report/paginator.h"
#include "platform/report/reportlayout.h"
#include "platform/report/rowfeed.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace platform {
class FileDialogs;
class MessageService;
} // namespace platform

namespace platform::report {

class PageView;

// Shows a report page by page, and prints it or exports it to PDF. The rows
// are read from the source once, when the preview opens, and the source is
// released at once; paging again (on show and on resize, after the fill-in
// hook) works from that copy. exec() shows it modally, show() modeless.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    // Shows the print dialog for a printer; true when the user chose to print.
    using PrintDialog = std::function<bool(QWidget *parent, QPrinter &printer)>;

    ReportPreview(ReportLayout layout, const FeedFactory &source, const PrintContext &context, FileDialogs &files,
                  MessageService &messages, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Changes made before the preview is shown are paged on show; later
    // ones after repaginate().
    ReportLayout &layout() { return m_layout; }
    // Runs before every paging, so that a report fills in its header lines
    // from what the other windows show at that moment.
    void setFillIn(std::function<void(ReportLayout &)> fillIn);
    void setPrintDialog(PrintDialog dialog);

    const Document &document() const { return m_document; }
    int pageCount() const { return m_document.pageCount(); }
    int currentPage() const { return m_current; } // from 0
    double zoom() const { return m_zoom; }

    // Empty unless the rows could not be read.
    QString loadError() const;

public Q_SLOTS:
    void repaginate();
    void showPage(int index);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void setZoom(double zoom);
    bool print();
    bool exportPdf();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateControls();
    void fail(const QString &text, const QString &detail);

    ReportLayout m_layout;
    PrintContext m_context;
    FileDialogs &m_files;
    MessageService &m_messages;
    RowSet m_rows;
    QString m_sourceError;
    Document m_document;
    std::function<void(ReportLayout &)> m_fillIn;
    PrintDialog m_printDialog;
    int m_current = 0;
    double m_zoom = 1.0;

    QPushButton *m_first = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_errorLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QTimer *m_refill = nullptr;
};

} // namespace platform::report
