#include "clinic/records/orinbuttonhost.h"
#include "platform/testing/testservices.h"

#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

// The clinic meets the button only through the library file next to it.
class TestOrinHost : public QObject {
    Q_OBJECT
private slots:
    void loadsTheButtonByItsClassIdentifier()
    {
        platform::testing::TestServices t;
        // An installation's folders: the program's own first, then the
        // library folder where the file is.
        t.services().libraryFolders = {t.folder(), qEnvironmentVariable("SUITE_BIN")};
        QVERIFY(!t.services().libraryFolders.last().isEmpty());
        QWidget host;
        QWidget *button = clinic::createOrinButton(t.services(), u"حفظ"_s, &host);
        QVERIFY(button);
        QCOMPARE(button->property("Caption").toString(), u"حفظ"_s);
        QCOMPARE(button->parentWidget(), &host);
        QVERIFY(t.messages.shown().isEmpty());
    }

    void aMissingLibraryIsAClearMessage()
    {
        platform::testing::TestServices t; // an empty folder
        QWidget host;
        QVERIFY(!clinic::createOrinButton(t.services(), u"حفظ"_s, &host));
        QCOMPARE(t.messages.count(), 1);
        QVERIFY(t.messages.last().text.contains(u"Orin_vasko"_s));
        QCOMPARE(t.messages.last().icon, platform::Message::Icon::Exclamation);
    }
};

QTEST_MAIN(TestOrinHost)
#include "tst_orinhost.moc"
