/*
 * Shows a report in a dialog where the user can leaf through it, zoom, print it or export it to
 * PDF. The constructor reads the rows once and keeps them, so later paginations work from memory
 * and the data source is not opened again. Each pagination lets an optional callback adjust the
 * layout, replaces the document, brings the current page back into range and refreshes the
 * controls. The page widget only borrows a pointer into that document, so every replacement must
 * end in that refresh. Printing and export use the same document the screen shows.
 */
#include "platform/report/reportpreview.h"

#include "platform/forms/services.h"
#include "platform/report/reportpainter.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace platform::report {

// One page on white paper at the chosen zoom. Paper does not mirror: the
// page is drawn as printed whatever the window's direction.
class PageView : public QWidget {
public:
    explicit PageView(QWidget *parent) : QWidget(parent) { setLayoutDirection(Qt::LeftToRight); }

    // The page is borrowed, not copied: it must outlive the next paint or be replaced by another
    // call. Null shows blank paper. At 96 dpi and zoom 1, an A4 width of 11900 twips becomes 793
    // pixels.
    void setPage(const Page *page, QSize pageTwips, double zoom)
    {
        m_page = page;
        m_pageTwips = pageTwips;
        m_zoom = zoom;
        setFixedSize(pixelsFor(pageTwips.width()), pixelsFor(pageTwips.height()));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_page)
            return;
        // Brings the twips paintPage expects to screen pixels: at 96 dpi and zoom 1.5 the factor
        // is 0.1, so 1440 twips cover 144 pixels.
        const qreal scale = scaleX();
        painter.scale(scale, logicalDpiY() * m_zoom / twipsPerInch);
        paintPage(painter, *m_page);
    }

private:
    qreal scaleX() const { return logicalDpiX() * m_zoom / twipsPerInch; }
    int pixelsFor(int twips) const { return qRound(twips * scaleX()); }

    const Page *m_page = nullptr;
    QSize m_pageTwips;
    double m_zoom = 1.0;
};

