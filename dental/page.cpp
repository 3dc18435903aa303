/*
 * Gives the program's windows their common look, table handling and hints. A derived page makes
 * its controls through the factory methods and later, in its load step, puts navigators on tables
 * with openTable(). Two shared records come out of this: the ordered list of navigators, and the
 * boxes that belong to a navigator. Saving walks the first, and the history lookup uses both to
 * turn the keyboard focus into a table. Hints run separately, from mouse movement over a
 * registered widget or the background to a single label.
 */
#include "dental/page.h"

#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/schemabuilder.h"
#include "platform/forms/frmhistory.h"
#include "platform/forms/recordnavigator.h"
#include "platform/forms/services.h"
#include "platform/forms/windowplacement.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace dental {

Page::Page(platform::Services &services, platform::Database &db, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), m_services(services), m_db(db)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hints would
    // not follow a plain hover.
    setMouseTracking(true);
    // The change history of the record in the table being typed in.
    auto *history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(history, &QShortcut::activated, this, [this] { openHistory(); });
}

// Looks for the focused widget among the boxes of opened tables. When the focus is elsewhere, for
// instance on a button, the first navigator in creation order that has a source is taken; null
// means the page has no open table.
platform::RecordNavigator *Page::focusedNavigator() const
{
    const QWidget *focus = focusWidget();
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        if (it.value().contains(focus))
            return it.key();
    }
    for (platform::RecordNavigator *nav : m_navigators) {
        if (nav->source())
            return nav;
    }
    return nullptr;
}

// Pending edits are stored before the row's identity is read, so that the history includes what
// was just typed. The method gives up without a dialog when there is no open table, when a row is
// refused, or when the current row has a negative identity.
void Page::openHistory()
{
    platform::RecordNavigator *nav = focusedNavigator();
    platform::RecordSource *source = nav ? nav->source() : nullptr;
    if (!source || !storePending())
        return;
    const qint64 row = source->identityAt(source->currentRow());
    if (row < 0)
        return;
    platform::HistorySubject subject;
    for (const platform::TrackedTable &t : historyTables()) {
        if (t.table == source->table())
            subject.tables << t;
    }
    subject.owner = row;
    subject.title = source->table();
    // The columns are named as the pages caption them.
    platform::FrmHistory dialog(m_db, m_services, std::move(subject), this);
    // A value put back changes the table behind the navigator, so it has to read again for the
    // boxes to show it.
    connect(&dialog, &platform::FrmHistory::valuePutBack, this, [nav] { (void)nav->requery(); });
    // The dialog is a local object, so a replacement for exec() must be finished with it when it
    // returns.
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
}

void Page::showPage()
{
    platform::showMaximizedOnScreen(this);
    activateWindow();
    // Loaded once the page is on screen, so that what loading says (the
    // diagnosis page's hint, a missing table) is centred over the page.
    if (!m_loaded) {
        // Set before load(), which may show messages: if showPage() is called again while one is
        // open, the tables are not opened twice.
        m_loaded = true;
        load();
    }
}

// A refusal does not end the loop, so the other navigators still get their rows stored. Navigators
// without a source are skipped, and a page with no open table therefore returns true.
bool Page::storePending()
{
    bool ok = true;
    for (platform::RecordNavigator *nav : std::as_const(m_navigators)) {
        if (nav->source() && !nav->save())
            ok = false;
    }
    return ok;
}

void Page::closeEvent(QCloseEvent *event)
{
    // The windows live for the whole run; closing one (Alt+F4) ends the
    // program as its exit buttons do.
    event->ignore();
    emit endRequested();
}

namespace {

// A caption that reads right to left whatever letter it begins with. A plain
// QLabel takes its direction from the first strong letter, so the maker's
// line "Tarvel للبرمجيات 2003" would be laid out left to right.
class RightToLeftLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Text whose first strong letter is already right to left goes to QLabel as usual. Text
        // that starts with a Latin letter, or has no strong letter at all, takes the path below.
        if (textFormat() == Qt::RichText || text().isRightToLeft()) {
            QLabel::paintEvent(event);
            return;
        }
        // As QLabel lays out plain text, with the direction fixed.
        QPainter painter(this);
        drawFrame(&painter);
        QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        // Resolves the alignment for a right-to-left reader: a plain AlignLeft becomes right,
        // while centred text stays centred. The indent below must be applied to the resolved side.
        const Qt::Alignment align = QStyle::visualAlignment(Qt::RightToLeft, alignment());
        // A negative indent means "automatic": with a frame it becomes half the width of an x less
        // the margin. If x is 8 pixels wide and the margin is 1, m is 3, and right-aligned text
        // moves in by 3. Without a frame m stays negative and the rectangle is not changed.
        int m = indent();
        if (m < 0 && frameWidth())
            m = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
        if (m > 0) {
            if (align & Qt::AlignLeft)
                rect.setLeft(rect.left() + m);
            if (align & Qt::AlignRight)
                rect.setRight(rect.right() - m);
            if (align & Qt::AlignTop)
                rect.setTop(rect.top() + m);
            if (align & Qt::AlignBottom)
                rect.setBottom(rect.bottom() - m);
        }
        int flags = int(align) | Qt::TextForceRightToLeft;
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        QStyleOption option;
        option.initFrom(this);
        style()->drawItemText(&painter, rect, flags, option.palette, isEnabled(), text(), foregroundRole());
    }
};

} // namespace

