#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

class Exception;

namespace iniview {

// The Qt application object of the frame. The handling of every event it dispatches is guarded
// (Guard), and it holds the exception display, so that the guard of any control reaches the
// display without knowing the frame.
class GuardedApplication : public QApplication
{
public:
    // As QApplication's: `argc` and `argv` must outlive the object.
    GuardedApplication(int &argc, char **argv);

    // The Qt application object if it is one of these, else null (none, or not ours).
    static GuardedApplication *Running();

    // The caption of every failure box; empty until set.
    void SetTitle(const QString &title) { title_ = title; }
    // The window failure boxes are centred over while it is shown; none until set.
    void SetMainWindow(QWidget *window) { mainWindow_ = window; }

    // The exception display: releases any mouse grab, then shows the failure's message (with a
    // full stop by the rule of DisplayMessage) in an ErrorBox captioned with the title, over the
    // main window. Returns when the user has closed the box.
    void ShowException(const Exception &failure);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QString title_;
    QPointer<QWidget> mainWindow_;
};

} // namespace iniview
