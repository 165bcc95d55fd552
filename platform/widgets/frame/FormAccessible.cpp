#include "widgets/frame/FormAccessible.h"

#include "widgets/frame/TForm.h"

namespace iniview {

FormAccessible::FormAccessible(TForm *form)
    : QAccessibleWidget(form, QAccessible::Window)
{ }

QAccessibleInterface *FormAccessible::Factory(const QString &className, QObject *object)
{
    // Asked for each class from the most derived up, so a form of a derived class comes here
    // by the name of this one.
    if (className != QLatin1String("TForm"))
        return nullptr;
    auto *form = qobject_cast<TForm *>(object);
    return form ? new FormAccessible(form) : nullptr;
}

} // namespace iniview
