#pragma once

class QAccessibleInterface;
class QString;

namespace iniview {

// What screen readers on the desktop's accessibility bus (AT-SPI) are told directly, past Qt's
// own bridge, which passes on only some state changes (checked, active, enabled, focused) and
// drops the rest, the expanded state among them.
class AccessibilityBus
{
public:
    // Tells clients that `state` (an AT-SPI state name, such as "expanded") of `object` is now
    // `on`, as coming from `object` as Qt's bridge shows it. Does nothing where Qt's bridge has
    // no connection to the bus (another platform, no bus, or accessibility off).
    static void SendStateChanged(QAccessibleInterface *object, const QString &state, bool on);
};

} // namespace iniview
