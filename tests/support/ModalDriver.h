#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Acts on the next modal widget of class T as soon as it is up, from inside its own loop, the
// way a user would answer it. Gives up after a few seconds; deleting the returned timer stops
// the watch earlier.
template<class T> QPointer<QTimer> WhenModal(std::function<void(T *)> action)
{
    auto *poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, action] {
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        } else if (++*waited > 500) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
    return poll;
}

// The file name field of Qt's widget file dialog, found by Qt's name for it: the dialog offers
// no public access to it.
inline QLineEdit *FileNameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Puts `text` into the file name field of `dialog`, whatever the field held, as an edit of the
// user's, and presses Return there.
inline void TypeAndEnter(QFileDialog *dialog, const QString &text)
{
    QLineEdit *name = FileNameField(dialog);
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    name->setText(text);
    emit name->textEdited(text);
    QTest::keyClick(name, Qt::Key_Return);
}

// Waits until the keyboard's input goes to `window`, as it does once a shown window has been
// activated by the window system.
inline void WaitForKeyboard(QWidget *window)
{
    (void)QTest::qWaitFor(
        [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// Types `text` key by key once `dialog` has the keyboard, each key going where the keyboard's
// would: to the completer's list while it is up, else to the widget with the focus. So a name
// the dialog offers is replaced only if it is selected, as for a user.
inline void TypeKeys(QWidget *dialog, const QString &text)
{
    WaitForKeyboard(dialog);
    for (const QChar c : text)
        QTest::keyClick(static_cast<QWidget *>(nullptr), c.toLatin1());
}

// Types `text` as TypeKeys does and presses Return.
inline void TypeKeysAndEnter(QWidget *dialog, const QString &text)
{
    TypeKeys(dialog, text);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}
