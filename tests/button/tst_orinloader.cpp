#include "button/orinloader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class TstOrinLoader : public QObject {
    Q_OBJECT

private slots:
    void createsByClassId_data();
    void createsByClassId();
    void failsWithAMessage_data();
    void failsWithAMessage();
    void metadataListsTheClass();
};

namespace {

QString binFolder()
{
    return qEnvironmentVariable("SUITE_BIN");
}

} // namespace

void TstOrinLoader::createsByClassId_data()
{
    QTest::addColumn<QString>("classId");
    QTest::newRow("as registered") << u"Orin_vasko.orinButton"_s;
    QTest::newRow("letter case ignored") << u"orin_vasko.ORINBUTTON"_s;
}

void TstOrinLoader::createsByClassId()
{
    QFETCH(QString, classId);
    QVERIFY2(!binFolder().isEmpty(), "SUITE_BIN is not set");
    QWidget host;
    QString error;
    QWidget *widget = orin::createControl(binFolder(), classId, &host, &error);
    QVERIFY2(widget, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(widget->parentWidget(), &host);
    OrinControl *control = orin::controlOf(widget);
    QVERIFY(control);
    QCOMPARE(control->classId(), u"Orin_vasko.orinButton"_s);
    QCOMPARE(widget->property("Caption").toString(), u"Orin Vasko"_s);
}

void TstOrinLoader::failsWithAMessage_data()
{
    QTest::addColumn<QByteArray>("fileContents"); // empty: no file at all
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("library missing") << QByteArray() << u"Orin_vasko.orinButton"_s << u"was not found in"_s;
    QTest::newRow("not a library") << QByteArray("this is not a shared library\n") << u"Orin_vasko.orinButton"_s
                                   << u"is not a control library"_s;
    QTest::newRow("class not registered") << QByteArray("real") << u"Orin_vasko.orinSlider"_s
                                          << u"The control class Orin_vasko.orinSlider is not registered"_s;
}

void TstOrinLoader::failsWithAMessage()
{
    QFETCH(QByteArray, fileContents);
    QFETCH(QString, classId);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    if (fileContents == "real") {
        folder = binFolder();
    } else if (!fileContents.isEmpty()) {
        QFile file(dir.filePath(orin::controlLibraryFileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContents);
    }
    QWidget host;
    QString error;
    QCOMPARE(orin::createControl(folder, classId, &host, &error), nullptr);
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(host.findChildren<QWidget *>().isEmpty());
}

void TstOrinLoader::metadataListsTheClass()
{
    QPluginLoader loader(QDir(binFolder()).filePath(orin::controlLibraryFileName()));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QLatin1String("IID")).toString(), QLatin1String(OrinControlFactory_iid));
    const QJsonObject button
        = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("classes")).toArray().at(0).toObject();
    QCOMPARE(button.value(QLatin1String("classId")).toString(), u"Orin_vasko.orinButton"_s);
    const QJsonArray events = button.value(QLatin1String("events")).toArray();
    QCOMPARE(events.size(), 7);
    QCOMPARE(events.at(0).toString(), u"Click"_s);
    QCOMPARE(events.at(OrinButtonEvent::MouseUp - 1).toString(), u"MouseUp"_s);
}

QTEST_MAIN(TstOrinLoader)
#include "tst_orinloader.moc"
