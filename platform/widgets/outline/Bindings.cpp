#include "widgets/outline/Bindings.h"

#include "widgets/outline/OutlineTexts.h"

#include <QKeyEvent>

#include <cstdlib>
#include <vector>

namespace iniview {

namespace {

QKeySequence key(QKeyCombination combination)
{
    return QKeySequence(combination);
}

std::vector<Binding> table()
{
    using enum Command;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    auto moveKey = [](Command command, Qt::Key k, const char *does, CursorMove move) {
        return Binding { .command = command,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(k) },
            .shiftAside = true,
            .does = does,
            .move = move };
    };
    return {
        moveKey(up, Qt::Key_Up, "the row above becomes current", CursorMove::up),
        moveKey(down, Qt::Key_Down, "the row below becomes current", CursorMove::down),
        moveKey(pageUp, Qt::Key_PageUp, "the row a page up becomes current", CursorMove::pageUp),
        moveKey(pageDown, Qt::Key_PageDown, "the row a page down becomes current",
            CursorMove::pageDown),
        moveKey(home, Qt::Key_Home, "the first row becomes current", CursorMove::home),
        moveKey(end, Qt::Key_End, "the last row becomes current", CursorMove::end),
        moveKey(
            parent, Qt::Key_Left, "the current item's parent becomes current", CursorMove::parent),
        moveKey(firstChild, Qt::Key_Right,
            "the current item's first child becomes current, when it is expanded",
            CursorMove::firstChild),
        { .command = toggle,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Return), key(Qt::Key_Enter) },
            .shiftAside = true,
            .otherInput = "a double click",
            .does = "expand or collapse the current item",
            .change = CursorChange::toggle },
        { .command = expand,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Plus) },
            .shiftAside = true,
            .does = "expand the current item",
            .menuText = &OutlineTexts::ExpandItem,
            .menuGroup = 1,
            .enabled = Enabled::onCollapsed,
            .change = CursorChange::expand },
        { .command = collapse,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Minus) },
            .shiftAside = true,
            .does = "collapse the current item and everything below it",
            .menuText = &OutlineTexts::CollapseItem,
            .menuGroup = 1,
            .enabled = Enabled::onExpanded,
            .change = CursorChange::collapse },
        { .command = expandBelow,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Asterisk) },
            .shiftAside = true,
            .does = "expand the current item and everything below it",
            .change = CursorChange::expandBelow },
        { .command = typeAhead,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .otherInput = "a letter or more, typed",
            .does = "go to the next row whose text starts with them" },
        { .command = copy,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrl | Qt::Key_C), key(ctrl | Qt::Key_Insert) },
            .standard = QKeySequence::Copy,
            .does = "copy the current item's text as shown",
            .menuText = &OutlineTexts::Copy,
            .menuGroup = 2,
            .enabled = Enabled::withItems },
        { .command = copyPath,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrlShift | Qt::Key_C) },
            .does = "copy the current item's path: the items from the file item down, joined by "
                    "`\\`",
            .menuText = &OutlineTexts::CopyPath,
            .menuGroup = 2,
            .enabled = Enabled::withItems },
        // Shift is part of "*" on many keyboards.
        { .command = expandAll,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrl | Qt::Key_Asterisk), key(ctrlShift | Qt::Key_Asterisk) },
            .does = "expand everything",
            .menuText = &OutlineTexts::ExpandAll,
            .menuGroup = 3,
            .enabled = Enabled::withItems },
        { .command = collapseAll,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrl | Qt::Key_Minus) },
            .does = "collapse everything",
            .menuText = &OutlineTexts::CollapseAll,
            .menuGroup = 3,
            .enabled = Enabled::withItems },
        { .command = find,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrl | Qt::Key_F) },
            .standard = QKeySequence::Find,
            .does = "open the find field over the outline's lower right corner: typing searches "
                    "every item, collapsed ones too, for the text as shown, ignoring case",
            .menuText = &OutlineTexts::Find,
            .menuGroup = 4,
            .enabled = Enabled::withItems },
        { .command = findNext,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(Qt::Key_F3), key(ctrl | Qt::Key_G) },
            .standard = QKeySequence::FindNext,
            .does = "repeat the last search forward, wrapping around",
            .menuText = &OutlineTexts::FindNext,
            .menuGroup = 4,
            .enabled = Enabled::withItems },
        { .command = findPrevious,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(shift | Qt::Key_F3), key(ctrlShift | Qt::Key_G) },
            .standard = QKeySequence::FindPrevious,
            .does = "repeat the last search backward, wrapping around",
            .menuText = &OutlineTexts::FindPrevious,
            .menuGroup = 4,
            .enabled = Enabled::withItems },
        { .command = closeFind,
            .scope = Scope::outline,
            .trigger = Trigger::shortcut,
            .keys = { key(Qt::Key_Escape) },
            .does = "close the find field" },
        { .command = nextMatch,
            .scope = Scope::findField,
            .trigger = Trigger::keyPress,
            .keys
            = { key(Qt::Key_Return), key(Qt::Key_Enter), key(Qt::Key_F3), key(ctrl | Qt::Key_G) },
            .does = "the next match, wrapping around" },
        { .command = previousMatch,
            .scope = Scope::findField,
            .trigger = Trigger::keyPress,
            .keys = { key(shift | Qt::Key_Return), key(shift | Qt::Key_Enter),
                key(shift | Qt::Key_F3), key(ctrlShift | Qt::Key_G) },
            .does = "the match before, wrapping around" },
        { .command = closeField,
            .scope = Scope::findField,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Escape) },
            .does = "close the find field, back to the outline" },
        { .command = open,
            .scope = Scope::window,
            .trigger = Trigger::shortcut,
            .keys = { key(ctrl | Qt::Key_O) },
            .standard = QKeySequence::Open,
            .does = "the file dialog, as the button opens it",
            .menuText = &OutlineTexts::Open,
            .menuGroup = 5 },
        { .command = reload,
            .scope = Scope::window,
            .trigger = Trigger::shortcut,
            .keys = { key(Qt::Key_F5) },
            .standard = QKeySequence::Refresh,
            .does = "read the file shown again, keeping the current item and the expanded ones "
                    "that are still there; a notice over the outline says when the file has "
                    "changed on disk",
            .menuText = &OutlineTexts::Reload,
            .menuGroup = 5,
            .enabled = Enabled::withFile },
        { .command = menu,
            .scope = Scope::outline,
            .trigger = Trigger::keyPress,
            .keys = { key(Qt::Key_Menu) },
            .otherInput = "a right click",
            .does = "the commands in a menu" },
        { .command = focusChain,
            .scope = Scope::outline,
            .trigger = Trigger::qt,
            .keys = { key(Qt::Key_Tab), key(shift | Qt::Key_Tab) },
            .does = "the focus goes to the button" },
    };
}

} // namespace

