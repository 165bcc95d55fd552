#include "ui/ViewerCommands.h"

#include "widgets/base/Guard.h"
#include "widgets/controls/TButton.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/outline/Bindings.h"
#include "widgets/outline/OutlineTexts.h"
#include "widgets/outline/TOutline.h"

#include <QAction>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

namespace iniview {

ViewerCommands::ViewerCommands(QWidget &window, TButton &button, TOpenDialog &dialog,
    TOutline &outline, std::function<void()> reload)
    : QObject(&window)
    , dialog_(dialog)
    , outline_(outline)
    , reload_(std::move(reload))
    , openAction_(actionOf(BindingOf(Command::open)))
    , reloadAction_(actionOf(BindingOf(Command::reload)))
    , check_(this)
{
    reloadAction_->setEnabled(false); // until a file is accepted
    for (QAction *action : { openAction_, reloadAction_ }) {
        window.addAction(action);
        outline.addAction(action); // in the outline's menu
    }
    connect(openAction_, &QAction::triggered, &button, &QAbstractButton::click);
    connect(reloadAction_, &QAction::triggered, this, &ViewerCommands::pressedReload);
    merged_.setSingleShot(true);
    connect(&merged_, &QTimer::timeout, this, &ViewerCommands::runReload);

    // The button's command starts with its press and ends with its click, to whose handler
    // this is connected after the button's own, so it runs once the command is over, whether
    // it succeeded, failed or was cancelled. (A press let go off the button runs no command;
    // the notice then comes back with the next change heard.)
    connect(&button, &QAbstractButton::pressed, this, &ViewerCommands::CommandStarts);
    connect(&button, &QAbstractButton::clicked, this, [this] { Guard([this] { follow(); }); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ViewerCommands::changedAtPath);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ViewerCommands::changedAtPath);
    connect(&check_, &ShownFileCheck::Decided, this, &ViewerCommands::decided);
}

QAction *ViewerCommands::actionOf(const Binding &binding)
{
    auto *action = new QAction(binding.menuText(), this);
    action->setShortcuts(KeysOf(binding));
    action->setShortcutContext(Qt::WindowShortcut); // the window's rows act anywhere in it
    return action;
}

void ViewerCommands::pressedReload()
{
    if (merged_.isActive())
        return; // one more reload is coming
    if (sinceReload_.isValid() && sinceReload_.elapsed() < MergeMilliseconds) {
        merged_.start(int(MergeMilliseconds - sinceReload_.elapsed()));
        return;
    }
    runReload();
}

void ViewerCommands::CommandStarts()
{
    running_ = true;
    outline_.HideNotice();
}

void ViewerCommands::runReload()
{
    CommandStarts();
    Guard(reload_); // its failure box closed before what follows
    sinceReload_.start();
    Guard([this] { follow(); });
}

void ViewerCommands::Read(const QString &path)
{
    shown_ = path;
    check_.Shown(path);
}

void ViewerCommands::follow()
{
    running_ = false;
    reloadAction_->setEnabled(!dialog_.FileName().isEmpty());
    outline_.HideNotice();
    // A failed first read leaves nothing shown; a failed reload or a cancelled dialog leaves
    // the file shown before, whose check goes on.
    if (outline_.Tree().ItemCount() == 0 && !shown_.isEmpty()) {
        shown_.clear();
        check_.Shown(shown_);
    }
    watch();
    check_.Recheck();
}

void ViewerCommands::watch()
{
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    if (shown_.isEmpty())
        return;
    // The file, and every folder of its path: a folder renamed or made again anywhere on the
    // way changes what the path names. Those nearest the file first, where the system has
    // few notifications left. A path the system cannot watch is shown all the same.
    QStringList paths;
    if (QFileInfo::exists(shown_))
        paths.append(shown_);
    for (QString folder = QFileInfo(shown_).absolutePath();;) {
        if (QFileInfo(folder).isDir())
            paths.append(folder);
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    watcher_.addPaths(paths);
}

void ViewerCommands::changedAtPath()
{
    if (shown_.isEmpty())
        return;
    // A rename or removal ends a watch; what the path names now is watched before it is
    // checked, so no change between the two goes unheard.
    watch();
    check_.Recheck();
}

void ViewerCommands::decided(ShownFileCheck::Verdict verdict)
{
    if (running_)
        return; // decided again once the command is over
    const QString text = verdict == ShownFileCheck::Verdict::changed ? OutlineTexts::ChangedOnDisk()
        : verdict == ShownFileCheck::Verdict::removed ? OutlineTexts::RemovedFromDisk()
                                                      : QString();
    // Busy folders on the way bring many decisions alike: only a change is shown.
    if (text == outline_.Notice())
        return;
    if (text.isEmpty())
        outline_.HideNotice();
    else
        outline_.ShowNotice(text);
}

} // namespace iniview
