#pragma once

#include "core/tree/OutlineTree.h"

#include <cstdint>
#include <vector>

namespace iniview {

// Which items of an outline were expanded and which one was current, kept by their paths (the
// texts from the top item down to each), so that the same items can be found again in a tree
// built anew from the file as it is now. Paths are kept as hashes: eight bytes a level of the
// current item's path and eight bytes an expanded item, whatever the texts' length. Items of
// the same parent with the same text share a path.
class ExpansionState
{
public:
    // The state of `tree` with `current` as its current item (or OutlineTree::none).
    static ExpansionState Of(const OutlineTree &tree, OutlineTree::Item current);

    // Expands the items of `tree` whose paths were expanded and collapses the rest
    // (OutlineTree::ExpandExactly). Returns the item whose path the current item had, or else
    // that of its nearest ancestor that is still there, made visible; the first item when
    // none is; OutlineTree::none for an empty tree. One pass over the tree.
    OutlineTree::Item RestoreOnto(OutlineTree &tree) const;

private:
    std::vector<std::uint64_t> expanded_; // sorted
    std::vector<std::uint64_t> current_; // the path of the current item, from its top item
};

} // namespace iniview
