#pragma once

#include <cstddef>
#include <cstdint>

namespace iniview {

// What follows the rows of an OutlineTree: told of every change as it happens, in the row
// numbers of the tree at that moment, so whatever is kept per row (widths, what screen readers
// were told) stays in step without being updated by hand around each change.
class OutlineTreeObserver
{
public:
    virtual ~OutlineTreeObserver() = default;

    // Every item went, or the tree was filled anew: nothing told before holds any more.
    virtual void TreeReset() = 0;
    // The rows [first, last) are about to go; the tree still shows them.
    virtual void RowsHiding(std::size_t first, std::size_t last) = 0;
    // The rows [first, last) have just been shown.
    virtual void RowsShown(std::size_t first, std::size_t last) = 0;
    // `item` has just been expanded or collapsed.
    virtual void ExpandedChanged(std::uint32_t item) = 0;
};

} // namespace iniview