namespace {

// The default for m_printDialog. The user's choices, such as the page range, are left in the
// printer, where print() reads them.
bool runPrintDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

ReportPreview::ReportPreview(ReportLayout layout, const FeedFactory &source, const PrintContext &context,
                             FileDialogs &files, MessageService &messages, QWidget *parent)
    : QDialog(parent), m_layout(std::move(layout)), m_context(context), m_files(files), m_messages(messages),
      m_printDialog(runPrintDialog)
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(m_layout.title);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    // The source is open only while its rows are read.
    {
        // An empty factory and a factory that returns no feed are treated alike. The feed is
        // destroyed at the end of this block, before any widget is built. If reading fails, the
        // rows are never paginated, because repaginate() checks m_sourceError first.
        std::unique_ptr<RowFeed> feed = source ? source() : nullptr;
        if (!feed) {
            m_sourceError = u"The report's data source could not be opened."_s;
        } else {
            QString error;
            m_rows = readAll(*feed, &error);
            m_sourceError = error;
        }
    }

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Buttons in a QDialog are auto-default, so Enter would otherwise press one of them.
        b->setAutoDefault(false);
        return b;
    };
    m_first = button(u"firstPage"_s, u"الأولى"_s);
    m_previous = button(u"previousPage"_s, u"السابقة"_s);
    m_next = button(u"nextPage"_s, u"التالية"_s);
    m_last = button(u"lastPage"_s, u"الأخيرة"_s);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"pageNumber"_s);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(u"zoom"_s);
    // Each entry carries its factor as data, 75% as 0.75, which setZoom() later looks up. Index 2
    // below is 100%.
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(u"%1%"_s.arg(percent), percent / 100.0);
    m_zoomBox->setCurrentIndex(2);
    m_print = button(u"print"_s, u"طباعة"_s);
    m_export = button(u"exportPdf"_s, u"تصدير إلى PDF"_s);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_first, m_previous, m_pageLabel, m_next, m_last})
        bar->addWidget(w);
    bar->addSpacing(16);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(m_export);

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"pages"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(u"error"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_stack = new QStackedWidget(this);
    // Either the pages or the error text is visible; repaginate() chooses which.
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_errorLabel);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(bar);
    layoutBox->addWidget(m_stack, 1);

    m_refill = new QTimer(this);
    // Each start() begins the 50 ms again, so a window being dragged larger is repaginated once,
    // after the resizing pauses.
    m_refill->setSingleShot(true);
    m_refill->setInterval(50);

    connect(m_first, &QPushButton::clicked, this, &ReportPreview::firstPage);
    connect(m_previous, &QPushButton::clicked, this, &ReportPreview::previousPage);
    connect(m_next, &QPushButton::clicked, this, &ReportPreview::nextPage);
    connect(m_last, &QPushButton::clicked, this, &ReportPreview::lastPage);
    connect(m_print, &QPushButton::clicked, this, &ReportPreview::print);
    connect(m_export, &QPushButton::clicked, this, &ReportPreview::exportPdf);
    // activated fires only on a choice by the user, so setZoom() can move the box's selection
    // without being called again.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoom(m_zoomBox->itemData(index).toDouble()); });
    connect(m_refill, &QTimer::timeout, this, &ReportPreview::repaginate);

    // An action's shortcut works only once the action is added to a widget, hence addAction()
    // although no menu shows it.
    auto shortcut = [this](QKeySequence key, void (ReportPreview::*slot)()) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    shortcut(QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    shortcut(QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    // print() returns bool and so does not fit the helper's void slot type; a lambda drops the
    // result.
    auto *printAction = new QAction(this);
    printAction->setShortcut(QKeySequence::Print);
    connect(printAction, &QAction::triggered, this, [this] { print(); });
    addAction(printAction);

    resize(900, 750);
    // This needs all the widgets above. No fill-in can be set yet, so showEvent() paginates again
    // to apply one.
    repaginate();
}

ReportPreview::~ReportPreview() = default;

// Only stores the callback; it takes effect at the next pagination. It is handed the preview's own
// layout, which keeps its changes from run to run, so it should set values and not append items,
// or they would pile up.
void ReportPreview::setFillIn(std::function<void(ReportLayout &)> fillIn)
{
    m_fillIn = std::move(fillIn);
}

void ReportPreview::setPrintDialog(PrintDialog dialog)
{
    // An empty dialog brings the standard one back, so m_printDialog can always be called.
    m_printDialog = dialog ? std::move(dialog) : PrintDialog(runPrintDialog);
}

QString ReportPreview::loadError() const
{
    // A source error hides the document's own, since nothing was paginated then.
    return m_sourceError.isEmpty() ? m_document.error : m_sourceError;
}

void ReportPreview::repaginate()
{
    // Runs first, because it may change the title and anything pagination reads from the layout.
    if (m_fillIn)
        m_fillIn(m_layout);
    setWindowTitle(m_layout.title);
    if (m_sourceError.isEmpty()) {
        m_document = paginate(m_layout, m_rows, m_context);
    } else {
        // The empty document keeps the title and paper size, so the page widget still gets a
        // proper size.
        m_document = Document();
        m_document.title = m_layout.title;
        m_document.pageSize = m_layout.pageSizeTwips();
    }
    // Keeps the reader's place if it still exists: index 6 falls to 4 when only five pages remain.
    // The inner max keeps the upper bound at 0 for an empty document, as std::clamp needs bounds
    // in order.
    m_current = std::clamp(m_current, 0, std::max(0, pageCount() - 1));
    if (!loadError().isEmpty()) {
        m_errorLabel->setText(u"تعذرت قراءة بيانات التقرير.\n"_s + loadError());
        m_stack->setCurrentWidget(m_errorLabel);
    } else {
        m_stack->setCurrentWidget(m_scroll);
    }
    // The page widget still points into the old document until this call, so nothing before it may
    // let a paint through.
    updateControls();
}

void ReportPreview::showPage(int index)
{
    // Without pages the upper bound below would be -1, less than the lower one.
    if (pageCount() == 0)
        return;
    // The page keys keep working when the buttons are disabled, so an index past either end is
    // expected: previous on the first page asks for -1 and stays at 0.
    m_current = std::clamp(index, 0, pageCount() - 1);
    updateControls();
}

void ReportPreview::firstPage()
{
    showPage(0);
}
void ReportPreview::previousPage()
{
    showPage(m_current - 1);
}
void ReportPreview::nextPage()
{
    showPage(m_current + 1);
}
void ReportPreview::lastPage()
{
    showPage(pageCount() - 1);
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // A zoom that is not in the list, such as 1.1, is still applied, and the box keeps its
    // selection.
    const int index = m_zoomBox->findData(m_zoom);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    updateControls();
}

void ReportPreview::updateControls()
{
    const int count = pageCount();
    const bool any = count > 0;
    m_pageLabel->setText(any ? u"الصفحة %1 من %2"_s.arg(m_current + 1).arg(count) : QString());
    m_first->setEnabled(any && m_current > 0);
    m_previous->setEnabled(any && m_current > 0);
    m_next->setEnabled(any && m_current < count - 1);
    m_last->setEnabled(any && m_current < count - 1);
    m_print->setEnabled(any);
    m_export->setEnabled(any);
    // Uses at(), which does not detach the list, so the pointer stays good until m_document is
    // replaced or its pages change.
    m_view->setPage(any ? &m_document.pages.at(m_current) : nullptr, m_document.pageSize, m_zoom);
}

void ReportPreview::fail(const QString &text, const QString &detail)
{
    Message message;
    message.text = detail.isEmpty() ? text : text + u'\n' + detail;
    message.title = u"رسالة خطأ"_s;
    message.icon = Message::Icon::Stop;
    m_messages.show(message, this);
}

bool ReportPreview::print()
{
    if (pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_layout.title);
    printer.setPageSize(m_layout.pageSize);
    // Offers the whole report as the range before the dialog opens.
    printer.setFromTo(1, pageCount());
    if (!m_printDialog(this, printer))
        return false;

    // A copy, so that narrowing the pages leaves the preview's document alone.
    Document pages = m_document;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // Page numbers count from 1 and the list from 0: pages 3 to 5 become mid(2, 3). An end of
        // 0 means up to the last page. A range without a start prints everything.
        const int from = std::max(1, printer.fromPage());
        const int to = std::min(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
        pages.pages = m_document.pages.mid(from - 1, std::max(0, to - from + 1));
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        pages.pages = {m_document.pages.at(m_current)};
    }
    QString error;
    if (!printDocument(pages, printer, &error)) {
        fail(u"تعذرت الطباعة."_s, error);
        return false;
    }
    return true;
}

bool ReportPreview::exportPdf()
{
    if (pageCount() == 0)
        return false;
    QString path = m_files.saveFile(this, u"تصدير إلى PDF"_s, m_layout.title + u".pdf"_s, u"PDF (*.pdf)"_s);
    // An empty path means no file was chosen, so no message is shown.
    if (path.isEmpty())
        return false;
    // The comparison ignores case, so "report.PDF" is kept and "report" becomes "report.pdf".
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    QString error;
    if (!writePdf(m_document, path, &error)) {
        fail(u"تعذرت كتابة الملف:\n"_s + path, error);
        return false;
    }
    return true;
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    repaginate();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Window size does not enter into pagination, so a resize matters only when a fill-in might
    // react to it. While the dialog is hidden nothing is started, since showing it paginates
    // anyway.
    if (m_fillIn && isVisible())
        m_refill->start();
}

} // namespace platform::report