std::span<const Binding> Bindings()
{
    static const std::vector<Binding> bindings = table();
    return bindings;
}

const Binding &BindingOf(Command command)
{
    for (const Binding &binding : Bindings()) {
        if (binding.command == command)
            return binding;
    }
    // Every command has its row; a missing one is a fault of the table above.
    std::abort();
}

QList<QKeySequence> KeysOf(const Binding &binding)
{
    QList<QKeySequence> keys = binding.keys;
    if (binding.standard != QKeySequence::UnknownKey) {
        for (const QKeySequence &standard : QKeySequence::keyBindings(binding.standard)) {
            if (!keys.contains(standard))
                keys.append(standard);
        }
    }
    return keys;
}

std::optional<Command> CommandForKey(Scope scope, const QKeyEvent &event)
{
    for (const Binding &binding : Bindings()) {
        if (binding.scope != scope || binding.trigger != Trigger::keyPress)
            continue;
        Qt::KeyboardModifiers aside = Qt::KeypadModifier;
        if (binding.shiftAside)
            aside |= Qt::ShiftModifier;
        const Qt::KeyboardModifiers held = event.modifiers() & ~aside;
        for (const QKeySequence &sequence : binding.keys) {
            const QKeyCombination wanted = sequence[0];
            if (wanted.key() == event.key() && (wanted.keyboardModifiers() & ~aside) == held)
                return binding.command;
        }
    }
    return std::nullopt;
}

QString KeyName(Command command)
{
    const Binding &binding = BindingOf(command);
    return binding.keys.isEmpty() ? QString()
                                  : binding.keys.front().toString(QKeySequence::NativeText);
}

} // namespace iniview
