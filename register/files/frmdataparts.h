#pragma once

#include <QChar>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ruvelle {

struct Session;

// The file window: records a new patient file (New mode) and changes or
// deletes the file picked in the name search (Edit mode).
class FrmDataParts : public QWidget {
    Q_OBJECT
public:
    explicit FrmDataParts(Session &session, QWidget *parent = nullptr);

    // Digits, the point and backspace pass; every other character is dropped.
    static std::optional<QChar> FilterDecimalKey(QChar key);
    // Digits and backspace pass.
    static std::optional<QChar> FilterDigitKey(QChar key);

    // Edit mode on the file with this ID, its texts in the boxes: the way
    // in from the name search. False (and New mode kept) when it does not
    // exist.
    bool EditFile(qint64 id);
    void ClearFeild();
    bool isEditMode() const;

    void CmdSave();
    void CmdEdit();
    void CmdDelet();
    // The file's change history (CmdHistory, Ctrl+H), in Edit mode.
    void openHistory();
    // Runs the history window; exec() unless a test replaces it.
    std::function<void(QDialog &)> runModal;

    // The twelve texts as typed, in the order of the file's columns.
    QStringList texts() const;

signals:
    void closeRequested();
    void printRequested(qint64 id);
    void findRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool validate();
    void say(const QString &text, const QString &title, int icon);
    void setTexts(const QStringList &values);

    Session &m_session;
    // The file shown in Edit mode. Kept here, not read from the session's
    // CurrentFileId, which the searches' printing moves to other files.
    qint64 m_fileId = 0;
    QList<QWidget *> m_boxes; // the order of the file's columns
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_tel = nullptr;
    QPlainTextEdit *m_about = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_history = nullptr;
};

} // namespace ruvelle
