/*
 * Keeps no command list of its own beyond two lists of exceptions: the control's action list gives
 * both the keys and the menu, which is refilled from it at each opening. The actions are children
 * of this object, itself a child of the control, so clearing the menu leaves them alive.
 */
#include "widgets/outline/OutlineCommands.h"

#include "widgets/base/Guard.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace iniview {

OutlineCommands::OutlineCommands(QWidget &control)
    : QObject(&control)
    , control_(control)
{ }

QAction *OutlineCommands::Add(
    const QString &text, const QList<QKeySequence> &keys, bool needsItem, std::function<void()> act)
{
    auto *action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    if (text.isEmpty())
        outOfMenu_.append(action); // hidden actions would lose their keys
    connect(action, &QAction::triggered, this, [act = std::move(act)] { iniview::Guard(act); });
    control_.addAction(action);
    // A new action starts enabled, so SetHasItems has to be called after this for the command to
    // follow the control's state.
    if (needsItem)
        needItem_.append(action);
    return action;
}

void OutlineCommands::AddSeparator()
{
    auto *line = new QAction(this);
    line->setSeparator(true);
    control_.addAction(line);
}

void OutlineCommands::SetHasItems(bool hasItems)
{
    for (QAction *action : needItem_)
        action->setEnabled(hasItems);
}

void OutlineCommands::OpenMenu(const QPoint &at)
{
    if (!menu_)
        menu_ = new QMenu(&control_);
    // Made afresh from the control's actions, so one added since is there too.
    menu_->clear();
    const QList<QAction *> actions = control_.actions();
    for (QAction *action : actions) {
        if (action->isVisible() && !outOfMenu_.contains(action))
            menu_->addAction(action);
    }
    // Returns at once with the menu still open, so the menu is kept as a member and not made on
    // the stack.
    menu_->popup(at);
}

} // namespace iniview
