#pragma once

#include "core/tree/OutlineTreeObserver.h"
#include "widgets/outline/Bindings.h"

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QPoint;

namespace iniview {

class OutlineView;

// The actions of an outline control, made from the outline's rows of the binding table
// (Bindings): each runs the control's handler with its command, under the frame's guard. Its
// commands with shortcuts are added to the control with a widget-shortcut context, so their
// keys act while the control itself has the focus and never over a child such as a find
// field. The menu holds the table's commands that have a menu name, in the table's groups,
// then every action added to the control from outside (the window's). Each command is enabled
// as its row says; it follows the control's tree for that itself.
class OutlineCommands : public QObject, OutlineTreeObserver
{
    Q_OBJECT

public:
    OutlineCommands(OutlineView &view, std::function<void(Command)> run);
    ~OutlineCommands() override;

    // Opens the menu at screen point `at`; a null `at` (the keyboard's Menu key) places it
    // below the start of the current row's text, kept inside the rows on screen.
    void OpenMenu(const QPoint &at);
    // The menu, or null until first opened.
    QMenu *Menu() const { return menu_; }

private:
    struct Made
    {
        const Binding *binding;
        QAction *action;
    };

    void TreeReset() override { updateEnabled(); }
    void RowsHiding(std::size_t, std::size_t) override { }
    void RowsShown(std::size_t, std::size_t) override { }
    void ExpandedChanged(std::uint32_t) override { }
    void updateEnabled();

    OutlineView &view_;
    QList<Made> made_;
    QMenu *menu_ = nullptr;
};

} // namespace iniview
