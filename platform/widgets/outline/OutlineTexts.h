#pragma once

#include <QString>

#include <cstddef>

namespace iniview {

// Every text the outline control shows or tells screen readers, in the viewer's language.
struct OutlineTexts
{
    // The commands, as the menu names them.
    static QString Copy();
    static QString CopyPath();
    static QString ExpandAll();
    static QString CollapseAll();
    static QString Find();
    static QString FindNext();
    static QString FindPrevious();
    // The window's commands in the outline's menu; the notice of a file changed on disk, which
    // names the key of the command that reads it again, and that of one removed from it.
    static QString Open();
    static QString Reload();
    static QString ChangedOnDisk();
    static QString RemovedFromDisk();

    // The find field's caption, and its line's name for screen readers.
    static QString FindCaption();
    static QString FindName();

    // The find field's notes: the current match's place among `total` ("3 из 120"), the count
    // alone when the current item is no match ("всего 120"), a search that went round past the
    // end or the start, and nothing found. Counts are grouped as the viewer's language groups
    // them ("2 900 000").
    static QString MatchOf(std::size_t number, std::size_t total);
    static QString MatchCount(std::size_t total);
    static QString FromTheStart();
    static QString FromTheEnd();
    static QString NotFound();
    // Joins two notes into one ("1 из 2, с начала").
    static QString BothNotes(const QString &first, const QString &second);

    // What a screen reader calls the control, and says of an item beside its text: its level
    // in the tree.
    static QString OutlineName();
    static QString ItemLevel(unsigned level);
    // The action a screen reader offers on an item with children: its name while the item is
    // collapsed and while it is expanded, and what it does.
    static QString ExpandItem();
    static QString CollapseItem();
    static QString ToggleItem();
};

} // namespace iniview
