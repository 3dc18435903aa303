/*
 * Starts a calculator for the accounts window: first a program of the desktop and, when none of
 * those starts, the suite's own calculator window. The two functions share no state; the caller
 * moves on to openSuiteCalculator when startDesktopCalculator returns false.
 */
#include "clinic/accounts/calculatorlauncher.h"

#include "platform/forms/services.h"
#include "register/calculator/frmcalculator.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace clinic {

const QStringList &desktopCalculators()
{
    static const QStringList names{u"gnome-calculator"_s, u"kcalc"_s,     u"galculator"_s,
                                   u"qalculate-gtk"_s,    u"mate-calc"_s, u"xcalc"_s};
    return names;
}

bool startDesktopCalculator(platform::Services &services, QWidget *)
{
    const QString chosen = services.settings.value(u"Tools"_s, u"Calculator"_s).trimmed();
    if (!chosen.isEmpty() && services.launcher.start(chosen))
        return true;
    // Also reached when the configured program did not start, so a wrong setting still leads to
    // the list.
    for (const QString &name : desktopCalculators()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty() && services.launcher.start(path))
            return true;
    }
    return false;
}

QWidget *openSuiteCalculator(platform::Services &services, QWidget *parent)
{
    // The calculator's own show() reports its errors; the window's is QWidget's.
    QWidget *existing = parent ? parent->findChild<ruvelle::FrmCalculator *>(u"FrmCalculator"_s) : nullptr;
    if (existing) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    QWidget *calculator = new ruvelle::FrmCalculator(services, parent);
    // Qt::Tool makes it a window of its own although it has a parent. Changing the flags hides a
    // widget, so this comes before show().
    calculator->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing destroys the window, so a later search of the parent's children cannot find a closed
    // one.
    calculator->setAttribute(Qt::WA_DeleteOnClose);
    calculator->show();
    calculator->raise();
    calculator->activateWindow();
    return calculator;
}

} // namespace clinic
