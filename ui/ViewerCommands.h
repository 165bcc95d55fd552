#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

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
// anywhere in the window and are in the outline's menu. While the
// outline shows a file, the system's notification of changes to it (QFileSystemWatcher, no
// polling) puts a notice over the outline that F5 would bring the change in; the outline is
// never reloaded by itself.
class ViewerCommands : public QObject
{
    Q_OBJECT

public:
    // Commands of `window`, whose `button` chooses a file with `dialog` into `outline`;
    // `reload` reads the file last accepted again.
    ViewerCommands(QWidget &window, TButton &button, TOpenDialog &dialog, TOutline &outline,
        std::function<void()> reload);

    // After a press, a reload or a dropped file: watches the file shown, if the outline shows
    // one.
    void Follow() { follow(); }

private:
    // The action of `binding`, with its text and keys.
    QAction *actionOf(const Binding &binding);
    void follow();
    void changed(const QString &path);

    TOpenDialog &dialog_;
    TOutline &outline_;
    QAction *open_;
    QAction *reload_;
    QFileSystemWatcher watcher_;
    QString watched_;
};

} // namespace iniview
