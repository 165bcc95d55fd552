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

// Types `text` into the file name field of `dialog` while it has the focus, as a user does, so
// it replaces the selection the dialog started with, and presses Return.
inline void TypeAndEnter(QFileDialog *dialog, const QString &text)
{
    QLineEdit *name = FileNameField(dialog);
    QApplication::setActiveWindow(dialog);
    name->setFocus();
    name->setText(text);
    emit name->textEdited(text);
    QTest::keyClick(name, Qt::Key_Return);
}
