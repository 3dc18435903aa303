#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ruvelle {

struct Session;

// The search by whole medical file number; prints the picked file without
// making it the current one.
class FrmFindNumber : public QWidget {
    Q_OBJECT
public:
    explicit FrmFindNumber(Session &session, QWidget *parent = nullptr);

    QLineEdit *numberBox() const { return m_number; }
    QTableWidget *grid() const { return m_grid; }

    void search();
    // Acts on the data row the user picked; without one it says so.
    void CmdPrint();

signals:
    void closeRequested();

private:
    Session &m_session;
    QLineEdit *m_number = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace ruvelle
