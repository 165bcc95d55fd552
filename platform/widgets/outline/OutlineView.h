#pragma once

#include "core/tree/OutlineTree.h"
#include "widgets/outline/RowGeometry.h"

#include <cstddef>

class QAbstractScrollArea;
class QWidget;

namespace iniview {

// What the parts of an outline control (its find session, commands and what screen readers are
// told) read and ask of it, so that they depend on this and not on the control itself.
class OutlineView
{
public:
    virtual ~OutlineView() = default;

    // The control as a widget: its viewport, focus, palette and window.
    virtual QAbstractScrollArea &Area() = 0;
    virtual const QAbstractScrollArea &Area() const = 0;
    virtual const OutlineTree &Tree() const = 0;
    // The current item, or OutlineTree::none when the control is empty.
    virtual OutlineTree::Item CurrentItem() const = 0;
    // The current row; 0 when the control is empty.
    virtual std::size_t CurrentRow() const = 0;
    // Where the rows lie in the viewport as scrolled now.
    virtual RowGeometry Geometry() const = 0;
    // Makes `item` current and visible: its collapsed ancestors expanded, its row scrolled into
    // view. May raise (memory running out while rows are shown).
    virtual void GoTo(OutlineTree::Item item) = 0;
    // GoTo(item), then scrolls so that its row lies above the find field while that is shown,
    // and the characters of its text from byte `from` up to byte `to` are in view: the whole
    // of them when they fit, else from their start. May raise as GoTo.
    virtual void ShowPart(OutlineTree::Item item, std::size_t from, std::size_t to) = 0;
    // Expands a collapsed `item`, collapses an expanded one. May raise as GoTo.
    virtual void Toggle(OutlineTree::Item item) = 0;
    // The find field while it is shown over the rows, else null.
    virtual QWidget *ShownFindField() const = 0;
};

} // namespace iniview
