#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace ruvelle {

struct Session;

// The name search: files whose name begins with the typed or picked name.
// Edit hands the picked file to the file window, print prints it.
class FrmFindAgent : public QWidget {
    Q_OBJECT
public:
    explicit FrmFindAgent(Session &session, QWidget *parent = nullptr);
    ~FrmFindAgent() override;

    QComboBox *nameBox() const { return m_name; }
    QTableWidget *grid() const { return m_grid; }

    void search();
    // Both act on the data row the user picked; without one they say so.
    void CmdEdit();
    void CmdPrint();

signals:
    // The file window takes the file into Edit mode; the search then closes.
    void editRequested(qint64 id);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<qint64> picked();

    Session &m_session;
    QComboBox *m_name = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace ruvelle
