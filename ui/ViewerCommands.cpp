#include "ui/ViewerCommands.h"

#include "widgets/base/Guard.h"
#include "widgets/controls/TButton.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/outline/Bindings.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/TOutline.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

namespace iniview {

ViewerCommands::ViewerCommands(QWidget &window, TButton &button, TOpenDialog &dialog,
    TOutline &outline, std::function<void()> reload)
    : QObject(&window)
    , dialog_(dialog)
    , outline_(outline)
    , open_(actionOf(BindingOf(Command::open)))
    , reload_(actionOf(BindingOf(Command::reload)))
{
    reload_->setEnabled(false); // until a file is accepted
    for (QAction *action : { open_, reload_ }) {
        window.addAction(action);
        outline.addAction(action); // in the outline's menu
    }
    connect(open_, &QAction::triggered, &button, &QAbstractButton::click);
    connect(reload_, &QAction::triggered, this, [this, reload = std::move(reload)] {
        Guard([&] {
            try {
                reload();
            } catch (...) {
                follow();
                throw;
            }
            follow();
        });
    });
    // Connected after the button's own handler, so this runs once the press is over, whether
    // it succeeded, failed or was cancelled.
    connect(&button, &QAbstractButton::clicked, this, [this] { Guard([this] { follow(); }); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ViewerCommands::changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The file was gone: watched again once it is back.
        if (!watched_.isEmpty() && QFileInfo::exists(watched_))
            changed(watched_);
    });
}

QAction *ViewerCommands::actionOf(const Binding &binding)
{
    auto *action = new QAction(binding.menuText(), this);
    action->setShortcuts(KeysOf(binding));
    action->setShortcutContext(Qt::WindowShortcut); // the window's rows act anywhere in it
    return action;
}

void ViewerCommands::follow()
{
    const QString name = dialog_.FileName();
    reload_->setEnabled(!name.isEmpty());
    outline_.HideNotice();
    const QString shown = outline_.Tree().ItemCount() > 0 ? name : QString();
    if (shown == watched_ && !watcher_.files().isEmpty())
        return;
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    watched_ = shown;
    // A file the system cannot watch (no notification left, say) is shown all the same.
    if (!watched_.isEmpty())
        watcher_.addPath(watched_);
}

void ViewerCommands::changed(const QString &path)
{
    if (path != watched_)
        return;
    outline_.ShowNotice(OutlineTexts::ChangedOnDisk());
    // Rewritten by a rename, or removed: the name is watched again, or its folder until the
    // file is back.
    if (watcher_.files().contains(path))
        return;
    if (QFileInfo::exists(path)) {
        watcher_.addPath(path);
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
    } else {
        watcher_.addPath(QFileInfo(path).absolutePath());
    }
}

} // namespace iniview
