/*
 * Extends Qt's event dispatch so that an escaping failure ends in a modal box instead of unwinding
 * through the event loop.
 */
#include "widgets/base/GuardedApplication.h"

#include "core/failures/Exception.h"
#include "text/DisplayText.h"
#include "widgets/base/ErrorBox.h"
#include "widgets/base/FailureText.h"
#include "widgets/base/Guard.h"

namespace iniview {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

GuardedApplication *GuardedApplication::Running()
{
    return dynamic_cast<GuardedApplication *>(QCoreApplication::instance());
}

void GuardedApplication::ShowException(const Exception &failure)
{
    // A widget still holding the grab would receive the mouse events meant for the box.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    ErrorBox box(mainWindow_, title_, DisplayText(DisplayMessage(failure.Message())));
    box.exec();
}

// The last line of defence: a failure escaping a handler that is not guarded itself.
bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
    }
    // The event counts as handled after a failure, as no result came back from the handler.
    return true;
}

} // namespace iniview
