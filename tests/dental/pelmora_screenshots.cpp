// Writes a picture of each of Pelmora's four windows, with a few rows in
// its database, into the folder given as the first argument.
#include "dental/form1.h"
#include "dental/form2.h"
#include "dental/form3.h"
#include "dental/form4.h"
#include "dental/pelmora.h"
#include "dental/pelmoradatabase.h"
#include "platform/db/database.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Set before the program makes its windows, so that the pictures show them laid out from right
    // to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Without an argument the pictures go into the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    platform::testing::TestServices services;
    {
        // The rows go in through a connection of their own, which the end of this block destroys
        // before the program opens the file.
        platform::Database db;
        if (!dental::openPelmoraDatabase(db, services.file(u"Pelmora.mdb"_s)))
            return 1;
        if (!db.exec(u"INSERT INTO \"قاعدة الاسماء\" (\"إسم المريض\") VALUES ('سالم أحمد'), ('هدى علي')"_s))
            return 1;
        // With no column list SQL wants a value for each column in table order, hence the leading
        // NULL before the five texts.
        if (!db.exec(u"INSERT INTO \"جدول1\" VALUES (NULL, 'ذكر', '42', 'بغداد', '07701234567', 'متزوج')"_s))
            return 1;
        if (!db.exec(u"INSERT INTO \"جدول2\" VALUES (NULL, 'ارتفاع ضغط الدم')"_s))
            return 1;
        if (!db.exec(u"INSERT INTO \"جدول3\" VALUES (NULL, 'التهاب اللثة')"_s))
            return 1;
    }
    dental::Pelmora program(services.services());
    program.setEndHandler([](int) {});
    if (!program.start())
        return 1;

    auto snap = [&](QWidget *w, const QString &name) {
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("%s not exposed", qPrintable(name));
        // Lets pending layout and paint events run, so that the grab does not catch a half-drawn
        // window.
        QApplication::processEvents();
        const bool ok = w->grab().save(QDir(out).filePath(name));
        qInfo("%s %s", qPrintable(name), ok ? "written" : "FAILED");
    };
    snap(program.form1(), u"form1.png"_s);
    // Each tuple holds the menu button, the page it opens, the button that leads back and the
    // picture's name. Going back matters, because the next opener is a button on the menu:
    // Command1 opens form2, and Command4 there returns.
    for (const auto &[opener, page, back, file] :
         {std::tuple{u"Command1"_s, static_cast<QWidget *>(program.form2()), u"Command4"_s, u"form2.png"_s},
          {u"Command2"_s, static_cast<QWidget *>(program.form3()), u"Command7"_s, u"form3.png"_s},
          {u"Command4"_s, static_cast<QWidget *>(program.form4()), u"Command3"_s, u"form4.png"_s}}) {
        program.form1()->findChild<QPushButton *>(opener)->click();
        snap(page, file);
        page->findChild<QPushButton *>(back)->click();
    }
    return 0;
}
