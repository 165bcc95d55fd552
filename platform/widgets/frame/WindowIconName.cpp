#include "widgets/frame/WindowIconName.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace iniview {

void SetWindowIconName(QWidget &window, const QString &name)
{
    window.setWindowIconText(name);
    const QWindow *handle = window.windowHandle();
    // Qt's offscreen platform offers the X11 interface too, with no connection behind it.
    const auto *x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !handle || !handle->handle())
        return;
    // WM_ICON_NAME is Latin-1 text (STRING); a name beyond Latin-1 goes as UTF-8, which the
    // readers of today take.
    const bool latin1
        = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 256; });
    const QByteArray text = latin1 ? name.toLatin1() : name.toUtf8();
    xcb_atom_t type = XCB_ATOM_STRING;
    if (!latin1) {
        const char utf8[] = "UTF8_STRING";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof utf8 - 1, utf8), nullptr);
        if (!reply)
            return;
        type = reply->atom;
        std::free(reply);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()),
        XCB_ATOM_WM_ICON_NAME, type, 8, uint32_t(text.size()), text.constData());
    xcb_flush(connection);
}

} // namespace iniview
