#pragma once

#include <QString>

class QWidget;

namespace iniview {

// Gives the native window of `window` the icon name `name` in both of X11's properties: Qt sets
// _NET_WM_ICON_NAME from the window's icon text, and older taskbars and window managers read
// WM_ICON_NAME alone. Does nothing on other platforms, or while the window has no native
// window.
void SetWindowIconName(QWidget &window, const QString &name);

} // namespace iniview
