#pragma once

// What a host needs to create and drive the controls of Orin_vasko. The host
// includes this header only; it never links the library, it loads it (see
// orinloader.h). Everything here is abstract or inline, so no symbol of the
// library is needed at link time.

#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtPlugin>

#include <functional>

class QObject;
class QWidget;

// Where a control runs. Only a live host sees the hover and pressed looks; a
// design view (a form editor) shows the normal look and runs no timer.
enum class OrinHostMode { Live, Design };

// The events of orinButton, numbered in the class's event order; hosts pass
// these numbers to OrinControl::connectEvent.
namespace OrinButtonEvent {
enum : int { Click = 1, KeyDown, KeyPress, KeyUp, MouseDown, MouseMove, MouseUp };
}

// Where a host keeps a control's saved properties between sessions. The
// control writes only values that differ from their defaults and reads every
// property with its default.
class OrinPropertyBag {
public:
    virtual ~OrinPropertyBag() = default;
    virtual QVariant readProperty(const QString &name, const QVariant &defaultValue) const = 0;
    virtual void writeProperty(const QString &name, const QVariant &value) = 0;
};

// A bag held in memory, for hosts that serialise the values themselves
// (a QVariantMap streams through QDataStream, fonts and pictures included).
class OrinMemoryPropertyBag final : public OrinPropertyBag {
public:
    OrinMemoryPropertyBag() = default;
    explicit OrinMemoryPropertyBag(QVariantMap values) : m_values(std::move(values)) { }

    QVariant readProperty(const QString &name, const QVariant &defaultValue) const override
    {
        const auto it = m_values.constFind(name);
        return it == m_values.constEnd() ? defaultValue : it.value();
    }
    void writeProperty(const QString &name, const QVariant &value) override { m_values.insert(name, value); }

    const QVariantMap &values() const { return m_values; }

private:
    QVariantMap m_values;
};

// One created control, as the host sees it. The QWidget it belongs to is what
// the host places in its window; properties are also reachable by their
// names through QObject::setProperty/property ("Caption", "BackColor", ...).
class OrinControl {
public:
    virtual ~OrinControl() = default;

    virtual QString classId() const = 0;
    virtual void setHostMode(OrinHostMode mode) = 0;

    // A newly placed control: the host's font, the default caption, the
    // design size.
    virtual void initNew() = 0;
    virtual void readProperties(const OrinPropertyBag &bag) = 0;
    virtual void writeProperties(OrinPropertyBag &bag) const = 0;

    // Calls handler with the event's arguments in their order, for as long as
    // context lives. Returns an invalid connection for an unknown number.
    virtual QMetaObject::Connection connectEvent(int eventNumber, QObject *context,
                                                 std::function<void(const QVariantList &)> handler)
        = 0;
    // Calls handler with the saved name of every property a setter changed,
    // so that the host knows to save its window again.
    virtual QMetaObject::Connection connectPropertyChanged(QObject *context,
                                                           std::function<void(const QString &)> handler)
        = 0;
};

#define OrinControl_iid "org.orin-vasko.OrinControl/1.0"
Q_DECLARE_INTERFACE(OrinControl, OrinControl_iid)

// The root object of the library: lists the class identifiers it serves and
// creates controls by them.
class OrinControlFactory {
public:
    virtual ~OrinControlFactory() = default;

    virtual QStringList classIds() const = 0;
    // nullptr for a class identifier the library does not serve.
    virtual QWidget *createControl(const QString &classId, QWidget *parent) = 0;
};

#define OrinControlFactory_iid "org.orin-vasko.OrinControlFactory/1.0"
Q_DECLARE_INTERFACE(OrinControlFactory, OrinControlFactory_iid)
