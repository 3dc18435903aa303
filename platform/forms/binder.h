#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPlainTextEdit;
class QTextEdit;

namespace platform {

class RecordSource;

// Binds controls to columns of a record source. Every change to a bound
// control, typed or set by the program, goes into the source's current row
// at once, so that the source stores it when the row is left or re-read,
// whatever has the focus and whichever way the row is left. Loading a row
// into the controls changes nothing.
class Binder : public QObject {
    Q_OBJECT
public:
    explicit Binder(RecordSource *source, QObject *parent = nullptr);

    void bind(QLineEdit *edit, const QString &column); // also masked edits
    void bind(QComboBox *combo, const QString &column); // the text, typed or picked
    void bind(QCheckBox *box, const QString &column);
    void bind(QPlainTextEdit *edit, const QString &column);
    void bind(QTextEdit *edit, const QString &column); // plain text

    RecordSource *source() const { return m_source; }
    QString columnOf(const QWidget *widget) const;
    // The control bound to the column (letter case ignored); nullptr if none.
    QWidget *widgetOf(const QString &column) const;
    // Shows the current row in every bound control (done on each row change).
    void load();

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString column;
    };
    void write(const QWidget *widget, const QVariant &value);
    QString displayText(const QString &column) const;
    void loadOne(const Binding &b);

    RecordSource *m_source;
    QList<Binding> m_bindings;
    bool m_loading = false;
};

} // namespace platform
