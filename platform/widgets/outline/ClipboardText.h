#pragma once

#include "widgets/base/DeferredFailure.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <exception>
#include <string_view>

namespace iniview {

// Text on the clipboard, held as the UTF-8 bytes made when it was copied. A failure while the
// clipboard is served to another program would be raised inside Qt's handling of the request,
// where it cannot be caught, and end the process; so serving must find no memory to take:
// - A program asking for UTF-8 text is handed these bytes as they are.
// - For one asking for Latin-1 (the X targets STRING and TEXT) Qt makes that form itself, some
//   three times the text's size: where that room is not to be had, the request is refused and
//   the failure shown once (the exception display).
// - A paste inside the viewer decodes the bytes; a decode that finds no memory is shown the
//   same way and gives no text.
class ClipboardText : public QMimeData, private QAbstractNativeEventFilter
{
public:
    explicit ClipboardText(QByteArray utf8);

    // Puts `utf8` on the system clipboard as plain text, in place of what was there.
    static void Put(QByteArray utf8);
    // The UTF-8 form of what DisplayText shows for `bytes`; UTF-8 bytes are taken as they are,
    // without a leading byte-order mark.
    static QByteArray Utf8(std::string_view bytes);

    // "text/plain", except while a request for Latin-1 that cannot be made is handled.
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    // Sees each request for the clipboard before Qt handles it, to tell what it asks for.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    QByteArray utf8_;
    // X atoms (0 where there is no X connection).
    std::uint32_t clipboardAtom_ = 0;
    std::uint32_t textAtom_ = 0;
    std::uint32_t multipleAtom_ = 0;
    // The request being handled asks for Latin-1 that there is no room to make.
    bool refusing_ = false;
    // Shown the first time only.
    mutable DeferredFailure failure_;
};

} // namespace iniview
