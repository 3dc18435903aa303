#pragma once

#include "button/orincontrolfactory.h"

#include <QObject>

// The library's root object, the one QPluginLoader hands a host: it serves
// the class identifiers listed in orin_vasko.json.
class OrinVaskoPlugin : public QObject, public OrinControlFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OrinControlFactory_iid FILE "orin_vasko.json")
    Q_INTERFACES(OrinControlFactory)

public:
    QStringList classIds() const override;
    QWidget *createControl(const QString &classId, QWidget *parent) override;
};
