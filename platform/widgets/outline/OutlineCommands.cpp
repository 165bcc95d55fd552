#include "widgets/outline/OutlineCommands.h"

#include "widgets/base/Guard.h"
#include "widgets/outline/OutlineView.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdint>

namespace iniview {

OutlineCommands::OutlineCommands(OutlineView &view, std::function<void(Command)> run)
    : QObject(&view.Area())
    , view_(view)
{
    QWidget &control = view.Area();
    for (const Binding &binding : Bindings()) {
        const bool inMenu = binding.menuText && binding.menuGroup > 0;
        const bool shortcut = binding.trigger == Trigger::shortcut;
        if (binding.scope != Scope::outline || (!inMenu && !shortcut))
            continue;
        auto *action = new QAction(inMenu ? binding.menuText() : QString(), this);
        action->setShortcuts(shortcut ? KeysOf(binding) : binding.keys);
        // A command of the key handler shows its keys in the menu and is kept off the control,
        // so the keys stay the handler's.
        action->setShortcutContext(Qt::WidgetShortcut);
        if (shortcut)
            control.addAction(action);
        connect(action, &QAction::triggered, this,
            [run, command = binding.command] { Guard([&] { run(command); }); });
        made_.append({ &binding, action });
    }
    view_.Tree().AddObserver(this);
    updateEnabled();
}

OutlineCommands::~OutlineCommands()
{
    view_.Tree().RemoveObserver(this);
}

void OutlineCommands::updateEnabled()
{
    const OutlineTree &tree = view_.Tree();
    const OutlineTree::Item current = view_.CurrentItem();
    for (const Made &made : made_) {
        bool enabled = true;
        switch (made.binding->enabled) {
        case Enabled::always:
        case Enabled::withFile:
            break;
        case Enabled::withItems:
            enabled = tree.ItemCount() > 0;
            break;
        case Enabled::onCollapsed:
            enabled = current != OutlineTree::none && tree.HasChildren(current)
                && !tree.Expanded(current);
            break;
        case Enabled::onExpanded:
            enabled = current != OutlineTree::none && tree.Expanded(current);
            break;
        }
        made.action->setEnabled(enabled);
    }
}

void OutlineCommands::OpenMenu(const QPoint &global)
{
    QWidget &control = view_.Area();
    QPoint at = global;
    if (at.isNull()) {
        const QWidget &viewport = *view_.Area().viewport();
        const RowGeometry rows = view_.Geometry();
        const std::int64_t bottom = rows.RowTop(view_.CurrentRow()) + rows.RowHeight();
        const std::size_t page = rows.FullRows(viewport.height());
        const int y = static_cast<int>(std::clamp<std::int64_t>(
            bottom, rows.RowHeight(), std::int64_t(page + 1) * rows.RowHeight()));
        const OutlineTree::Item current = view_.CurrentItem();
        const int x = current == OutlineTree::none
            ? 0
            : static_cast<int>(std::clamp<std::int64_t>(
                rows.TextLeft(view_.Tree().Level(current)), 0, viewport.width()));
        at = viewport.mapToGlobal(QPoint(x, y));
    }
    if (!menu_)
        menu_ = new QMenu(&control);
    updateEnabled();
    // Made afresh, so an action added to the control since is there too.
    menu_->clear();
    int group = 0;
    QList<QAction *> own;
    for (const Made &made : made_) {
        own.append(made.action);
        if (made.action->text().isEmpty())
            continue;
        if (group != 0 && made.binding->menuGroup != group)
            menu_->addSeparator();
        group = made.binding->menuGroup;
        menu_->addAction(made.action);
    }
    bool apart = false;
    for (QAction *action : control.actions()) {
        if (own.contains(action) || !action->isVisible() || action->text().isEmpty())
            continue;
        if (!apart && group != 0)
            menu_->addSeparator();
        apart = true;
        menu_->addAction(action);
    }
    menu_->popup(at);
}

} // namespace iniview
