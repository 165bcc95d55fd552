#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace iniview {

// A control's table of commands: each one QAction with its text and keys, added to the control
// with a widget-shortcut context, so its keys act while the control itself has the focus and
// never over a child such as a find field. The control's menu is made from all of the
// control's actions in their order, so a command added to the control from outside (one of the
// window's) is in the menu too. A command that needs an item is enabled only while the control
// holds one; the rest keep whatever enabling their owner gives them.
class OutlineCommands : public QObject
{
    Q_OBJECT

public:
    explicit OutlineCommands(QWidget &control);

    // Adds a command named `text` in the menu (an empty text keeps it out of the menu) with
    // `keys`, running `act` under the frame's guard. Returns its action, owned by the table.
    QAction *Add(const QString &text, const QList<QKeySequence> &keys, bool needsItem,
        std::function<void()> act);
    // Adds a line between the commands before and after it in the menu.
    void AddSeparator();
    // Enables or disables the commands that need an item.
    void SetHasItems(bool hasItems);
    // Opens the menu at screen point `at`.
    void OpenMenu(const QPoint &at);
    // The menu, or null until first opened.
    QMenu *Menu() const { return menu_; }

private:
    QWidget &control_;
    QList<QAction *> needItem_;
    QList<QAction *> outOfMenu_;
    QMenu *menu_ = nullptr;
};

} // namespace iniview
