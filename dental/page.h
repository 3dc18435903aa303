#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;

namespace platform {
class Database;
class RecordNavigator;
class RecordSource;
struct Services;
} // namespace platform

namespace dental {

// What the four windows share: borderless, black, shown maximised and kept
// for the whole run (hidden, never closed), with a load step that runs the
// first time the window is shown.
class Page : public QWidget {
    Q_OBJECT
public:
    Page(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

    // Runs the load step the first time, then shows the window maximised.
    void showPage();
    bool isLoaded() const { return m_loaded; }

    // Stores what was typed into the rows of every navigator; false when a
    // row was refused (the user has been told).
    bool storePending();

    QList<platform::RecordNavigator *> navigators() const { return m_navigators; }

    // The change history of the current record of the table being typed in
    // (of the page's first table when no box has the focus); Ctrl+H.
    void openHistory();
    // Runs the history window; exec() unless a test replaces it.
    std::function<void(QDialog &)> runModal;

signals:
    void menuRequested();
    void endRequested();

protected:
    virtual void load() = 0;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    platform::Services &services() { return m_services; }
    platform::Database &database() { return m_db; }

    QLabel *caption(const QString &name, const QString &text, const QColor &color, int pointSize = 0);
    QPushButton *button(const QString &name, const QString &text);
    QLineEdit *lineBox(const QString &name);
    QPlainTextEdit *textBox(const QString &name);
    platform::RecordNavigator *navigator(const QString &name, const QString &caption);

    // Puts the navigator on a table after checking that the table and its
    // columns are there; when not, tells the user and disables the
    // navigator and its boxes. The boxes are bound in the given order to the
    // table's columns.
    bool openTable(platform::RecordNavigator *nav, const QString &table, const QList<QWidget *> &boxes);

    // The hint label shows a place's text while the mouse moves over it, and
    // the background's text over the window's own surface; anywhere else it
    // keeps what it shows.
    void setHintLabel(QLabel *label, const QString &backgroundText);
    void addHint(QWidget *place, const QString &text);

private:
    void showHint(const QString &text);
    bool isBackground(QWidget *widget) const;
    platform::RecordNavigator *focusedNavigator() const;

    platform::Services &m_services;
    platform::Database &m_db;
    bool m_loaded = false;
    QList<platform::RecordNavigator *> m_navigators;
    QHash<platform::RecordNavigator *, QList<QWidget *>> m_boxes;
    QPointer<QLabel> m_hint;
    QString m_backgroundHint;
    QHash<QWidget *, QString> m_hints;
};

} // namespace dental