// A pointSize of 0 keeps the inherited font and weight; a positive one sets the size and also
// makes the text bold.
QLabel *Page::caption(const QString &name, const QString &text, const QColor &color, int pointSize)
{
    auto *label = new RightToLeftLabel(text, this);
    label->setObjectName(name);
    label->setLayoutDirection(Qt::RightToLeft);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    if (pointSize > 0) {
        QFont f = label->font();
        f.setPointSize(pointSize);
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QPushButton *Page::button(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setMinimumSize(170, 32);
    return b;
}

QLineEdit *Page::lineBox(const QString &name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(260);
    return edit;
}

QPlainTextEdit *Page::textBox(const QString &name)
{
    auto *edit = new QPlainTextEdit(this);
    edit->setObjectName(name);
    // Tab moves to the next control instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    // The plain document does not follow the widget's direction by itself.
    QTextOption option = edit->document()->defaultTextOption();
    // The direction is read once, at creation, so a later change of the widget's direction does
    // not reach the document. AlignAbsolute is needed because Qt otherwise mirrors left and right
    // in a right-to-left paragraph, which would send AlignRight to the left edge.
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    edit->document()->setDefaultTextOption(option);
    return edit;
}

platform::RecordNavigator *Page::navigator(const QString &name, const QString &caption)
{
    auto *nav = new platform::RecordNavigator(this);
    nav->setObjectName(name);
    nav->setCaption(caption);
    nav->setMinimumWidth(260);
    // Registered even if it never gets a table, so code that walks this list has to check source()
    // first.
    m_navigators << nav;
    return nav;
}

// Works in stages: check the schema, attach a source, read the rows, and only then bind the boxes.
// A failure in the check or the read disables the navigator and its boxes, tells the user and
// returns false, leaving the rest of the page usable.
bool Page::openTable(platform::RecordNavigator *nav, const QString &table, const QList<QWidget *> &boxes)
{
    const platform::SchemaDef schema = tableSchema(table);
    platform::DbError error;
    if (!platform::verifySchema(m_db, schema, &error)) {
        nav->setEnabled(false);
        for (QWidget *box : boxes)
            box->setEnabled(false);
        m_services.messages.inform(missingTableText(table, error, m_db.path()), u"Pelmora"_s,
                                   platform::Message::Icon::Stop, this);
        return false;
    }
    // Owned by the page, so it outlives this call even when the read fails and it is detached
    // again.
    auto *source = new platform::RecordSource(this);
    source->setDatabase(&m_db);
    source->setTable(table);
    nav->setSource(source);
    m_boxes.insert(nav, boxes);
    if (!nav->requery()) {
        // Detaching keeps storePending() and focusedNavigator() from using a table that could not
        // be read.
        nav->setSource(nullptr);
        nav->setEnabled(false);
        for (QWidget *box : boxes)
            box->setEnabled(false);
        m_services.messages.inform(readFailureText(table, source->lastError()), u"Pelmora"_s,
                                   platform::Message::Icon::Stop, this);
        return false;
    }
    // Connected only after the first read, since this handler words any error as a failure to
    // store. The table name is captured by value because the parameter is a reference that may not
    // outlive the call.
    connect(source, &platform::RecordSource::errorOccurred, this, [this, table](const platform::DbError &e) {
        m_services.messages.inform(storeFailureText(table, e, QFileInfo(m_db.path()).absolutePath()), u"Pelmora"_s,
                                   platform::Message::Icon::Stop, this);
    });
    // Boxes and columns are matched by position, so reordering the columns in the schema would
    // change what each box edits. The shorter list sets the limit: two boxes on a three-column
    // table leave the third column unbound.
    const QList<platform::ColumnDef> columns = schema.tables.first().columns;
    for (int i = 0; i < boxes.size() && i < columns.size(); ++i) {
        if (auto *line = qobject_cast<QLineEdit *>(boxes.at(i)))
            nav->bind(line, columns.at(i).name);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(boxes.at(i)))
            nav->bind(plain, columns.at(i).name);
    }
    return true;
}

void Page::setHintLabel(QLabel *label, const QString &backgroundText)
{
    m_hint = label;
    m_backgroundHint = backgroundText;
}

void Page::addHint(QWidget *place, const QString &text)
{
    m_hints.insert(place, text);
    // The widget receives its own mouse moves, so it needs tracking itself, and the filter is how
    // the page sees them.
    place->setMouseTracking(true);
    place->installEventFilter(this);
}

void Page::showHint(const QString &text)
{
    // Mouse moves arrive in quick succession; comparing first avoids setting the same text again
    // and again.
    if (m_hint && m_hint->text() != text)
        m_hint->setText(text);
}

bool Page::isBackground(QWidget *widget) const
{
    // Plain containers that only lay out the controls are part of the
    // window's surface.
    return !widget || widget == this || widget->metaObject() == &QWidget::staticMetaObject;
}

bool Page::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto it = m_hints.constFind(qobject_cast<QWidget *>(watched));
        if (it != m_hints.constEnd())
            showHint(it.value());
    }
    // The event is only observed, not consumed, so the control still handles its own mouse moves.
    return QWidget::eventFilter(watched, event);
}

void Page::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *under = childAt(event->position().toPoint());
    if (m_hint && isBackground(under)) {
        showHint(m_backgroundHint);
    } else {
        // Climbs from the innermost child towards the page, so the nearest widget with a hint
        // wins. If none has one, the label keeps its text.
        for (QWidget *w = under; w && w != this; w = w->parentWidget()) {
            auto it = m_hints.constFind(w);
            if (it != m_hints.constEnd()) {
                showHint(it.value());
                break;
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

} // namespace dental
