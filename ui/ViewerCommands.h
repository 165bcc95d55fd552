#pragma once

#include "ui/ShownFileCheck.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QAction;
class QWidget;
class TButton;
class TOpenDialog;
class TOutline;

namespace iniview {

struct Binding;

// The main window's commands beyond its button, and what it notices of the file it shows:
// the window's rows of the binding table (Bindings). Open (Ctrl+O) opens the file dialog as
// the button does; Reload (F5, "Обновить") reads the file last accepted again; both act
// anywhere in the window and are in the outline's menu. F5 presses
// that reach the window while a reload runs, or right after it as the ones that waited for
// it do, count as one more reload.
//
// While the outline shows a file, the system's notifications of changes at its path (the
// file and each folder on its way; QFileSystemWatcher, no polling) start a ShownFileCheck, and a
// notice over the outline says when what F5 would read differs from what is shown: the file
// changed, or removed. The notice goes as soon as a command starts; the outline is never reloaded
// by itself.
class ViewerCommands : public QObject
{
    Q_OBJECT

public:
    // Presses that reach the window within this many milliseconds after a reload ended had
    // waited for it.
    static constexpr int MergeMilliseconds = 200;

    // Commands of `window`, whose `button` chooses a file with `dialog` into `outline`;
    // `reload` reads the file last accepted again.
    ViewerCommands(QWidget &window, TButton &button, TOpenDialog &dialog, TOutline &outline,
        std::function<void()> reload);

    // The outline now shows what a read of the file at `path` found.
    void Read(const QString &path);
    // A command starts: the notice goes until it is over.
    void CommandStarts();
    // A command is over (a press, a reload or a dropped file): follows the file the outline
    // shows, if it shows one.
    void Follow() { follow(); }

private:
    // The action of `binding`, with its text and keys.
    QAction *actionOf(const Binding &binding);
    void pressedReload();
    void runReload();
    void follow();
    // Watches the path shown as it is now.
    void watch();
    void changedAtPath();
    void decided(ShownFileCheck::Verdict verdict);

    TOpenDialog &dialog_;
    TOutline &outline_;
    std::function<void()> reload_;
    QAction *openAction_;
    QAction *reloadAction_;
    QFileSystemWatcher watcher_;
    QString shown_;
    ShownFileCheck check_;
    QElapsedTimer sinceReload_;
    QTimer merged_;
    bool running_ = false;
};

} // namespace iniview
