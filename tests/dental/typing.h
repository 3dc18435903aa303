#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text into a widget one character at a time, as the keyboard would.
// (QTest::keyClicks cannot send Arabic letters.)
inline void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}
