#pragma once

// Host side: finds the control library in a folder, checks what its metadata
// says before running any of its code, and creates a control by its class
// identifier. Header only, so a host needs nothing of the library to build.

#include "button/orincontrolfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPluginLoader>
#include <QString>
#include <QWidget>

namespace orin {

// The library's file name as this platform names shared libraries.
inline QString controlLibraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Orin_vasko.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libOrin_vasko.dylib");
#else
    return QStringLiteral("libOrin_vasko.so");
#endif
}

// Creates the control classId from the library in folder. On failure returns
// nullptr and, when errorText is given, a sentence saying what was wrong and
// where. The library stays loaded for the rest of the run.
inline QWidget *createControl(const QString &folder, const QString &classId, QWidget *parent,
                              QString *errorText = nullptr)
{
    const auto fail = [errorText](const QString &text) -> QWidget * {
        if (errorText)
            *errorText = text;
        return nullptr;
    };
    const QString path = QDir(folder).absoluteFilePath(controlLibraryFileName());
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The control library %1 was not found in %2.")
                        .arg(controlLibraryFileName(), QDir::toNativeSeparators(QDir(folder).absolutePath())));

    QPluginLoader loader(path);
    const QJsonObject meta = loader.metaData();
    if (meta.isEmpty())
        return fail(QStringLiteral("%1 is not a control library: %2")
                        .arg(QDir::toNativeSeparators(path), loader.errorString()));
    const QString iid = meta.value(QLatin1String("IID")).toString();
    if (iid != QLatin1String(OrinControlFactory_iid))
        return fail(QStringLiteral("%1 offers the interface \"%2\", but this program needs \"%3\".")
                        .arg(QDir::toNativeSeparators(path), iid, QLatin1String(OrinControlFactory_iid)));

    // The metadata stands where a component registry would: it says which
    // classes the file serves, without running its code.
    bool listed = false;
    const QJsonArray classes
        = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("classes")).toArray();
    for (const auto &entry : classes)
        listed = listed
            || entry.toObject().value(QLatin1String("classId")).toString().compare(classId, Qt::CaseInsensitive) == 0;
    if (!listed)
        return fail(QStringLiteral("The control class %1 is not registered in %2.")
                        .arg(classId, QDir::toNativeSeparators(path)));

    QObject *root = loader.instance();
    if (!root)
        return fail(QStringLiteral("The control library %1 could not be loaded: %2")
                        .arg(QDir::toNativeSeparators(path), loader.errorString()));
    auto *factory = qobject_cast<OrinControlFactory *>(root);
    if (!factory)
        return fail(QStringLiteral("%1 does not offer the control interface \"%2\".")
                        .arg(QDir::toNativeSeparators(path), QLatin1String(OrinControlFactory_iid)));
    QWidget *control = factory->createControl(classId, parent);
    if (!control)
        return fail(QStringLiteral("The control class %1 could not be created from %2.")
                        .arg(classId, QDir::toNativeSeparators(path)));
    return control;
}

// The same, from the folder of the running program, where the library ships.
inline QWidget *createControl(const QString &classId, QWidget *parent, QString *errorText = nullptr)
{
    return createControl(QCoreApplication::applicationDirPath(), classId, parent, errorText);
}

inline OrinControl *controlOf(QWidget *widget)
{
    return qobject_cast<OrinControl *>(widget);
}

} // namespace orin
