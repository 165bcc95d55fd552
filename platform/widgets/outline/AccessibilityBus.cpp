#include "widgets/outline/AccessibilityBus.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace iniview {

namespace {

// Qt's bridge opens its connection to the bus under this name and places its objects at these
// paths; a signal counts as the application's only when it comes over that connection.
const char *const bridgeConnection = "a11y";
const char *const objectPrefix = "/org/a11y/atspi/accessible/";
const char *const applicationPath = "/org/a11y/atspi/accessible/root";

} // namespace

void AccessibilityBus::SendStateChanged(QAccessibleInterface *object, const QString &state, bool on)
{
    QDBusConnection bus(QString::fromLatin1(bridgeConnection));
    if (!object || !bus.isConnected())
        return;
    const QString path
        = QString::fromLatin1(objectPrefix) + QString::number(QAccessible::uniqueId(object));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    // The event's arguments: what changed, how, an unused value, the sending application.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(QString::fromLatin1(applicationPath));
    application.endStructure();
    signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(0))
           << QVariant::fromValue(application);
    bus.send(signal);
}

} // namespace iniview
