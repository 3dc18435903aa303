#pragma once

#include <QWidget>

namespace ruvelle {

struct Session;

// The About window: version, the maker's credits (a setting) and the
// system-information command.
class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(Session &session, QWidget *parent = nullptr);

    // Starts the system's information tool: the program named by the
    // setting Tools/SystemInformation, else a known tool on the path; when
    // none starts, says so.
    void StartSysInfo();

signals:
    void closeRequested();

private:
    Session &m_session;
};

} // namespace ruvelle
