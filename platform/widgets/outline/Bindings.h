#pragma once

#include "core/tree/OutlineCursor.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <span>

class QKeyEvent;

namespace iniview {

// Every command a user can give the viewer's window by key, click or menu.
enum class Command {
    up,
    down,
    pageUp,
    pageDown,
    home,
    end,
    parent,
    firstChild,
    toggle,
    expand,
    collapse,
    expandBelow,
    typeAhead,
    copy,
    copyPath,
    expandAll,
    collapseAll,
    find,
    findNext,
    findPrevious,
    closeFind,
    nextMatch,
    previousMatch,
    closeField,
    open,
    reload,
    menu,
    focusChain,
};

// Where a command's keys act: while the outline has the focus, in its find field, or anywhere
// in the window.
enum class Scope { outline, findField, window };

// How a command's keys reach it: as the shortcuts of its action (QAction), or through the key
// handler of the control it acts in; the focus chain's keys are Qt's own.
enum class Trigger { shortcut, keyPress, qt };

// When a command can be given.
enum class Enabled {
    always,
    withItems, // while the outline holds items
    onCollapsed, // while the current item has children and is collapsed
    onExpanded, // while the current item is expanded
    withFile, // once a file was accepted, so there is one to read again
};

// One command: its keys, what it is called, where it acts and when. The keys are those the
// viewer promises under every desktop; a command that matches one of the desktop's standard
// keys (`standard`) answers the desktop's keys for it as well.
struct Binding
{
    Command command;
    Scope scope;
    Trigger trigger;
    QList<QKeySequence> keys {};
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    // For a key handler: whether Shift may be held ("+" and "*" need it on many keyboards).
    bool shiftAside = false;
    // Input other than keys, as the key table names it ("a double click"); empty when none.
    const char *otherInput = "";
    // What the command does, as the key table says it.
    const char *does = "";
    // The menu's name for it, and its group there (commands of one group stand between the
    // same lines); group 0: not in the menu.
    QString (*menuText)() = nullptr;
    int menuGroup = 0;
    Enabled enabled = Enabled::always;
    // For a command that moves the outline's cursor or changes its current item: how.
    std::optional<CursorMove> move {};
    std::optional<CursorChange> change {};
};

// The whole table, in the order of the key table and of the menu.
std::span<const Binding> Bindings();
const Binding &BindingOf(Command command);

// The keys `binding` answers: its own, then the desktop's standard ones it has not already.
QList<QKeySequence> KeysOf(const Binding &binding);
// The command of `scope` whose key handler answers `event`, if there is one. A key matches when
// its key and its modifiers are the event's, the keypad's modifier aside (and Shift, for a
// binding that sets it aside).
std::optional<Command> CommandForKey(Scope scope, const QKeyEvent &event);
// The first key of `command` as the desktop writes it ("F5"), for texts that name it.
QString KeyName(Command command);

} // namespace iniview
