/*
 * Walks the list in order and lets the first class of the wanted name construct its control.
 */
#include "widgets/frame/ControlClasses.h"

#include <QLatin1StringView>

namespace iniview {

QWidget *ControlClasses::Make(QStringView className, QWidget &parent) const
{
    for (const Class &listed : classes_) {
        if (className == QLatin1StringView(listed.meta->className()))
            return listed.make(&parent);
    }
    return nullptr;
}

} // namespace iniview
