#pragma once

#include "core/tree/OutlineTree.h"

#include <cstdint>
#include <vector>

namespace iniview {

// Which items of an outline were expanded and which one was current, kept by their paths (the
// texts from the top item down to each), so that the same items can be found again in a tree
// built anew from the file as it is now. Paths are kept as hashes with the length of their
// last text: 64 bytes an expanded item and 32 a level of the current item's path, whatever the
// texts' length. Items of the same parent with the same text share a path.
//
// Both ways cost what is expanded, not what the tree holds: only the shown rows are visited,
// only the expanded items' texts and those on the current item's path are read, and in the
// new tree only the children of items that had expanded children are looked at. The expanded
// items are also kept in document order, so where the tree is as it was each is found next in
// that order rather than searched for.
class ExpansionState
{
public:
    // The state of `tree` with `current` as its current item (or OutlineTree::none). Visits
    // the rows of `tree` and the current item's ancestors.
    static ExpansionState Of(const OutlineTree &tree, OutlineTree::Item current);

    // Expands the items of `tree` whose paths were expanded and collapses the rest
    // (OutlineTree::ExpandExactly). Returns the item whose path the current item had (the
    // first such child at each level), or else that of its nearest ancestor that is still
    // there, made visible; the first item when none is; OutlineTree::none for an empty tree.
    // Visits the top items, the children of the items expanded that had expanded children, and
    // the children of the items on the current item's path up to the one on it.
    OutlineTree::Item RestoreOnto(OutlineTree &tree) const;

private:
    struct Step
    {
        std::uint64_t parent; // the hash of the parent's path, 0 for a top item
        std::uint64_t path; // the hash of the item's path
        std::uint32_t length; // of the item's own text
        std::uint32_t order; // the expanded item's place in document order
        bool open; // whether an expanded item of this path had expanded children
    };

    std::vector<Step> order_; // the expanded items in document order
    std::vector<Step> expanded_; // the same by parent, length, path and order
    std::vector<Step> current_; // the path of the current item, from its top item
};

} // namespace iniview
