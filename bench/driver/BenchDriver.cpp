/*
 * Synthesises keyboard and mouse events and sends them straight to widgets through QApplication. A
 * file dialog runs its own loop inside the click that opens it, so WhenDialog has to be called
 * before ClickMiddle. Its action then fills the name field through TypeIntoDialog and sends Return
 * there.
 */
#include "BenchDriver.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace iniview {

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void SendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QString typed = text;
    // Keys outside this list, such as Home, go out with empty text.
    if (typed.isEmpty()) {
        typed = key == Qt::Key_Asterisk ? QStringLiteral("*")
            : key == Qt::Key_Minus      ? QStringLiteral("-")
            : key == Qt::Key_Plus       ? QStringLiteral("+")
            : key == Qt::Key_Return     ? QStringLiteral("\r")
                                        : QString();
    }
    for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent event(type, key, modifiers, typed);
        QApplication::sendEvent(target, &event);
    }
}

void ClickMiddle(QWidget *target)
{
    const QPointF middle = QRectF(target->rect()).center();
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        // The buttons argument is the state after the event: left held at the press, none at the
        // release.
        QMouseEvent event(type, middle, target->mapToGlobal(middle), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

void WhenDialog(const std::function<void(QFileDialog *)> &action)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs: if that turns the event loop, another timeout would
            // start it again.
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start(0);
}

QLineEdit *TypeIntoDialog(QFileDialog *dialog, const QString &path)
{
    // Qt's name for the field; the dialog offers no public access to it.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    name->setText(path);
    // setText emits only textChanged; textEdited, which Qt reserves for user edits, must be
    // emitted by hand.
    emit name->textEdited(path);
    return name;
}

} // namespace iniview
