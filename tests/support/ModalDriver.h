#pragma once

#include <QApplication>
#include <QPointer>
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
