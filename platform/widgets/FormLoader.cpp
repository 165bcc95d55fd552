/*
 * Creates the widgets of a form description inside an existing TForm, making the program's own
 * classes here and leaving other names to QUiLoader.
 */
#include "FormLoader.h"

#include "TButton.h"
#include "TForm.h"
#include "TLabel.h"
#include "TOpenDialog.h"
#include "TOutline.h"

FormLoader::FormLoader(TForm &form)
    : form_(form)
{ }

QWidget *FormLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    // The root widget has no parent: the existing form stands in for it, whatever `className`
    // says.
    if (!parent) {
        form_.setObjectName(name);
        return &form_;
    }
    // Direct children of the form go into its client area.
    QWidget *host = parent == &form_ ? form_.ClientArea() : parent;
    QWidget *made = nullptr;
    if (className == QLatin1String("TButton"))
        made = new TButton(host);
    else if (className == QLatin1String("TLabel"))
        made = new TLabel(host);
    else if (className == QLatin1String("TOutline"))
        made = new TOutline(host);
    else if (className == QLatin1String("TOpenDialog"))
        made = new TOpenDialog(host);
    else
        return QUiLoader::createWidget(className, host, name);
    made->setObjectName(name);
    return made;
}
