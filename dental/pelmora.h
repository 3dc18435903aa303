#pragma once

#include "platform/db/database.h"

#include <QObject>

#include <functional>
#include <memory>

namespace platform {
struct Services;
}

namespace dental {

class Form1;
class Form2;
class Form3;
class Form4;
class Page;

// The program: its database and its four windows, one shown at a time.
class Pelmora : public QObject {
    Q_OBJECT
public:
    explicit Pelmora(platform::Services &services, QObject *parent = nullptr);
    ~Pelmora() override;

    // What ending the program does; by default it leaves the event loop.
    void setEndHandler(std::function<void(int exitCode)> handler) { m_end = std::move(handler); }

    // Opens (or creates) Pelmora.mdb in the documents folder and shows the
    // menu. False, after telling the user, when the file is refused; then no
    // window is shown.
    bool start();
    QString databasePath() const;

    // Stores what was typed, hides every window and ends the program.
    void end();

    Form1 *form1() const { return m_form1.get(); }
    Form2 *form2() const { return m_form2.get(); }
    Form3 *form3() const { return m_form3.get(); }
    Form4 *form4() const { return m_form4.get(); }
    platform::Database &database() { return m_db; }

private:
    void showPage(Page *page);
    void showMenu();

    platform::Services &m_services;
    platform::Database m_db;
    std::function<void(int)> m_end;
    bool m_ended = false;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form3> m_form3;
    std::unique_ptr<Form4> m_form4;
};

// Start-up: runs the program with the given services until it ends and
// returns its exit code.
int runPelmora(platform::Services &services);

} // namespace dental
