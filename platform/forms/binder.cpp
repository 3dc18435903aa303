#include "platform/forms/binder.h"

#include "platform/db/dates.h"
#include "platform/db/recordsource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// A masked edit that holds nothing but its mask's separators is empty.
QString unmaskedText(const QLineEdit *edit)
{
    const QString text = edit->text();
    if (edit->inputMask().isEmpty())
        return text;
    bool anyDigitOrLetter = false;
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            anyDigitOrLetter = true;
    }
    return anyDigitOrLetter ? text : QString();
}

} // namespace

Binder::Binder(RecordSource *source, QObject *parent) : QObject(parent), m_source(source)
{
    // A re-read ends on a row too (currentRowChanged), so it is loaded once.
    connect(m_source, &RecordSource::currentRowChanged, this, &Binder::load);
    connect(m_source, &RecordSource::rowStored, this, [this](int row) {
        // A stored row may have been reformatted by the store (dates): show it.
        if (row == m_source->currentRow())
            load();
    });
}

QString Binder::columnOf(const QWidget *widget) const
{
    for (const Binding &b : m_bindings) {
        if (b.widget == widget)
            return b.column;
    }
    return {};
}

QWidget *Binder::widgetOf(const QString &column) const
{
    for (const Binding &b : m_bindings) {
        if (b.widget && b.column.compare(column, Qt::CaseInsensitive) == 0)
            return b.widget;
    }
    return nullptr;
}

namespace {

// The files keep a line break of a multi-line box as carriage return and
// line feed, as the old program wrote it; the box shows it as one break
// (a lone carriage return would be a second one).
QString storedLines(QString text)
{
    return text.replace(u'\n', u"\r\n"_s);
}

QString shownLines(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s);
}

} // namespace

void Binder::write(const QWidget *widget, const QVariant &value)
{
    if (m_loading)
        return;
    const QString column = columnOf(widget);
    if (!column.isEmpty())
        m_source->setValue(column, value);
}

QString Binder::displayText(const QString &column) const
{
    const QVariant v = m_source->value(column);
    if (v.isNull())
        return {};
    if (m_source->columnType(column) == u"date"_s && v.typeId() == QMetaType::QString) {
        // Shown as stored only when it is a stored date; pending typed text stays as typed.
        const QString s = v.toString();
        const QDate d = QDate::fromString(s, platform::dates::kStoredDate);
        if (d.isValid())
            return dates::shortDateText(d);
        return s;
    }
    return v.toString();
}

void Binder::bind(QLineEdit *edit, const QString &column)
{
    m_bindings.append({edit, column});
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { write(edit, unmaskedText(edit)); });
    loadOne(m_bindings.last());
}

void Binder::bind(QComboBox *combo, const QString &column)
{
    m_bindings.append({combo, column});
    // Also raised for every edit of an editable combo's text.
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo](const QString &t) { write(combo, t); });
    loadOne(m_bindings.last());
}

void Binder::bind(QCheckBox *box, const QString &column)
{
    m_bindings.append({box, column});
    connect(box, &QCheckBox::toggled, this, [this, box](bool on) { write(box, on); });
    loadOne(m_bindings.last());
}

void Binder::bind(QPlainTextEdit *edit, const QString &column)
{
    m_bindings.append({edit, column});
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { write(edit, storedLines(edit->toPlainText())); });
    loadOne(m_bindings.last());
}

void Binder::bind(QTextEdit *edit, const QString &column)
{
    m_bindings.append({edit, column});
    connect(edit, &QTextEdit::textChanged, this, [this, edit] { write(edit, storedLines(edit->toPlainText())); });
    loadOne(m_bindings.last());
}

void Binder::loadOne(const Binding &b)
{
    if (!b.widget)
        return;
    const bool was = m_loading;
    m_loading = true;
    const QString text = displayText(b.column);
    if (auto *edit = qobject_cast<QLineEdit *>(b.widget.data())) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(b.widget.data())) {
        const int index = combo->findText(text, Qt::MatchExactly);
        // Setting what it shows already costs a relayout on every move.
        if (combo->currentIndex() == index && combo->currentText() == text) {
        } else if (combo->isEditable()) {
            combo->setCurrentIndex(index);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(index);
        }
    } else if (auto *box = qobject_cast<QCheckBox *>(b.widget.data())) {
        box->setChecked(m_source->value(b.column).toBool());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(b.widget.data())) {
        const QString shown = shownLines(text);
        if (plain->toPlainText() != shown)
            plain->setPlainText(shown);
    } else if (auto *rich = qobject_cast<QTextEdit *>(b.widget.data())) {
        const QString shown = shownLines(text);
        if (rich->toPlainText() != shown)
            rich->setPlainText(shown);
    }
    m_loading = was;
}

void Binder::load()
{
    for (const Binding &b : std::as_const(m_bindings))
        loadOne(b);
}

} // namespace platform
