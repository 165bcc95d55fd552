#pragma once

#include "widgets/frame/TForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Exception;

namespace iniview {
class GuardedApplication;
}

// The application frame: owns the Qt application object, runs the single message loop, and
// shows every failure that escapes the handling of a window message (the exception display).
//
// Event handlers of our own controls run inside iniview::Guard, which shows a failure with
// the display of the Qt application object made here; its event dispatch is guarded as well,
// as a last line of defence.
class TApplication
{
public:
    // Creates the Qt application object; the title comes from the executable's file name.
    // Qt's own texts follow the desktop's language. Of the arguments only argv[0] reaches Qt,
    // so Qt's command-line options do nothing (its environment variables still work). Starts
    // no session bus where the desktop announces none, and creates no runtime folder. Raises
    // Exception when no desktop can be reached, and when a thread that Qt would wait for
    // cannot be started (ToolkitThreads).
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // The title shown in the taskbar and as the caption of every failure message box.
    const QString &Title() const { return title_; }

    // Runs the initialisation procedure registered with the run time: none is, so it does
    // nothing.
    void Initialize() { }

    // Builds a form of class T into `reference`: the reference is cleared, the form constructed
    // with its stored description, then its OnCreate handler runs (a failure there goes to the
    // exception display and creation goes on). The first form created becomes the main window.
    // Raises what construction raises (EResNotFound without a description); `reference` then
    // stays empty.
    template<class T> void CreateForm(T *&reference)
    {
        reference = nullptr;
        auto form = std::make_unique<T>();
        form->ReadDescription();
        T *made = form.get();
        adopt(std::move(form));
        reference = made;
        created(*made);
    }

    // Shows the main window (in its stored, normal state unless the desktop asks for another)
    // and runs the message loop until Terminate is called or the main window is closed.
    void Run();
    // Asks the loop to end by posting the quit message.
    void Terminate();

    // The exception display (GuardedApplication::ShowException): the failure's message in an
    // error box captioned with the title, over the main window, modal to the whole
    // application. Returns when the user has closed the box.
    void ShowException(const Exception &failure);

    // The title rule for an executable's path: its file name (ExtractFileName), cut at its
    // first ".", every character after the first in lower case.
    static QString TitleFromPath(const QString &executablePath);

    // The whole life of the program: creates the application, runs `entry` (the entry
    // sequence) and destroys the forms and the application. Returns 0; a failure leaving
    // `entry` or start-up (of any kind, as WithCaughtFailure gives it) shows the "Application
    // Error" box with its StartupFailureText (and writes that to standard error) and returns 1.
    // Too few descriptors for a session fail start-up the same way (DescriptorReserve), and
    // where they are too few for Qt to show the box, or Qt cannot start, the text goes to
    // standard error alone.
    static int Execute(int &argc, char **argv, const std::function<void(TApplication &)> &entry);

private:
    void adopt(std::unique_ptr<TForm> form);
    void created(TForm &form);

    // What Qt is given as its command line; it lives as long as the Qt application object.
    int qtArgc_ = 1;
    char *qtArgv_[2] = { nullptr, nullptr };
    // The Qt application object, whose event dispatch runs every handler inside the guard.
    std::unique_ptr<iniview::GuardedApplication> qt_;
    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm *mainForm_ = nullptr;
};
