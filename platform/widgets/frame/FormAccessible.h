#pragma once

#include <QAccessibleWidget>

class TForm;

namespace iniview {

// What assistive technology sees of a form (TForm): a window, announced as a frame as a main
// window is, named by its caption.
class FormAccessible : public QAccessibleWidget
{
public:
    explicit FormAccessible(TForm *form);

    // The factory for QAccessible::installFactory: this interface for a TForm, else none.
    static QAccessibleInterface *Factory(const QString &className, QObject *object);
};

} // namespace iniview
