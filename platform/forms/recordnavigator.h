#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace platform {

class Binder;
class RecordSource;

// The bar of a bound form: buttons to the first, previous, next and last row
// with a caption between them, over a record source, plus the boxes bound to
// it. Typing in a bound box edits the current row; every move stores the
// edits first; addNew() empties the boxes for a row that joins the table when
// it is stored (by save() or by a move). Moves stop at the first and the last
// row instead of leaving the source before or after them, and an empty source
// stands on a new row, so that what is typed into its boxes is never dropped.
//
// Without a source the buttons are disabled and the boxes hold plain text.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Previous, Next, Last };

    explicit RecordNavigator(QWidget *parent = nullptr);
    ~RecordNavigator() override;

    void setCaption(const QString &caption);
    QString caption() const;

    // Not owned. Bindings made for an earlier source are dropped.
    void setSource(RecordSource *source);
    RecordSource *source() const;

    void bind(QLineEdit *edit, const QString &column);
    void bind(QPlainTextEdit *edit, const QString &column);

    // Reads the rows again (storing pending edits first) and stands on the
    // first one.
    bool requery();

    // False when the edits of the row being left were refused; the source
    // reports why through its errorOccurred signal.
    bool moveFirst();
    bool movePrevious();
    bool moveNext();
    bool moveLast();
    bool addNew();
    // Writes the current row, new or existing. With nothing typed there is
    // nothing to write and nothing happens.
    bool save();

    QToolButton *button(Button which) const;

signals:
    // The current row changed through this navigator.
    void moved();

protected:
    void changeEvent(QEvent *event) override;

private:
    template<typename Move> bool move(Move &&step);
    void ensureRow();
    void updateButtons();
    void updateIcons();

    QPointer<RecordSource> m_source;
    Binder *m_binder = nullptr;
    QLabel *m_caption = nullptr;
    QToolButton *m_buttons[4] = {};
};

} // namespace platform
