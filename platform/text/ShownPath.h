#pragma once

#include "core/tree/OutlineTree.h"

#include <QString>

namespace iniview {

// The texts as shown (DisplayText) of `item` and its ancestors, from its top item down, joined
// by `separator`: the item's path, as it is copied.
QString ShownPath(const OutlineTree &tree, OutlineTree::Item item, const QString &separator);

} // namespace iniview
