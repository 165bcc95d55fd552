#include "widgets/outline/ClipboardText.h"

#include "core/failures/EOutOfMemory.h"
#include "text/DisplayChars.h"
#include "text/DisplayText.h"
#include "widgets/base/Guard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>
#include <sys/mman.h>
#include <utility>
#include <xcb/xcb.h>

namespace iniview {

namespace {

constexpr QLatin1StringView plainText("text/plain");

std::uint32_t internAtom(xcb_connection_t *connection, std::string_view name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Whether Qt can make the Latin-1 form of `size` bytes of UTF-8: a QString of up to one
// character per byte, then a byte per character, both held at once. Tried as the C library
// takes memory that large, by mapping it, which no compiler leaves out as unused.
bool latin1Fits(qsizetype size)
{
    const std::size_t room = 3 * static_cast<std::size_t>(size) + (std::size_t(1) << 16);
    void *const taken
        = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        return false;
    munmap(taken, room);
    return true;
}

} // namespace

ClipboardText::ClipboardText(QByteArray utf8)
    : utf8_(std::move(utf8))
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) // not on X
        return;
    clipboardAtom_ = internAtom(connection, "CLIPBOARD");
    textAtom_ = internAtom(connection, "TEXT");
    multipleAtom_ = internAtom(connection, "MULTIPLE");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void ClipboardText::Put(QByteArray utf8)
{
    QGuiApplication::clipboard()->setMimeData(new ClipboardText(std::move(utf8)));
}

QByteArray ClipboardText::Utf8(std::string_view bytes)
{
    if (!IsUtf8(bytes))
        return DisplayText(bytes).toUtf8();
    bytes.remove_prefix(DisplayChars::FirstOffset(bytes, true));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QStringList ClipboardText::formats() const
{
    // With no format to offer, Qt refuses the request.
    if (refusing_)
        return {};
    return { QString(plainText) };
}

QVariant ClipboardText::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != plainText)
        return {};
    // Serving another program asks for bytes: these, shared, not copied.
    if (type.id() != QMetaType::QString)
        return utf8_;
    try {
        return QString::fromUtf8(utf8_);
    } catch (...) {
        failure_.Show(std::current_exception());
        return {};
    }
}

bool ClipboardText::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Qt handles the request right after this, before any other event reaches this filter.
    refusing_ = false;
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
    // MULTIPLE names its targets elsewhere; it is taken as one that may ask for Latin-1.
    const bool latin1 = request->target == XCB_ATOM_STRING || request->target == textAtom_
        || request->target == multipleAtom_;
    if (request->selection == clipboardAtom_ && latin1 && !latin1Fits(utf8_.size())) {
        refusing_ = true;
        failure_.Show(std::make_exception_ptr(EOutOfMemory()));
    }
    return false;
}

} // namespace iniview
