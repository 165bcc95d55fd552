#include "widgets/base/DeferredFailure.h"

#include "widgets/base/Guard.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace iniview {

void DeferredFailure::Show(std::exception_ptr failure) noexcept
{
    if (shown_)
        return;
    shown_ = true;
    try {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [failure] { Guard([&failure] { std::rethrow_exception(failure); }); },
            Qt::QueuedConnection);
    } catch (...) {
        // Not even the report fits in memory: whatever failed stays undone all the same.
    }
}

} // namespace iniview
